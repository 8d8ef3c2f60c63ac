// Strong's numbers as typed, as stored words of the concordance of numbers, and the marks
// lines: the spelling table, its one-to-one claim over every number, and damaged marks.
#include "strongs/number.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "strongs/marks.h"

namespace zd::strongs {
namespace {

// Takes each spelling both ways: typed text to number, number to label, padded label and stored
// word, and the stored word back to the number.
TEST(StrongsNumber, TheSpellingTable) {
    struct Case {
        const char* typed;
        const char* label;
        const char* padded;
        const char* word;
    };
    // A stored word is the language letter in lower case, then the digits as letters, a for 0 up
    // to j for 9, padded to four: H7225 gives h and hccf, G26 is read as 0026 and gives g and
    // aacg. Five digits stay five, so H10000 gives hbaaaa.
    const Case cases[] = {
        {"H7225", "H7225", "H7225", "hhccf"},
        {"h07225", "H7225", "H7225", "hhccf"},
        {"strong:H07225", "H7225", "H7225", "hhccf"},
        {"G26", "G26", "G0026", "gaacg"},
        {"G0026", "G26", "G0026", "gaacg"},
        {"g000026", "G26", "G0026", "gaacg"},
        {"H1", "H1", "H0001", "haaab"},
        {"G5624", "G5624", "G5624", "gfgce"},
        {"H8674", "H8674", "H8674", "highe"},
        {"H10000", "H10000", "H10000", "hbaaaa"},
        {"G99999", "G99999", "G99999", "gjjjjj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<Number> n = ParseNumber(c.typed);
        // Stops the test here, before *n would read an empty optional.
        ASSERT_TRUE(n);
        EXPECT_EQ(Label(*n), c.label);
        EXPECT_EQ(PaddedLabel(*n), c.padded);
        EXPECT_EQ(Word(*n), c.word);
        EXPECT_EQ(FromWord(c.word), n);
    }
}

TEST(StrongsNumber, WhatIsNoNumber) {
    // Zero is refused however it is spelt, and the upper limit is on the value and not on the
    // digits typed: H100000 fails while g000026, just as long, passes in the table above.
    for (const char* typed : {"", "H", "G", "X26", "H0", "G00", "H100000", "G1234567", "H12a",
                              "H12-", "26", "H 26", "strong:", "lemma.TR:G26", "HH26"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(ParseNumber(typed));
    }
    // A part letter (H1254a) only where sources write it, and the entry is the number's own.
    EXPECT_EQ(ParseNumber("H1254a", true), (Number{'H', 1254}));
    EXPECT_FALSE(ParseNumber("H1254ab", true));
    // Refused are too few letters (hhcc), a letter past j (hhccz), the value zero (haaaa), six
    // digit letters (hbaaaaa) and a capital (Hhccf). An English word such as love fails at its
    // first letter, which must be h or g.
    for (const char* word : {"hhcc", "xhccf", "hhccz", "haaaa", "gaaaaa", "hbaaaaa", "hhccfk",
                             "Hhccf", "ghccf'", "love"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(FromWord(word));
    }
}

// Every number has one word, every word one number, and each is a word of the book text's
// rules (letters only, at most 16) that zdbuild stores as it is.
TEST(StrongsNumber, OneWordForEveryNumberAndBack) {
    // Two numbers that shared a word would leave this set smaller than the count expected after
    // the loops.
    std::set<std::string> words;
    for (char language : {'H', 'G'}) {
        for (int value = 1; value <= kMaxNumber; ++value) {
            Number n{language, value};
            std::string w = Word(n);
            ASSERT_LE(w.size(), 16u);
            for (char c : w) ASSERT_TRUE(c >= 'a' && c <= 'z') << w;
            ASSERT_EQ(FromWord(w), n) << w;
            ASSERT_EQ(ParseNumber(Label(n)), n);
            ASSERT_EQ(ParseNumber(PaddedLabel(n)), n);
            words.insert(w);
        }
    }
    EXPECT_EQ(words.size(), 2u * kMaxNumber);
}

TEST(StrongsNumber, AttributeLists) {
    struct Case {
        const char* attribute;
        std::vector<Number> numbers;
    };
    // Numbers keep the order of the attribute, a repeat is given once (H0430 and H430 are both
    // 430), and items that are no Strong's number are passed over. A part letter is accepted here:
    // H1254a gives 1254.
    const Case cases[] = {
        {"strong:H0853 strong:H01254", {{'H', 853}, {'H', 1254}}},
        {"strong:G3588 lemma.TR:ho strong:G2316", {{'G', 3588}, {'G', 2316}}},
        {"H1234,G5678", {{'H', 1234}, {'G', 5678}}},
        {"strong:H0430 strong:H430", {{'H', 430}}},
        {"strong:H1254a", {{'H', 1254}}},
        {"", {}},
        {"strong:Hx lemma:love", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(ParseNumberList(c.attribute), c.numbers);
    }
}

TEST(StrongsMarks, WordsCountedAsTheScannerRecordsThem) {
    WordCounter counter;
    counter.Add("In the begin");
    EXPECT_EQ(counter.count(), 3);
    EXPECT_TRUE(counter.in_counted_word());
    // The first piece ended inside a word, so "ning" only finishes one already counted. God and
    // created count apart at the hyphen, which takes 3 to 5.
    counter.Add("ning, God-created 12 (");
    EXPECT_EQ(counter.count(), 5);  // the digits and the bracket alone are no word
    EXPECT_FALSE(counter.in_counted_word());
    counter.Add("day)");
    EXPECT_EQ(counter.count(), 6);
    // Spans are byte offsets whose end is one past the last letter: LORD's runs from 6 to 12 with
    // its apostrophe inside, and the lone 7 gets no span.
    std::vector<WordSpan> spans = WordSpans("  the LORD's  (day). 7 \"yea\"");
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].begin, 2u);
    EXPECT_EQ(spans[0].end, 5u);
    EXPECT_EQ(spans[1].begin, 6u);
    EXPECT_EQ(spans[1].end, 12u);
    EXPECT_EQ(spans[2].begin, 15u);  // the bracket stays outside
    EXPECT_EQ(spans[2].end, 18u);
    EXPECT_EQ(spans[3].begin, 24u);
    EXPECT_EQ(spans[3].end, 27u);
}

TEST(StrongsMarks, LinesWrittenAndReadBack) {
    std::vector<Mark> marks = {{3, 3, {'H', 7225}},
                               {4, 4, {'H', 430}},
                               {5, 6, {'H', 853}},
                               {9, 9, {'H', 430}},
                               {5, 6, {'H', 1254}}};
    // Marks are grouped by number in the order the numbers first appear, so the late mark at 9
    // joins H430=4 ahead of H853. A mark over several words is written as a range, 5-6.
    std::string line = MarksLine(marks);
    EXPECT_EQ(line, "H7225=3 H430=4,9 H853=5-6 H1254=5-6");
    std::vector<Mark> back = ParseMarksLine(line);
    ASSERT_EQ(back.size(), marks.size());
    // Compared as a line and not mark by mark, because the line puts H430's 4 and 9 together while
    // `marks` has H853 between them.
    EXPECT_EQ(MarksLine(back), line);
    EXPECT_EQ(MarksLine({}), "");
}

TEST(StrongsMarks, DamagedLinesGiveWhatStandsWhole) {
    struct Case {
        const char* line;
        const char* kept;
    };
    // A bad item costs only itself, and good neighbours stay. Within an item, reading stops at the
    // first bad position: 3,,5 keeps 3 and loses 5, while a range that runs backwards (3-1) or has
    // no end (2-) gives nothing.
    const Case cases[] = {
        {"H7225=3 junk G26=4", "H7225=3 G26=4"},
        {"H7225=3-1 G26=x", ""},
        {"=3 H=4 X1=2", ""},
        {"H7225=3,,5", "H7225=3"},
        {"H7225=99999", ""},
        {"H7225=2-", ""},
        {"  H7225=2   G1=1 ", "H7225=2 G1=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(MarksLine(ParseMarksLine(c.line)), c.kept);
    }
}

}  // namespace
}  // namespace zd::strongs
