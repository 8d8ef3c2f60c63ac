// The programs' own rule matcher against ICU's transliterator, on texts of one script: the first
// byte picks the script, each two bytes after it one character of the script's letters, the
// combining marks U+0300-036F or a little ASCII. Both must give the same Latin text.
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folding/translit_chain.h"
#include "folding/translit_rules.h"
#include "fuzz_support.h"

namespace {

// The scripts whose transliterators the build took apart into the matcher's tables.
const char* const kScripts[] = {"Arabic",   "Armenian", "Bengali",   "Cyrillic", "Devanagari",
                                "Ethiopic", "Georgian", "Greek",     "Gujarati", "Gurmukhi",
                                "Hebrew",   "Kannada",  "Malayalam", "Myanmar",  "Oriya",
                                "Syriac",   "Tamil",    "Telugu",    "Thaana",   "New_Tai_Lue"};

struct Script {
    std::unique_ptr<icu::Transliterator> icu;
    std::vector<UChar32> characters;
};

ZD_FUZZ_HARNESS const Script& Get(const char* name) {
    static std::map<std::string, Script> made;
    Script& s = made[name];
    if (s.icu != nullptr) return s;
    UErrorCode e = U_ZERO_ERROR;
    s.icu.reset(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(std::string(name) + "-Latin"), UTRANS_FORWARD, e));
    ZD_FUZZ_CHECK(U_SUCCESS(e));
    const auto code = static_cast<UScriptCode>(u_getPropertyValueEnum(UCHAR_SCRIPT, name));
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        UErrorCode ec = U_ZERO_ERROR;
        if (u_charType(c) != U_UNASSIGNED && uscript_getScript(c, &ec) == code) {
            s.characters.push_back(c);
        }
    }
    for (UChar32 c = 0x300; c <= 0x36F; ++c) s.characters.push_back(c);
    for (UChar32 c : {' ', ' ', 'a', '.', '-', '\''}) s.characters.push_back(c);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* name = kScripts[data[0] % std::size(kScripts)];
    const Script& script = Get(name);
    icu::UnicodeString text;
    // Up to 2,048 units: past 1,024 after an edit the matcher edits at a gap, not in place.
    for (std::size_t i = 1; i + 1 < size && text.length() < 2048; i += 2) {
        const std::size_t n = (data[i] | (data[i + 1] << 8)) % script.characters.size();
        icu::UnicodeString c(script.characters[n]);
        // What the tables were not made for is ICU's alone (the folding hands it over there).
        if (zd::folding::PrebuiltCovers(name, c.getBuffer(), c.length())) text.append(c);
    }
    std::u16string ours(reinterpret_cast<const char16_t*>(text.getBuffer()),
                        static_cast<std::size_t>(text.length()));
    ZD_FUZZ_CHECK(zd::folding::TransliterateByRules(name, ours));
    icu::UnicodeString theirs(text);
    script.icu->transliterate(theirs);
    ZD_FUZZ_CHECK(ours == std::u16string(reinterpret_cast<const char16_t*>(theirs.getBuffer()),
                                         static_cast<std::size_t>(theirs.length())));
    return 0;
}
