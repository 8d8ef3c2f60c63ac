#include "importer/ascii_text.h"

namespace zd::importer {
namespace {

// U+00C0 to U+00FF and U+0100 to U+017F, one ASCII letter per code point; '*' marks the few
// that need two letters or none (handled in AsciiForm).
constexpr std::string_view kLatin1Letters =
    "AAAAAA*CEEEEIIII"   // C0: A-grave .. I-diaeresis (C6 AE)
    "DNOOOOO*OUUUUY**"   // D0: Eth .. sharp s (D7 times, DE Thorn, DF sharp s)
    "aaaaaa*ceeeeiiii"   // E0 (E6 ae)
    "dnooooo*ouuuuy*y";  // F0 (F7 division, FE thorn)
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"   // 0100
    "DdEeEeEeEeEeGgGg"   // 0110
    "GgGgHhHhIiIiIiIi"   // 0120
    "Ii**JjKkkLlLlLlL"   // 0130 (0132 IJ, 0133 ij)
    "lLlNnNnNn*NnOoOo"   // 0140 (0149 'n)
    "Oo**RrRrRrSsSsSs"   // 0150 (0152 OE, 0153 oe)
    "SsTtTtTtUuUuUuUu"   // 0160
    "UuUuWwYyYZzZzZzs";  // 0170

// The letters of the table, as NUL-terminated one-character texts.
const char* Letter(char c) {
    if (c == '*') return nullptr;
    static char letters[128][2];
    unsigned char u = static_cast<unsigned char>(c);
    letters[u][0] = c;
    letters[u][1] = '\0';
    return letters[u];
}

}  // namespace

const char* AsciiForm(char32_t cp) {
    switch (cp) {
        // Letters the one-letter tables cannot give.
        case 0xC6:
            return "AE";
        case 0xE6:
            return "ae";
        case 0xDE:
            return "TH";
        case 0xFE:
            return "th";
        case 0xDF:
            return "ss";
        case 0x132:
            return "IJ";
        case 0x133:
            return "ij";
        case 0x149:
            return "'n";
        case 0x152:
            return "OE";
        case 0x153:
            return "oe";
        case 0xD7:
            return "x";
        case 0xFB00:
            return "ff";
        case 0xFB01:
            return "fi";
        case 0xFB02:
            return "fl";
        case 0xFB03:
            return "ffi";
        case 0xFB04:
            return "ffl";
        case 0xFB05:
        case 0xFB06:
            return "st";
        // Quotes and apostrophes.
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
        case 0x2035:
        case 0x2039:
        case 0x203A:
        case 0x02BC:
        case 0x02B9:
        case 0x02BB:
        case 0x00B4:
            return "'";
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033:
        case 0x2036:
        case 0x00AB:
        case 0x00BB:
            return "\"";
        // Dashes and hyphens: one hyphen, which ends a word as the dash did.
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
        case 0x2043:
        case 0xFE58:
        case 0xFE63:
        case 0xFF0D:
            return "-";
        // Other punctuation with an ASCII twin.
        case 0x2024:
            return ".";
        case 0x2025:
            return "..";
        case 0x2026:
            return "...";
        case 0x2044:
            return "/";
        case 0x00A1:
            return "!";
        case 0x00BF:
            return "?";
        case 0x02C6:
            return "^";
        case 0x02DC:
            return "~";
        // Blanks of every width.
        case 0x00A0:
        case 0x1680:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0x2028:
        case 0x2029:
            return " ";
        // Invisible characters: dropped, so that a word they stood in stays one word.
        case 0x00AD:
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x2060:
        case 0xFEFF:
            return "";
        default:
            break;
    }
    if (cp >= 0x2000 && cp <= 0x200A) return " ";
    // Combining accents follow the letter they mark (decomposed text): the letter stays.
    if (cp >= 0x300 && cp <= 0x36F) return "";
    if (cp >= 0xC0 && cp <= 0xFF) return Letter(kLatin1Letters[cp - 0xC0]);
    if (cp >= 0x100 && cp <= 0x17F) return Letter(kLatinExtendedA[cp - 0x100]);
    return nullptr;
}

void AppendScannerText(std::string_view in, std::string& out, TextChanges& changes) {
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b >= 32 && b <= 126) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; anything malformed is one stray byte.
        std::size_t length = 0;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        }
        bool valid = length != 0 && i + length <= in.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            unsigned char c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if (valid && ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
                      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) length = 1;
        const char* form = valid ? AsciiForm(cp) : nullptr;
        if (form != nullptr) {
            out += form;
            ++changes.to_ascii;
        } else {
            out.push_back(' ');
            ++changes.to_blank;
        }
        changes.bytes += static_cast<std::int64_t>(length);
        i += length;
    }
}

}  // namespace zd::importer
