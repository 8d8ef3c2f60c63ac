// zdfind's search parts on their own: patterns, forms, phrases, book names, references, JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/folder.h"
#include "finder/match/forms.h"
#include "finder/match/pattern.h"
#include "finder/print/json.h"
#include "finder/query/books.h"
#include "finder/search/nearest.h"
#include "finder/search/phrase.h"
#include "finder/search/verse_walk.h"
#include "platform/block_reader.h"
#include "settings/settings.h"

namespace zd::finder {
namespace {

TEST(FinderPatternTest, WildcardsMatchWholeWords) {
    struct Case {
        const char* pattern;
        const char* word;
        bool match;
    } cases[] = {
        {"*ness", "goodness", true},
        {"*ness", "ness", true},
        {"*ness", "nesse", false},
        {"la*b", "lamb", true},
        {"la*b", "lab", true},
        {"la*b", "lambs", false},
        {"la?b", "lamb", true},
        {"la?b", "lab", false},
        {"?", "o", true},
        {"*a*a*", "abcb", false},
        {"*a*a*", "banana", true},
        {"g*d*", "goodness", true},
        {"*", "", true},
        {"j??n", "john", true},
        {"j??n", "joan's", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.word), c.match) << c.pattern << " " << c.word;
    EXPECT_TRUE(IsWildcardPattern("*ness"));
    EXPECT_TRUE(IsWildcardPattern("la?b"));
    EXPECT_TRUE(IsWildcardPattern("l*m*"));
    EXPECT_FALSE(IsWildcardPattern("lamb*"));  // a plain prefix keeps its early stop
    EXPECT_FALSE(IsWildcardPattern("lamb"));
}

TEST(FinderPatternTest, RegularExpressionsSearchWordsWithoutCase) {
    WordRegex regex;
    std::string problem;
    ASSERT_TRUE(regex.Compile("^LO.E$", problem)) << problem;
    EXPECT_TRUE(regex.Matches("love"));
    EXPECT_TRUE(regex.Matches("lose"));
    EXPECT_FALSE(regex.Matches("loved"));
    ASSERT_TRUE(regex.Compile("(?<=l)amb", problem)) << problem;  // std::regex has no lookbehind
    EXPECT_TRUE(regex.Matches("lamb"));
    EXPECT_FALSE(regex.Matches("amber"));
    EXPECT_FALSE(regex.Compile("[a-", problem));
    EXPECT_NE(problem.find("at offset 3"), std::string::npos) << problem;
}

// A pattern that backtracks without end is an error, never "no match": each word's match is
// bounded, and so is the time of one pattern over the whole word list.
TEST(FinderPatternTest, APatternPastItsBoundsThrowsInsteadOfNotMatching) {
    WordRegex regex;
    std::string problem;
    // (a|aa)*\d over a run of a's: the steps grow by about 1.6 with every letter.
    ASSERT_TRUE(regex.Compile("^(a|aa)*\\d$", problem)) << problem;
    std::string word = "a";
    try {
        while (word.size() < 200) {
            EXPECT_FALSE(regex.Matches(word));
            word += 'a';
        }
        FAIL() << "no word of up to 200 letters met the match limit";
    } catch (const PatternTooCostly& e) {
        EXPECT_NE(std::string(e.what()).find("match limit exceeded"), std::string::npos)
            << e.what();
    }
    // Some 7 letters shorter, one word stays under the limit (by about 25 times) but a word list
    // of it does not stay under the time.
    word.resize(word.size() - 7);
    ASSERT_TRUE(regex.Compile("^(a|aa)*\\d$", problem)) << problem;
    try {
        for (int i = 0; i < 1'000'000; ++i) EXPECT_FALSE(regex.Matches(word));
        FAIL() << "a million words of " << word.size() << " letters took no time";
    } catch (const PatternTooCostly& e) {
        EXPECT_NE(std::string(e.what()).find("the word list took more than 0.5 s"),
                  std::string::npos)
            << e.what();
    }
}

TEST(FinderFormsTest, WordsOfOneStemIncludingTheKingJamesEndings) {
    Stemmer english;
    std::string problem;
    ASSERT_TRUE(english.Open("", problem));
    std::string love = english.Stem("love");
    for (const char* form :
         {"love", "loved", "loves", "loving", "lovely", "loveth", "lovest", "lovedst"}) {
        EXPECT_TRUE(english.IsForm(form, love)) << form;
    }
    for (const char* other : {"lover", "glove", "beloved", "lo", "live"})
        EXPECT_FALSE(english.IsForm(other, love)) << other;
    EXPECT_TRUE(english.IsForm("goeth", english.Stem("go")));
    EXPECT_TRUE(english.IsForm("knowest", english.Stem("know")));

    Stemmer spanish;
    ASSERT_TRUE(spanish.Open("es", problem));
    std::string amar = spanish.Stem("amado");
    EXPECT_TRUE(spanish.IsForm("amados", amar));
    EXPECT_FALSE(spanish.IsForm("amadeth", amar));  // the English endings are English only
    Stemmer none;
    EXPECT_FALSE(none.Open("klingon", problem));
}

TEST(FinderPhraseTest, WordsStandNextToEachOtherUnderTheScannerRules) {
    struct Case {
        const char* text;
        std::vector<std::string> phrase;
        bool holds;
    } cases[] = {
        {"In the beginning God created", {"in", "the", "beginning"}, true},
        {"in the beginnings of your months", {"in", "the", "beginning"}, false},
        {"the beginning in", {"in", "the", "beginning"}, false},
        {"And God's Spirit moved.", {"god", "spirit"}, true},
        {"The LORD called, God said.", {"called", "god"}, true},  // a comma ends a word only
        {"God-fearing men", {"god", "fearing"}, true},
        {"in 12 the beginning", {"in", "the", "beginning"}, true},  // no letters: no word
        {"in\r\nthe\tbeginning", {"in", "the", "beginning"}, true},
        {"lamb", {"lamb"}, true},
        {"lambs", {"lamb"}, false},
        {"", {"lamb"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TextHoldsPhrase(c.text, c.phrase), c.holds) << c.text;
}

// Plain markers are read from the block, others byte by byte: both must give the numbers the
// scanner gives (low 8 bits of the whole number, 0 for what is no number).
TEST(FinderVerseWalkTest, EveryMarkerFormGivesTheScannersNumbers) {
    const std::string text =
        "front matter\x1f"
        "GE  1:1 one\x1f"
        "PS  119:176 two\x1f"
        "XX   2:3 three\x1f"
        "XX  1234:5 four\x1f"
        "XX  300:2 five\x1f"
        "XX  7:8";
    std::vector<std::vector<int>> got;
    MemoryReader source(text);
    ForEachVerse(
        source, [](std::uint8_t, std::uint8_t) { return true; },
        [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
            got.push_back({chapter, verse, static_cast<int>(raw.size())});
            return true;
        });
    std::vector<std::vector<int>> want = {{1, 1, 3},   {119, 176, 3}, {2, 3, 5},
                                          {210, 0, 4}, {44, 2, 4},    {7, 8, 0}};
    EXPECT_EQ(got, want);
}

TEST(FinderNearTest, EditDistanceCountsOneStepForASwap) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"lamb", "lamb", 0},  {"lamm", "lamb", 1},   {"lmab", "lamb", 1},  {"lam", "lamb", 1},
        {"lambs", "lamb", 1}, {"moses", "moved", 2}, {"xyzzy", "lamb", 3}, {"", "ab", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(EditDistance(c.a, c.b, 2), c.distance) << c.a << c.b;
}

// The built-in 66 books, as ReadBookList gives them without a ConBooks.txt.
void DefaultBooks() {
    BookList.BookCount = kDefaultBookCount;
    for (int k = 1; k <= kDefaultBookCount; ++k) {
        BookList.BookFile[k] = std::string(DefaultBookFile(k));
        BookList.BookAbbrev[k] = std::string(DefaultBookAbbrev(k));
    }
}

TEST(FinderBooksTest, RangesTakeTheListsAbbreviationsAndZdimportsNames) {
    DefaultBooks();
    BookNames names;
    struct Case {
        std::vector<std::string> ranges;
        int first, last, count;
    } cases[] = {
        {{"GE-DE"}, 1, 5, 5},          {{"gen-deu"}, 1, 5, 5},
        {{"Matthew-John"}, 40, 43, 4}, {{"NT"}, 40, 66, 27},
        {{"ot"}, 1, 39, 39},           {{"MAT"}, 40, 40, 1},
        {{"1 Sam-2 Kings"}, 9, 12, 4}, {{"Ps,Pr"}, 19, 20, 2},
        {{"Rev", "GEN"}, 1, 66, 2},    {{"Song of Solomon"}, 22, 22, 1},
    };
    for (const Case& c : cases) {
        BookSet set;
        std::string problem;
        ASSERT_TRUE(ParseRanges(c.ranges, names, set, problem)) << c.ranges[0] << ": " << problem;
        int count = 0, first = 0, last = 0;
        for (int k = 0; k < 256; ++k) {
            if (!set.Contains(k)) continue;
            ++count;
            if (first == 0) first = k;
            last = k;
        }
        EXPECT_EQ(first, c.first) << c.ranges[0];
        EXPECT_EQ(last, c.last) << c.ranges[0];
        EXPECT_EQ(count, c.count) << c.ranges[0];
    }
    for (const char* bad : {"XYZ", "DE-GE", "GEN,", "-GEN"}) {
        BookSet set;
        std::string problem;
        EXPECT_FALSE(ParseRanges({bad}, names, set, problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

// A book list in another order, with a book the built-in table lacks: zdimport's names still
// find the list's own books, and NT means the list's New Testament books.
TEST(FinderBooksTest, NamesFollowTheBookListNotTheBuiltInOrder) {
    BookList.BookCount = 3;
    BookList.BookFile[1] = "MAT.TXT";
    BookList.BookAbbrev[1] = "MT";
    BookList.BookFile[2] = "TOB.TXT";
    BookList.BookAbbrev[2] = "TOB";
    BookList.BookFile[3] = "GEN.TXT";
    BookList.BookAbbrev[3] = "";
    BookNames names;
    EXPECT_EQ(names.Find("Matthew"), 1);
    EXPECT_EQ(names.Find("tob"), 2);
    EXPECT_EQ(names.Find("Tobit"), 2);  // a book beyond the 66, by zdimport's name
    EXPECT_EQ(names.Find("Genesis"), 3);
    EXPECT_EQ(names.Find("gen.txt"), 3);
    EXPECT_EQ(names.Find("Exodus"), 0);
    BookSet nt;
    std::string problem;
    ASSERT_TRUE(ParseRanges({"NT"}, names, nt, problem)) << problem;
    EXPECT_TRUE(nt.Contains(1));
    EXPECT_FALSE(nt.Contains(2));
    EXPECT_FALSE(nt.Contains(3));
    DefaultBooks();
}

TEST(FinderBooksTest, ReferencesNameBookChapterAndVerses) {
    DefaultBooks();
    BookNames names;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::vector<int>> refs;  // book, from chapter, verse, to chapter, verse
    } cases[] = {
        {{"GE", "1:1"}, {{1, 1, 1, 1, 1}}},
        {{"Gen 1:1-3"}, {{1, 1, 1, 1, 3}}},
        {{"Gen1:1"}, {{1, 1, 1, 1, 1}}},
        {{"John 3:16"}, {{43, 3, 16, 3, 16}}},
        {{"1 John 3:16", "2 Kings 1"}, {{62, 3, 16, 3, 16}, {12, 1, 1, 1, 255}}},
        {{"Ps 23:1-24:2"}, {{19, 23, 1, 24, 2}}},
        {{"John 3-4"}, {{43, 3, 1, 4, 255}}},
        {{"Mt 5:3, Mt 5:5; Rev 22:21"}, {{40, 5, 3, 5, 3}, {40, 5, 5, 5, 5}, {66, 22, 21, 22, 21}}},
        {{"Song of Solomon 2:1"}, {{22, 2, 1, 2, 1}}},
        // Books of one chapter: one number is the verse.
        {{"Jude 3"}, {{65, 1, 3, 1, 3}}},
        {{"3 John 4"}, {{64, 1, 4, 1, 4}}},
        {{"Phm 5"}, {{57, 1, 5, 1, 5}}},
        {{"Obadiah 2-4"}, {{31, 1, 2, 1, 4}}},
        {{"2 John 1:12"}, {{63, 1, 12, 1, 12}}},
        // Lists: more verses of the chapter after a comma; ';' or a book starts anew.
        {{"Gen 1:1,3"}, {{1, 1, 1, 1, 1}, {1, 1, 3, 1, 3}}},
        {{"Gen 1:1, 3-5"}, {{1, 1, 1, 1, 1}, {1, 1, 3, 1, 5}}},
        {{"John 3:16; Rom 5:8"}, {{43, 3, 16, 3, 16}, {45, 5, 8, 5, 8}}},
        {{"Mt 5:3, 1 John 1:1"}, {{40, 5, 3, 5, 3}, {62, 1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<Reference> refs;
        std::string problem;
        ASSERT_TRUE(ParseReferences(c.args, names, refs, problem)) << c.args[0] << ": " << problem;
        ASSERT_EQ(refs.size(), c.refs.size()) << c.args[0];
        for (std::size_t i = 0; i < refs.size(); ++i) {
            std::vector<int> got = {refs[i].book, refs[i].from_chapter, refs[i].from_verse,
                                    refs[i].to_chapter, refs[i].to_verse};
            EXPECT_EQ(got, c.refs[i]) << c.args[0];
        }
    }
    for (const char* bad : {"Gen", "Gen 0:1", "Gen 1:2-1", "Gen 1:300", "Xyz 1:1", "Gen 1:1x",
                            "Gen 1:1,3x", "Gen 1:5,3-2"}) {
        std::vector<Reference> refs;
        std::string problem;
        EXPECT_FALSE(ParseReferences({bad}, names, refs, problem)) << bad;
    }
}

TEST(FinderOutputTest, JsonEscapesQuotesBackslashesAndControlBytes) {
    EXPECT_EQ(JsonEscaped("say \"x\" \\ y"), "say \\\"x\\\" \\\\ y");
    EXPECT_EQ(JsonEscaped("a\tb\x01"), "a\\u0009b\\u0001");
    EXPECT_EQ(JsonEscaped("\xe9"), "\\u00e9");
}

}  // namespace
}  // namespace zd::finder
