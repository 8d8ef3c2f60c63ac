#include "counter/counter.h"

#include <gtest/gtest.h>

#include <string>

#include "book_text.h"
#include "platform/console.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "status_row.h"
#include "testkit.h"

namespace zd::counter {

namespace console = platform::console;
using platform::EndOn;
using scanner::AfterSkip;
using scanner::kBlockSize;
using scanner::ScanBook;

namespace {

using testkit::VerseLine;
using testtally::StatusRow;

TEST(SearchWord, IsCutTo16AndLowered) {
    EXPECT_EQ(MakeSearchWord("LORD"), "lord");
    EXPECT_EQ(MakeSearchWord("Lord"), "lord");
    EXPECT_EQ(MakeSearchWord("abcdefghijklmnopqrstu"), "abcdefghijklmnop");
    EXPECT_EQ(MakeSearchWord("O'Clock1"), "o'clock1");  // other bytes stay
    EXPECT_EQ(MakeSearchWord("\xc4X"), "\xc4x");
    EXPECT_EQ(MakeSearchWord(""), "");
}

struct RangeCase {
    const char* first;  // nullptr: argument missing
    const char* last;
    int want_first, want_last;
};

TEST(BookRange, DefaultsAndCuts) {
    const RangeCase cases[] = {
        {nullptr, nullptr, 1, 66},
        {"5", nullptr, 5, 66},
        {"5", "2", 5, 2},
        {"1", "1", 1, 1},
        {"1", "999", 1, 66},
        {"1", "1000", 1, 66},
        {"x", "y", 1, 66},
        {"", "", 1, 66},
        {"1", "6x", 1, 66},
        {"0", "3", 1, 3},
        {"-5", "3", 1, 3},
        {"2", "0", 2, 0},
        {"2", "-1", 2, -1},
        {"$2", "$3", 2, 3},
        {"0002", "3", 1, 3},
        {" 2", " 3", 2, 3},
        {"70", nullptr, 70, 66},
        {"+3", "+4", 3, 4},
        {"123456789012345678901234567890", "1", 123, 1},
    };
    for (const RangeCase& c : cases) {
        auto arg = [](const char* text) {
            return text ? std::optional<std::string_view>(text) : std::nullopt;
        };
        BookRange range = ReadBookRange(arg(c.first), arg(c.last), 66);
        EXPECT_EQ(range.first, c.want_first)
            << (c.first ? c.first : "-") << " " << (c.last ? c.last : "-");
        EXPECT_EQ(range.last, c.want_last)
            << (c.first ? c.first : "-") << " " << (c.last ? c.last : "-");
    }
    // With 150 books, 999 is lowered to the count and 1000 reads as 100.
    EXPECT_EQ(ReadBookRange("1", "999", 150).last, 150);
    EXPECT_EQ(ReadBookRange("1", "1000", 150).last, 100);
}

// Scans one book text with CountWord in this process.
class CountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        verse_ = {};
        console::ClearScreen();
        console::Window(1, 2, console::kColumns, 5);
    }
    std::int64_t Count(const std::string& text, const std::string& word,
                       AfterSkip after = AfterSkip::kParseMarker) {
        testkit::WriteFile(dir_ / "BOOK.TXT", text);
        CountWord step(MakeSearchWord(word), after);
        EndOn(ScanBook(1, dir_ / "BOOK.TXT", step, verse_));
        return step.MatchCount();
    }
    testkit::TempDir dir_;
    scanner::VerseState verse_;
};

struct MatchCase {
    const char* name;
    std::string text;
    const char* word;
    int want;
};

const MatchCase kMatchCases[] = {
    {"UpperCaseText", VerseLine(1, 1, "the LORD said"), "lord", 1},
    {"UpperCaseSearch", VerseLine(1, 1, "the lord said"), "LORD", 1},
    {"MixedCase", VerseLine(1, 1, "O Lord, my God"), "lOrD", 1},
    {"TwiceInAVerseCountsOnce", VerseLine(1, 1, "lord, lord, open to us"), "lord", 1},
    {"OncePerVerse",
     VerseLine(1, 1, "lord") + VerseLine(1, 2, "no") + VerseLine(1, 3, "my lord lord"), "lord", 2},
    {"PossessiveMatches", VerseLine(1, 1, "David's harp"), "david", 1},
    {"UpperPossessiveMatches", VerseLine(1, 1, "DAVID'S harp"), "david", 1},
    {"PluralPossessiveMatches", VerseLine(1, 1, "the fathers' sins"), "fathers", 1},
    {"ApostropheThenComma", VerseLine(1, 1, "the fathers', sins"), "fathers", 1},
    {"OClockMatchesO", VerseLine(1, 1, "about the ninth o'clock"), "o", 1},
    {"SearchWithApostropheNeverMatches", VerseLine(1, 1, "about the ninth o'clock"), "o'clock", 0},
    {"SearchWithDigitsNeverMatches", VerseLine(1, 1, "lord1 lord 1"), "lord1", 0},
    {"DigitInsideTextWordIsPassedOver", VerseLine(1, 1, "lo1rd"), "lord", 1},
    {"SeventeenLetterWordMatchesItsFirst16", VerseLine(1, 1, "abcdefghijklmnopq"),
     "abcdefghijklmnop", 1},
    {"SeventeenLetterSearchIsCutTo16", VerseLine(1, 1, "abcdefghijklmnopxyz"), "abcdefghijklmnopq",
     1},
    {"FifteenLettersDoNotMatch16", VerseLine(1, 1, "abcdefghijklmnop"), "abcdefghijklmno", 0},
    {"LongerWordDoesNotMatch", VerseLine(1, 1, "lords and lordship"), "lord", 0},
    {"PrefixDoesNotMatch", VerseLine(1, 1, "lo"), "lord", 0},
    {"BracketsArePassedOver", VerseLine(1, 1, "(Selah) [selah]"), "selah", 1},
    {"TerminatorSplits", VerseLine(1, 1, "lo-rd"), "lord", 0},
    {"CtrlZIsABlank", VerseLine(1, 1, "x\x1alord"), "lord", 1},
    {"WordBeforeFirstMarkerCounts", "lord " + VerseLine(1, 1, "lord"), "lord", 2},
    {"NoMarkerAtAll", "lord and lord", "lord", 1},
    {"WordAtTheVeryEnd", VerseLine(1, 1, "x") + "lord", "lord", 1},
    {"EmptyText", "", "lord", 0},
    {"MarkerRightBehindTheMatch", "\x1f@@@@1:1 lord" + VerseLine(1, 2, "lord"), "lord", 2},
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchTable : public CountTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchTable, CountsVerses) {
    EXPECT_EQ(Count(GetParam().text, GetParam().word), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Words, MatchTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The four bytes behind a marker are not part of the verse. Stepping over the marker byte after
// a skip would read them (and the chapter and verse) as a word, count "LORD" there and leave the
// status window on the verse before.
TEST_F(CountTest, SkipResumesOnTheMarkerSoItIsParsed) {
    std::string text = VerseLine(1, 1, "the lord") + VerseLine(1, 2, "nothing here", "LORD") +
                       VerseLine(1, 3, "the end", "LORD");
    EXPECT_EQ(Count(text, "lord", AfterSkip::kParseMarker), 1);
    EXPECT_EQ(verse_.text, "1:3");
    EXPECT_EQ(console::Row(3).substr(0, 23), StatusRow("1:3", 1) + " ");

    verse_ = {};
    console::ClearScreen();
    console::Window(1, 2, console::kColumns, 5);
    // The older way: "LORD1:2" is read as the word lord, a false match, and so is "LORD1:3"; no
    // marker after the first is ever read, so the status window stays on 1:1.
    EXPECT_EQ(Count(text, "lord", AfterSkip::kPassMarker), 3);
    EXPECT_EQ(verse_.text, "1:1");
    EXPECT_EQ(console::Row(3).substr(0, 23), StatusRow("1:1", 3) + " ");
}

// The skip and the marker it stops on must work across the 32,000-byte block boundary.
TEST_F(CountTest, SkipAcrossTheBlockBoundary) {
    for (int marker_at = kBlockSize - 3; marker_at <= kBlockSize + 3; ++marker_at) {
        // A match in verse 1:1, filler up to the marker of 1:2 at byte `marker_at` (1-based).
        std::string text = VerseLine(1, 1, "lord");
        text += std::string(static_cast<std::size_t>(marker_at - 1) - text.size(), 'x');
        text += VerseLine(2, 7, "lord");
        ASSERT_EQ(text[static_cast<std::size_t>(marker_at - 1)], '\x1f');
        verse_ = {};
        EXPECT_EQ(Count(text, "lord"), 2) << marker_at;
        EXPECT_EQ(verse_.text, "2:7") << marker_at;
        EXPECT_EQ(verse_.ref, (scanner::VerseRef{1, 2, 7})) << marker_at;
    }
}

TEST_F(CountTest, SkipToTheEndOfTheText) {
    // A match in the last verse skips to the end; text of exactly one block and of one more byte.
    for (std::size_t size :
         {std::size_t{kBlockSize}, std::size_t{kBlockSize + 1}, std::size_t{100}}) {
        std::string text = VerseLine(1, 1, "lord ");
        text += std::string(size - text.size(), 'y');
        EXPECT_EQ(Count(text, "lord"), 1) << size;
    }
}

// A text of many verses made of pieces that meet every word rule the pass-over of verses must
// respect: markers right behind a letter, apostrophes, "'s" inside a word, digits and brackets
// inside words, a marker text with too many digits, case; longer than one block.
std::string MixedText() {
    const char* plain[] = {"lord ",
                           "LORD ",
                           "lords ",
                           "the ",
                           "ab ",
                           "abcd, ",
                           "rd. ",
                           "o ",
                           "lord",
                           "xx\x1fXX  1:2 ",
                           "zz\x1fQQ  2:3 xx ",
                           "-lo ",
                           "\r\n"};
    const char* odd[] = {"Lord's ", "lo'srd ", "l1ord ",
                         "lo(rd ",  "lord'x ", "'lord ",
                         "a'b ",    "x\x7f ",  "\x1fXX  12345:1 lord ",
                         "lo-rd "};
    std::string text;
    std::uint32_t state = 7;
    auto next = [&state](std::size_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int verse = 1; text.size() < 3 * static_cast<std::size_t>(kBlockSize); ++verse) {
        std::string body;
        for (int i = 0; i < 12; ++i) {
            // One verse in four takes odd pieces too; the others are plain, as most verses are.
            bool take_odd = verse % 4 == 0 && next(3) == 0;
            body += take_odd ? odd[next(std::size(odd))] : plain[next(std::size(plain))];
        }
        text += VerseLine(1 + verse / 100, 1 + verse % 100, body);
    }
    return text;
}

// CountWord with the pass-over turned off: every word of every verse is handed to it.
class FullScanCount : public CountWord {
  public:
    using CountWord::CountWord;
    std::string_view OnlyWord() const override { return {}; }
};

TEST_F(CountTest, PassingOverVersesCountsAndShowsAsTheFullScan) {
    testkit::WriteFile(dir_ / "BOOK.TXT", MixedText());
    auto status_window = [] {
        std::string rows;
        for (int row = 2; row <= 5; ++row) rows += console::Row(row) + "\n";
        return rows;
    };
    for (const char* word : {"lord", "lords", "lo", "rd", "lordx", "ab", "abcd", "a", "o", "the",
                             "x", "lo'srd", "lordqa", "zz", "xx", "qq", "xxxx"}) {
        SetUp();
        CountWord fast(MakeSearchWord(word));
        EndOn(ScanBook(1, dir_ / "BOOK.TXT", fast, verse_));
        std::string fast_screen = status_window();
        SetUp();
        FullScanCount full(MakeSearchWord(word));
        EndOn(ScanBook(1, dir_ / "BOOK.TXT", full, verse_));
        EXPECT_EQ(fast.MatchCount(), full.MatchCount()) << word;
        EXPECT_EQ(fast_screen, status_window()) << word;
    }
}

// Every byte value inside a word that holds the search word's letters around it, and behind the
// word: a byte the pass-over took for plain where the word rules pass it over would hide a match.
TEST_F(CountTest, PassingOverAgreesWithTheFullScanForEveryByteInAWord) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::string text = VerseLine(1, 1, std::string("x lo") + byte + "rd y") +
                                 VerseLine(1, 2, std::string("lord") + byte + " z") +
                                 VerseLine(1, 3, "q");
        testkit::WriteFile(dir_ / "BOOK.TXT", text);
        for (const char* word : {"lord", "lo", "rd"}) {
            SetUp();
            CountWord fast(MakeSearchWord(word));
            EndOn(ScanBook(1, dir_ / "BOOK.TXT", fast, verse_));
            SetUp();
            FullScanCount full(MakeSearchWord(word));
            EndOn(ScanBook(1, dir_ / "BOOK.TXT", full, verse_));
            EXPECT_EQ(fast.MatchCount(), full.MatchCount()) << word << " around byte " << b;
        }
    }
}

TEST_F(CountTest, CountRunsOnAcrossBooks) {
    testkit::WriteFile(dir_ / "A.TXT", VerseLine(1, 1, "lord") + VerseLine(1, 2, "lord"));
    testkit::WriteFile(dir_ / "B.TXT", VerseLine(1, 1, "lord"));
    CountWord step("lord");
    EndOn(ScanBook(1, dir_ / "A.TXT", step, verse_));
    EndOn(ScanBook(2, dir_ / "B.TXT", step, verse_));
    EXPECT_EQ(step.MatchCount(), 3);
}

}  // namespace
}  // namespace zd::counter
