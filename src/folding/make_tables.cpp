// Run at build time: writes the folding tables from ICU's character data, so that the programs
// fold Latin text without loading ICU. For every assigned code point it records its class (Latin,
// Common or private use; a combining mark of any script; or the script it belongs to) and, for
// Latin and Common characters, their ASCII form: ICU's Latin-ASCII after NFKD with the combining
// marks taken off (e -> e, sharp s -> ss, ae ligature -> ae, curly quotes -> ' and ").
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

UTransliterator* Open(const char* id) {
    UErrorCode e = U_ZERO_ERROR;
    std::u16string uid;
    for (const char* p = id; *p != 0; ++p) uid.push_back(static_cast<char16_t>(*p));
    UTransliterator* t = utrans_openU(reinterpret_cast<const UChar*>(uid.c_str()), -1,
                                      UTRANS_FORWARD, nullptr, 0, nullptr, &e);
    if (U_FAILURE(e)) {
        std::fprintf(stderr, "make_tables: ICU has no transliterator %s: %s\n", id, u_errorName(e));
        std::exit(1);
    }
    return t;
}

std::u16string Transliterate(UTransliterator* t, std::u16string s) {
    UErrorCode e = U_ZERO_ERROR;
    std::int32_t length = static_cast<std::int32_t>(s.size());
    s.resize(s.size() * 8 + 16);
    std::int32_t limit = length;
    utrans_transUChars(t, reinterpret_cast<UChar*>(s.data()), &length,
                       static_cast<std::int32_t>(s.size()), 0, &limit, &e);
    if (U_FAILURE(e)) return u"\uFFFF";
    s.resize(static_cast<std::size_t>(length));
    return s;
}

std::u16string Utf16(UChar32 c) {
    UChar buffer[2];
    std::int32_t n = 0;
    U16_APPEND_UNSAFE(buffer, n, c);
    return std::u16string(reinterpret_cast<char16_t*>(buffer), static_cast<std::size_t>(n));
}

// The C++ literal of an ASCII form.
std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables OUTPUT.inc\n");
        return 2;
    }
    // Latin-ASCII first keeps the forms it gives spacing accents and symbols (an acute accent
    // used as an apostrophe stays one); NFKD then splits what is left, the marks are dropped,
    // and Latin-ASCII takes what the split uncovered.
    UTransliterator* ascii = Open("Latin-ASCII");
    UTransliterator* split = Open("NFKD; [:Mn:] Remove; [:Me:] Remove; Latin-ASCII");

    struct Range {
        UChar32 first, last;
        int klass;
    };
    std::vector<Range> ranges;
    std::map<std::string, int> script_index;
    std::vector<std::string> scripts = {"", ""};  // 0: Latin, Common, private use; 1: marks
    std::vector<std::pair<UChar32, std::string>> forms;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        std::int8_t type = u_charType(c);
        if (type == U_UNASSIGNED || type == U_SURROGATE) continue;
        UErrorCode e = U_ZERO_ERROR;
        UScriptCode script = uscript_getScript(c, &e);
        int klass = 0;
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || script == USCRIPT_INHERITED) {
            klass = script == USCRIPT_INHERITED || script == USCRIPT_COMMON ? 1 : 0;
        }
        if (klass == 0 && script != USCRIPT_LATIN && script != USCRIPT_COMMON &&
            script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN) {
            std::string name = uscript_getName(script);
            auto [it, added] = script_index.emplace(name, static_cast<int>(scripts.size()));
            if (added) scripts.push_back(name);
            klass = it->second;
        }
        if (!ranges.empty() && ranges.back().last == c - 1 && ranges.back().klass == klass) {
            ranges.back().last = c;
        } else {
            ranges.push_back({c, c, klass});
        }
        if (c < 0x80 || klass >= 2) continue;
        // The ASCII form, if every character of it is printable ASCII.
        std::string form;
        if (type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR ||
            type == U_PARAGRAPH_SEPARATOR) {
            form = " ";
        } else if (type == U_FORMAT_CHAR || klass == 1) {
            form = "";  // invisible, or a mark on the letter before it
        } else if (type == U_CONTROL_CHAR || type == U_PRIVATE_USE_CHAR) {
            continue;  // a blank
        } else if (c == 0xB4) {
            form = "'";  // the acute accent alone stands for an apostrophe in many texts
        } else {
            std::u16string s = Transliterate(split, Transliterate(ascii, Utf16(c)));
            bool plain = true;
            for (char16_t u : s) {
                if (u < 32 || u > 126) plain = false;
                form.push_back(static_cast<char>(u));
            }
            if (!plain || s == Utf16(c)) continue;  // no ASCII form: a blank
        }
        forms.emplace_back(c, form);
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by make_tables from ICU %s (Unicode %s); not to be edited.\n",
                 U_ICU_VERSION, U_UNICODE_VERSION);
    std::fprintf(out, "inline constexpr char kUnicodeVersion[] = \"%s\";\n", U_UNICODE_VERSION);
    std::fprintf(out, "inline constexpr const char* kScriptNames[] = {\n");
    for (const std::string& s : scripts) std::fprintf(out, "    \"%s\",\n", s.c_str());
    std::fprintf(out, "};\ninline constexpr ClassRange kClassRanges[] = {\n");
    for (const Range& r : ranges) {
        std::fprintf(out, "    {0x%X, 0x%X, %d},\n", static_cast<unsigned>(r.first),
                     static_cast<unsigned>(r.last), r.klass);
    }
    std::fprintf(out, "};\ninline constexpr AsciiForm kAsciiForms[] = {\n");
    for (const auto& [c, form] : forms) {
        std::fprintf(out, "    {0x%X, %s},\n", static_cast<unsigned>(c), Literal(form).c_str());
    }
    std::fprintf(out, "};\n");
    utrans_close(ascii);
    utrans_close(split);
    return std::fclose(out) == 0 ? 0 : 1;
}
