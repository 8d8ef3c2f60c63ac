#include "importer/ascii_text.h"

#include <algorithm>
#include <iterator>

namespace zd::importer {
namespace {

// U+00C0 to U+00FF and U+0100 to U+017F, one ASCII letter per code point; '*' marks the few
// that need two letters or none (given in kForms below).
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

// Characters with an ASCII form of their own, sorted by code point: letters the one-letter
// tables cannot give, quotes and apostrophes, dashes (one hyphen, which ends a word as the dash
// did), other punctuation with an ASCII twin, blanks of every width, and invisible characters,
// dropped so that a word they stood in stays one word.
struct Form {
    char32_t code_point;
    const char* ascii;
};
constexpr Form kForms[] = {
    {0x00A0, " "},  {0x00A1, "!"},  {0x00AB, "\""},  {0x00AD, ""},    {0x00B4, "'"},
    {0x00BB, "\""}, {0x00BF, "?"},  {0x00C6, "AE"},  {0x00D7, "x"},   {0x00DE, "TH"},
    {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00FE, "th"},  {0x0132, "IJ"},  {0x0133, "ij"},
    {0x0149, "'n"}, {0x0152, "OE"}, {0x0153, "oe"},  {0x02B9, "'"},   {0x02BB, "'"},
    {0x02BC, "'"},  {0x02C6, "^"},  {0x02DC, "~"},   {0x1680, " "},   {0x200B, ""},
    {0x200C, ""},   {0x200D, ""},   {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},
    {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},
    {0x201A, "'"},  {0x201B, "'"},  {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""}, {0x2024, "."},  {0x2025, ".."},  {0x2026, "..."}, {0x2028, " "},
    {0x2029, " "},  {0x202F, " "},  {0x2032, "'"},   {0x2033, "\""},  {0x2035, "'"},
    {0x2036, "\""}, {0x2039, "'"},  {0x203A, "'"},   {0x2043, "-"},   {0x2044, "/"},
    {0x205F, " "},  {0x2060, ""},   {0x2212, "-"},   {0x3000, " "},   {0xFB00, "ff"},
    {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB05, "st"},
    {0xFB06, "st"}, {0xFE58, "-"},  {0xFE63, "-"},   {0xFEFF, ""},    {0xFF0D, "-"},
};

// AsciiForm looks the table up by binary search.
constexpr bool IsSorted(const Form* begin, const Form* end) {
    for (const Form* f = begin; f + 1 < end; ++f) {
        if (f->code_point >= (f + 1)->code_point) return false;
    }
    return true;
}
static_assert(IsSorted(std::begin(kForms), std::end(kForms)));

}  // namespace

const char* AsciiForm(char32_t cp) {
    const Form* end = std::end(kForms);
    const Form* f = std::lower_bound(std::begin(kForms), end, cp,
                                     [](const Form& a, char32_t b) { return a.code_point < b; });
    if (f != end && f->code_point == cp) return f->ascii;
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
        if (!valid) {
            length = 1;
            if (b >= 0x80) ++changes.not_utf8;
        }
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

std::string CollapseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace zd::importer
