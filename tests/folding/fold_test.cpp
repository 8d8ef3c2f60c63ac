// The folding, case by case: what each kind of text becomes, and the texts it refuses.
#include "folding/fold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using zd::folding::BadBytes;
using zd::folding::FoldCounts;
using zd::folding::Folder;
using zd::folding::FoldError;

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

const Case kCases[] = {
    // Plain ASCII stays as it is, apostrophes between letters and after them included.
    {"ascii", "In the beginning God created", "In the beginning God created"},
    {"ascii apostrophe", "the Lord's house, the asses'. don't",
     "the Lord's house, the asses'. don't"},
    // Latin letters lose their accents; ligatures and sharp s are split.
    {"spanish", "corazón señor año él amó unigénito", "corazon senor ano el amo unigenito"},
    {"german french", "Straße Æsir œuvre naïve Ångström", "Strasse AEsir oeuvre naive Angstrom"},
    {"ligatures", "ﬁnd ﬂee", "find flee"},
    {"decomposed", "e\xCC\x81t\xC3\xA9", "ete"},
    {"latin extended", "Łódź Đorđe ø þorn ı", "Lodz Dorde o thorn i"},
    // Quotes, primes and dashes take their ASCII roles.
    {"double quotes", "“Behold,” he said", "\"Behold,\" he said"},
    {"dashes", "Lord—my God – yes ― no", "Lord-my God - yes - no"},
    {"blanks", "a\u00A0b\u2003c\u3000d", "a b c d"},
    {"invisible", "soft\u00ADhyphen zero\u200Bwidth", "softhyphen zerowidth"},
    {"ellipsis prime", "so…  5′ 6″", "so...  5' 6\""},
    // A form of several single quotes: each one is a quote or an apostrophe as a typed one.
    {"triple prime", "a‴ ‴b", "a''' ''`b"},
    // Single quotes: an apostrophe between letters; a quotation mark elsewhere.
    {"curly apostrophe", "Lord’s don’t", "Lord's don't"},
    {"opening left quote", "me, ‘Behold, I", "me, `Behold, I"},
    {"opening right quote", "me, ’Behold", "me, `Behold"},
    {"opening straight quote", "me, 'Behold", "me, `Behold"},
    {"closing before blank", "fruitful’ and", "fruitful' and"},
    {"closing before punctuation", "fruitful’. And", "fruitful`. And"},
    {"closing before a question", "and walk’?” He", "and walk`?\" He"},
    {"left quote between letters", "Yahweh‘s hand", "Yahweh's hand"},
    {"closing before double", "you.’”", "you.`\""},
    {"nested", "“‘Yahweh", "\"`Yahweh"},
    {"quote at the end", "said’", "said'"},
    {"straight after a word", "asses';", "asses';"},
    {"acute for an apostrophe", "Lord´s", "Lord's"},
    // Other scripts become Latin letters.
    {"greek", "Ἐν ἀρχῇ ἦν ὁ λόγος", "En archei en ho logos"},
    {"greek elision", "δι’ αὐτοῦ", "di' autou"},
    {"cyrillic", "В начале было Слово", "V nacale bylo Slovo"},
    {"hebrew pointed", "בְּרֵאשִׁית בָּרָא", "beresiyt bara"},
    {"hebrew cantillation", "בְּרֵאשִׁ֖ית בָּרָ֣א", "beresiyt bara"},
    {"hebrew maqaf", "אֶת־הָאָרֶץ", "et-haarez"},
    {"mixed", "Jesus (Ἰησοῦς) said", "Jesus (Iesous) said"},
    // What has no ASCII form becomes a blank.
    {"symbols", "a☧b😀c", "a b c"},
    {"controls",
     "a\tb\x01"
     "c",
     "a b c"},
    {"private use", "a\uE000b", "a b"},
};

TEST(FoldTest, Cases) {
    Folder folder;
    for (const Case& c : kCases) {
        std::string out;
        std::optional<FoldError> error = folder.Fold(c.in, out);
        ASSERT_FALSE(error.has_value()) << c.name << ": " << error->Message();
        EXPECT_EQ(out, c.out) << c.name;
        // What the folding gives folds to itself: a query typed as the book text holds it
        // finds it.
        std::string again;
        ASSERT_FALSE(folder.Fold(out, again).has_value()) << c.name;
        EXPECT_EQ(again, out) << c.name;
    }
}

TEST(FoldTest, OutputIsAlwaysPrintableAscii) {
    Folder folder;
    for (const Case& c : kCases) {
        std::string out;
        ASSERT_FALSE(folder.Fold(c.in, out).has_value());
        for (char b : out) EXPECT_TRUE(b >= 32 && b <= 126) << c.name;
    }
}

struct Refusal {
    const char* name;
    std::string in;
    FoldError::Kind kind;
    std::size_t offset;
    std::string message;
};

const Refusal kRefusals[] = {
    {"stray continuation", "ab\x80", FoldError::Kind::kNotUtf8, 2, "byte 2 is not UTF-8"},
    {"latin-1", "coraz\xF3n", FoldError::Kind::kNotUtf8, 5, "byte 5 is not UTF-8"},
    {"overlong", "\xC0\xAF", FoldError::Kind::kNotUtf8, 0, "byte 0 is not UTF-8"},
    {"surrogate", "a\xED\xA0\x80", FoldError::Kind::kNotUtf8, 1, "byte 1 is not UTF-8"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", FoldError::Kind::kNotUtf8, 0, "byte 0 is not UTF-8"},
    {"cut short", "abc\xE2\x80", FoldError::Kind::kNotUtf8, 3, "byte 3 is not UTF-8"},
    {"unassigned", "ab\u0378", FoldError::Kind::kUnassigned, 2,
     "U+0378 (byte 2) is not a character of Unicode 15.0"},
    {"noncharacter", "\uFFFF", FoldError::Kind::kUnassigned, 0,
     "U+FFFF (byte 0) is not a character of Unicode 15.0"},
};

TEST(FoldTest, RefusesWhatIsNotUnicodeText) {
    Folder folder;
    for (const Refusal& r : kRefusals) {
        std::string out;
        std::optional<FoldError> error = folder.Fold(r.in, out);
        ASSERT_TRUE(error.has_value()) << r.name;
        EXPECT_EQ(error->kind, r.kind) << r.name;
        EXPECT_EQ(error->offset, r.offset) << r.name;
        EXPECT_EQ(error->Message(), r.message) << r.name;
    }
}

TEST(FoldTest, BadBytesMayBecomeBlanks) {
    Folder folder;
    std::string out;
    FoldCounts counts;
    ASSERT_FALSE(folder.Append("coraz\xF3n y\x80", out, counts, BadBytes::kBlank).has_value());
    EXPECT_EQ(out, "coraz n y ");
    EXPECT_EQ(counts.not_utf8, 2);
    EXPECT_EQ(counts.to_blank, 2);
    // A character that is not Unicode is refused even so.
    EXPECT_TRUE(folder.Append("\u0378", out, counts, BadBytes::kBlank).has_value());
}

TEST(FoldTest, ScriptWithoutTransliterationIsNamed) {
    Folder folder;
    std::string out;
    // Linear B has no transliterator in ICU.
    std::optional<FoldError> error = folder.Fold("a \U00010000", out);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, FoldError::Kind::kScript);
    EXPECT_EQ(error->script, "Linear_B");
    EXPECT_EQ(error->offset, 2u);
    EXPECT_NE(error->Message().find("the Linear_B script (U+10000, byte 2) cannot be turned"),
              std::string::npos)
        << error->Message();
}

TEST(FoldTest, CountsWhatChanged) {
    Folder folder;
    std::string out;
    FoldCounts counts;
    ASSERT_FALSE(folder.Append("‘Señor,’ he said, 'corazón' λόγος ὁ", out, counts).has_value());
    EXPECT_EQ(out, "`Senor,' he said, `corazon' logos ho");
    EXPECT_EQ(counts.quotes, 2);
    EXPECT_EQ(counts.words_folded, 4);  // Senor, corazon, logos, ho
    ASSERT_EQ(counts.scripts.size(), 1u);
    EXPECT_EQ(counts.scripts[0].name, "Greek");
    EXPECT_EQ(counts.scripts[0].characters, 6);
    FoldCounts plain;
    ASSERT_FALSE(folder.Append("Lord's house", out, plain).has_value());
    EXPECT_EQ(plain.bytes, 0);
    EXPECT_EQ(plain.quotes, 0);
}

// Whether the process has ICU's libraries or the module that holds them loaded.
bool IcuLoaded() {
    std::ifstream maps("/proc/self/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return all.find("libicu") != std::string::npos || all.find("zandore-icu") != std::string::npos;
}

// The scripts the build took apart into tables are transliterated by the programs' own rules:
// a query in them loads no library (a millisecond and more at every start). Thai's
// transliterator is a dictionary, for ICU itself. Each in a process of its own.
TEST(FoldDeathTest, ScriptsTakenApartLoadNoLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Script {
        const char* text;
        const char* folded;
        int loaded;  // the exit code: 1 when ICU is loaded after
    };
    for (const Script& s :
         {Script{"ὁ λόγος", "ho logos", 0}, Script{"בָּרָא", "bara", 0}, Script{"Слово", "Slovo", 0},
          Script{"سلام", "slam", 0}, Script{"สวัสดี", "", 1}}) {
        EXPECT_EXIT(
            {
                Folder folder;
                std::string out;
                const bool folded =
                    !folder.Fold(s.text, out).has_value() && (*s.folded == 0 || out == s.folded);
                std::exit(folded ? (IcuLoaded() ? 1 : 0) : 2);
            },
            testing::ExitedWithCode(s.loaded), "")
            << s.text;
    }
}

}  // namespace
