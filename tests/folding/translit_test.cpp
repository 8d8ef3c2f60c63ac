// The transliterators made from the build's rules, and the programs' own rule matcher over the
// same rules (no ICU), give what ICU's own give through its registry: every character of each
// script alone and beside the others and the marks, and every verse and word of the Greek NT and
// the Hebrew OT that bibledit-data ships.
#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "folding/translit_chain.h"
#include "folding/translit_rules.h"
#include "testkit.h"

namespace {

using icu::Transliterator;
using icu::UnicodeString;

struct Both {
    std::unique_ptr<Transliterator> prebuilt, registry;
};

Both Open(const std::string& script) {
    Both both;
    std::string error;
    both.prebuilt.reset(
        reinterpret_cast<Transliterator*>(zd::folding::OpenPrebuilt(script.c_str(), error)));
    EXPECT_EQ(error, "") << script;
    UErrorCode e = U_ZERO_ERROR;
    both.registry.reset(Transliterator::createInstance(UnicodeString::fromUTF8(script + "-Latin"),
                                                       UTRANS_FORWARD, e));
    EXPECT_TRUE(U_SUCCESS(e)) << script << ": " << u_errorName(e);
    return both;
}

std::string Utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The two transliterations of `text`, which the prebuilt rules must cover; the number of texts
// where they differ, the first few reported.
int Differs(const Both& both, const std::string& script, const UnicodeString& text) {
    if (!zd::folding::PrebuiltCovers(script.c_str(), text.getBuffer(), text.length())) {
        ADD_FAILURE() << script << " rules do not cover " << Utf8(text);
        return 1;
    }
    UnicodeString a(text), b(text);
    both.prebuilt->transliterate(a);
    both.registry->transliterate(b);
    std::u16string c(reinterpret_cast<const char16_t*>(text.getBuffer()),
                     static_cast<std::size_t>(text.length()));
    const bool matched = zd::folding::TransliterateByRules(script.c_str(), c);
    const UnicodeString ours(reinterpret_cast<const UChar*>(c.data()),
                             static_cast<int32_t>(c.size()));
    if (a == b && matched && ours == b) return 0;
    static int reported = 0;
    if (++reported <= 10) {
        ADD_FAILURE() << script << ": " << Utf8(text) << " gives " << Utf8(a) << " from the rules, "
                      << (matched ? Utf8(ours) : "nothing") << " from the matcher, " << Utf8(b)
                      << " from ICU's registry";
    }
    return 1;
}

// Every script the build took apart into the matcher's tables: the ones of the Bibles on this
// machine first, then those that exercise every shape of rules the build takes (two passes,
// compatibility forms, contexts that reach the end of the text), then the rest.
const char* const kScripts[] = {"Greek",      "Hebrew",    "Cyrillic", "Arabic",   "Syriac",
                                "Devanagari", "Tamil",     "Ethiopic", "Armenian", "Georgian",
                                "Thaana",     "Myanmar",   "Bengali",  "Gujarati", "Gurmukhi",
                                "Kannada",    "Malayalam", "Oriya",    "Telugu",   "New_Tai_Lue"};

TEST(PrebuiltTransliteration, EveryCharacterAloneAndBesideTheOthersAsTheRegistryGives) {
    for (const std::string script : kScripts) {
        Both both = Open(script);
        ASSERT_NE(both.prebuilt, nullptr) << script;
        ASSERT_NE(both.registry, nullptr) << script;
        const auto code =
            static_cast<UScriptCode>(u_getPropertyValueEnum(UCHAR_SCRIPT, script.c_str()));
        std::vector<UChar32> letters, others;
        for (UChar32 c = 0x300; c <= 0x36F; ++c) others.push_back(c);
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            UErrorCode e = U_ZERO_ERROR;
            if (u_charType(c) != U_UNASSIGNED && uscript_getScript(c, &e) == code) {
                letters.push_back(c);
            }
        }
        // Beside every other letter and mark of the script; for the large scripts, its marks
        // and one letter in `step` (the pairs would take minutes).
        const std::size_t step = letters.size() > 600 ? letters.size() / 64 : 1;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (i % step == 0 || u_getCombiningClass(letters[i]) != 0 ||
                (U_GET_GC_MASK(letters[i]) & U_GC_M_MASK) != 0) {
                others.push_back(letters[i]);
            }
        }
        others.insert(others.end(), {' ', 'a', '.', '-'});
        int differ = 0;
        for (UChar32 a : letters) {
            differ += Differs(both, script, UnicodeString(a));
            for (UChar32 b : others) {
                differ += Differs(both, script, UnicodeString(a).append(b));
                differ += Differs(both, script, UnicodeString(b).append(a).append(b));
            }
        }
        EXPECT_EQ(differ, 0) << script << ", " << letters.size() << " letters";
    }
}

TEST(PrebuiltTransliteration, LettersWithTwoMarksInEitherOrderAsTheRegistryGives) {
    // Marks of different classes in either order: the normalizations put them in one order, and
    // the rules then see them so (a Greek vowel's breathing, accent and iota; Hebrew's points).
    const std::vector<UChar32> common = {0x0301, 0x0308, 0x0313, 0x0314, 0x0342, 0x0345,
                                         0x0323, 0x0331, 0x0327, 0x031B, 0x0334, 0x0304};
    for (const std::string script : kScripts) {
        Both both = Open(script);
        ASSERT_NE(both.prebuilt, nullptr) << script;
        const auto code =
            static_cast<UScriptCode>(u_getPropertyValueEnum(UCHAR_SCRIPT, script.c_str()));
        std::vector<UChar32> letters, own, marks(common);
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            UErrorCode e = U_ZERO_ERROR;
            if (u_charType(c) == U_UNASSIGNED || uscript_getScript(c, &e) != code) continue;
            if (u_getCombiningClass(c) != 0) {
                own.push_back(c);
            } else if (u_isalpha(c)) {
                letters.push_back(c);
            }
        }
        // Sixteen of the script's own marks at most, from all over its block (Hebrew's points
        // come after its accents).
        for (std::size_t i = 0; i<own.size(); i += own.size()> 16 ? own.size() / 16 : 1) {
            marks.push_back(own[i]);
        }
        const std::size_t step = letters.size() > 100 ? letters.size() / 100 : 1;
        int differ = 0;
        for (std::size_t i = 0; i < letters.size(); i += step) {
            for (UChar32 m : marks) {
                for (UChar32 n : marks) {
                    differ += Differs(both, script, UnicodeString(letters[i]).append(m).append(n));
                }
            }
        }
        EXPECT_EQ(differ, 0) << script << ", " << marks.size() << " marks";
    }
}

TEST(PrebuiltTransliteration, CharactersOfOtherScriptsAreLeftToTheRegistry) {
    // A Greek text with a Latin letter or a Common sign (the Greek question mark, the micro
    // sign) is not one the rules were cut down for.
    for (const char16_t* text : {u"λόγος é", u"τί\u037E", u"µ", u"λόγος\u2019"}) {
        EXPECT_FALSE(zd::folding::PrebuiltCovers("Greek", reinterpret_cast<const UChar*>(text),
                                                 std::char_traits<char16_t>::length(text)))
            << Utf8(UnicodeString(text));
    }
    EXPECT_TRUE(
        zd::folding::PrebuiltCovers("Greek", reinterpret_cast<const UChar*>(u"ὁ λόγος"), 7));
    // A script the build took no rules for (Han's are a dictionary, not rules alone).
    EXPECT_FALSE(zd::folding::PrebuiltCovers("Han", reinterpret_cast<const UChar*>(u"道"), 1));
    std::string error;
    EXPECT_EQ(zd::folding::OpenPrebuilt("Han", error), nullptr);
    EXPECT_EQ(error, "");
}

const std::string kPython = "/usr/bin/python3";
const std::string kDatabases = "/usr/share/bibledit/databases/";

// Every verse of a bibledit database, and every word of it, as the folding hands them over:
// what the rules do not cover (punctuation of other blocks) made a blank.
void CheckDatabase(const std::string& db, const std::string& script) {
    if (!zd::testkit::Exists(kDatabases + db)) GTEST_SKIP() << "bibledit-data is not installed";
    if (!zd::testkit::Exists(kPython)) GTEST_SKIP() << "python3 is not installed";
    zd::testkit::TempDir dir;
    zd::testkit::RunResult made = zd::testkit::Run(
        kPython, {ZD_BIBLEDIT_VPL, "vpl", kDatabases + db, "text.txt"}, dir.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    Both both = Open(script);
    ASSERT_NE(both.prebuilt, nullptr);
    std::ifstream in(dir / "text.txt");
    std::string line;
    int verses = 0, words = 0, differ = 0;
    // A hundred verses at a time as one text as well: the matcher's edits then move far along a
    // long text.
    UnicodeString hundred;
    while (std::getline(in, line)) {
        // "Matthew 1:1 Βίβλος ...": the text after the reference.
        std::size_t colon = line.find(':');
        std::size_t text_at = line.find(' ', colon);
        ASSERT_NE(text_at, std::string::npos) << line;
        UnicodeString text = UnicodeString::fromUTF8(line.substr(text_at + 1)), covered;
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            UnicodeString c(text.char32At(i));
            covered.append(zd::folding::PrebuiltCovers(script.c_str(), c.getBuffer(), c.length())
                               ? c
                               : UnicodeString(u' '));
        }
        ++verses;
        differ += Differs(both, script, covered);
        hundred.append(covered).append(u' ');
        if (verses % 100 == 0) {
            differ += Differs(both, script, hundred);
            hundred.remove();
        }
        for (int32_t from = 0; from < covered.length();) {
            int32_t to = covered.indexOf(u' ', from);
            if (to < 0) to = covered.length();
            if (to > from) {
                ++words;
                differ += Differs(both, script, UnicodeString(covered, from, to - from));
            }
            from = to + 1;
        }
    }
    EXPECT_GT(verses, 5000);
    EXPECT_EQ(differ, 0) << verses << " verses, " << words << " words";
}

TEST(PrebuiltTransliteration, EveryVerseAndWordOfTheGreekNewTestament) {
    CheckDatabase("sblgnt.sqlite", "Greek");
}

TEST(PrebuiltTransliteration, EveryVerseAndWordOfTheHebrewOldTestament) {
    CheckDatabase("oshb.sqlite", "Hebrew");
}

}  // namespace
