// zdtally run as a program in a temporary directory: the exact screen, the exit code and the
// files it leaves (none but "Garbage").
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book_text.h"
#include "counter/counter.h"
#include "drive_c.h"
#include "status_row.h"
#include "testkit.h"

namespace zd::counter {
namespace {

using testkit::ReadFile;
using testkit::RunResult;
using testkit::VerseLine;
using testkit::WriteFile;
using testtally::StatusRow;

// The data directory is C:\BIBLE\ (the default, no ZANDORE.DEF) on a mapped drive C:, its
// folder spelt in lower case.
class TallyTest : public testkit::DriveCTest {
  protected:
    TallyTest() : DriveCTest("bible") {}
    // The text is written as given, so a test that needs a verse marker has to put it in, through
    // VerseLine or by hand.
    void Book(const std::string& name, const std::string& text) { WriteFile(Data(name), text); }
    // Books B1.TXT to Bn.TXT in "ConBooks.txt", each with one verse holding lord.
    void Books(int n) {
        // Book k holds the single verse 1:k with one match, so the count in the result line equals
        // the number of books scanned. The names are written in lower case, while the screen is
        // expected to show them in upper case.
        std::string list;
        for (int k = 1; k <= n; ++k) {
            std::string name = "b";
            name += std::to_string(k);
            name += ".txt";
            list += name + "\r\n";
            Book(name, VerseLine(1, k, "the lord"));
        }
        Book("ConBooks.txt", list);
    }
    RunResult Tally(const std::vector<std::string>& args) { return Program("zdtally", args); }
    // Everything but the named rows must be blank.
    static void ExpectOtherRowsBlank(const RunResult& run, std::vector<int> rows) {
        // An ASSERT in a helper leaves only the helper, so the calling test runs on after a wrong
        // screen size. Rows are numbered from 1, as on the screen.
        ASSERT_EQ(run.screen.size(), 25u);
        for (int r = 1; r <= 25; ++r) {
            if (std::find(rows.begin(), rows.end(), r) == rows.end()) {
                EXPECT_EQ(run.Row(r), "") << r;
            }
        }
    }
    // `word` has to be given as the program prints it: in lower case and cut to sixteen letters.
    static std::string Result(const std::string& word, long long count) {
        return "Word " + word + " found " + std::to_string(count) + " times.";
    }
};

TEST_F(TallyTest, NoWordShowsTheUsageText) {
    // An empty first argument counts as no word, even when a book range follows it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {""}, {"", "1", "2"}}) {
        RunResult run = Tally(args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.Row(15), "");
        EXPECT_EQ(run.Row(16), kTallyBanner);
        EXPECT_EQ(run.Row(17), "This program will search the Bible for a word and give the count.");
        EXPECT_EQ(run.Row(18), "It is intended to be used with concordance building programs.");
        EXPECT_EQ(run.Row(19), "It requires the entry of the word after the program name.");
        EXPECT_EQ(run.Row(20), "An optional book range can be entered after the word.");
        EXPECT_EQ(run.Row(21), "Example: \"ZDTALLY word 1 1\"");
        EXPECT_EQ(run.Row(22), "This will search for the word \"word\" in the first book only.");
        EXPECT_EQ(run.Row(23), "\"ZDTALLY word 1 66\" will search 66 books.");
        EXPECT_EQ(run.Row(24), "\"ZDTALLY word\" will search all books by default.");
        ExpectOtherRowsBlank(run, {16, 17, 18, 19, 20, 21, 22, 23, 24});
    }
}

TEST_F(TallyTest, CountsAndShowsTheScreen) {
    // Verses are counted, not occurrences: 1:1 and 1:2 of Genesis and 3:16 of Exodus make 3,
    // though 1:2 has the word twice.
    Book("GEN.TXT", VerseLine(1, 1, "In the beginning God") + VerseLine(1, 2, "and God said, God") +
                        VerseLine(1, 3, "nothing"));
    Book("EXO.TXT", VerseLine(3, 16, "God so loved") + VerseLine(3, 17, "the end"));
    // The range is needed because only two book texts exist; without it the third book would be
    // missing and stop the run.
    RunResult run = Tally({"GOD", "1", "2"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Row(1), "EXO.TXT");
    // The status window's second row: the last verse read, the count at column 22.
    EXPECT_EQ(run.Row(3), StatusRow("3:17", 3));
    EXPECT_EQ(run.Row(16), kTallyBanner);
    EXPECT_EQ(run.Row(18), Result("god", 3));
    ExpectOtherRowsBlank(run, {1, 3, 16, 18});
    // Nothing is written to disk.
    EXPECT_FALSE(testkit::Exists(dir_ / "work/TempCord.txt"));
    EXPECT_FALSE(testkit::Exists(dir_ / "work/BadWord"));
    EXPECT_FALSE(testkit::Exists(dir_ / "work/Garbage"));
}

TEST_F(TallyTest, ShortVerseTextIsBlankedOverALongerOne) {
    // "2:3" written over "100:176" without blanking the rest would leave "2:3:176" on the row.
    Book("GEN.TXT", VerseLine(100, 176, "x") + VerseLine(2, 3, "x"));
    RunResult run = Tally({"x", "1", "1"});
    EXPECT_EQ(run.Row(3), StatusRow("2:3", 2));
}

// One command line and what it must show. The last book's name tells apart ranges that give the
// same count, such as 1 to 2 and 2 to 3.
struct RangeRun {
    std::vector<std::string> args;
    int count;              // books scanned, each holding lord once
    std::string last_book;  // row 1: the last book scanned
};

TEST_F(TallyTest, BookRangeDefaultsAndCuts) {
    Books(6);
    // With six books, a missing or unreadable bound takes its default, so "5" alone scans books 5
    // and 6. A first book of 0 or -3 becomes 1, but a last book of 0 stays below the first and
    // scans nothing. An empty range is no error: the exit code is still 0, the count is 0 and row
    // 1 stays blank. A number may also be written with a leading dollar sign.
    const RangeRun runs[] = {
        {{"lord"}, 6, "B6.TXT"},
        {{"Lord", "5"}, 2, "B6.TXT"},
        {{"lord", "5", "2"}, 0, ""},
        {{"lord", "1", "1"}, 1, "B1.TXT"},
        {{"lord", "1", "999"}, 6, "B6.TXT"},
        {{"lord", "1", "1000"}, 6, "B6.TXT"},
        {{"lord", "x", "y"}, 6, "B6.TXT"},
        {{"lord", "2", "4"}, 3, "B4.TXT"},
        {{"lord", "0", "2"}, 2, "B2.TXT"},
        {{"lord", "-3", "2"}, 2, "B2.TXT"},
        {{"lord", "7"}, 0, ""},
        {{"lord", "3", "0"}, 0, ""},
        {{"lord", "$2", "$3"}, 2, "B3.TXT"},
    };
    for (const RangeRun& r : runs) {
        // The arguments joined into one string, only to name the failing case in the messages.
        std::string args;
        for (const std::string& a : r.args) args += a + " ";
        RunResult run = Tally(r.args);
        EXPECT_EQ(run.exit_code, 0) << args;
        EXPECT_EQ(run.Row(1), r.last_book) << args;
        EXPECT_EQ(run.Row(18), Result("lord", r.count)) << args;
    }
}

// This needs more than a hundred books: with six, 999 and 1000 are both lowered to 6 and the
// difference cannot be seen.
TEST_F(TallyTest, ThousandIsCutToHundred) {
    // 120 books: 999 is lowered to 120, but 1000 reads as 100.
    Books(120);
    RunResult run = Tally({"lord", "1", "999"});
    EXPECT_EQ(run.Row(18), Result("lord", 120));
    run = Tally({"lord", "1", "1000"});
    EXPECT_EQ(run.Row(18), Result("lord", 100));
    EXPECT_EQ(run.Row(1), "B100.TXT");
}

TEST_F(TallyTest, LongArgumentsAreCut) {
    Book("GEN.TXT", VerseLine(1, 1, "Abcdefghijklmnopqrstuvwxyz"));
    // Arguments of thousands of characters must neither crash the program nor change how their
    // first characters are read.
    RunResult run = Tally({"ABCDEFGHIJKLMNOPQRS" + std::string(5000, 'x'),
                           "1" + std::string(5000, '1'), std::string(5000, '9')});
    EXPECT_EQ(run.exit_code, 0);
    // "111..." reads as 111, beyond the 66 built-in books: nothing is scanned.
    EXPECT_EQ(run.Row(18), Result("abcdefghijklmnop", 0));
    // The nineteen letters given are cut to sixteen, a to p. The verse's word of 26 letters still
    // counts, because its first sixteen are the same.
    run = Tally({"ABCDEFGHIJKLMNOPQRS", "1", "1"});
    EXPECT_EQ(run.Row(18), Result("abcdefghijklmnop", 1));
}

// Genesis is read and counted, then Exodus is missing. Its name is already on row 1 when the run
// stops, and the one match found so far gets no result line.
TEST_F(TallyTest, MissingBookTextStops) {
    Book("GEN.TXT", VerseLine(1, 1, "lord"));
    RunResult run = Tally({"lord", "1", "2"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(1), "EXO.TXT");
    EXPECT_EQ(run.Row(2), "C:\\BIBLE\\EXO.TXT - file not found");
    EXPECT_EQ(run.Row(16), kTallyBanner);
    EXPECT_EQ(run.Row(18), "");  // no result line
    // Row 3 is exempt without being checked, since the status of the book read before may still
    // stand there.
    ExpectOtherRowsBlank(run, {1, 2, 3, 16});
}

// On Linux a directory can be opened for reading and fails only at the read, so this is a
// different path from a missing file. The message must be the same.
TEST_F(TallyTest, DirectoryInsteadOfBookTextStops) {
    testkit::MakeDir(Data("GEN.TXT"));
    RunResult run = Tally({"lord", "1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(2), "C:\\BIBLE\\GEN.TXT - file not found");
}

// A verse is done at its first match, so the bytes after it are not looked at. The scan then goes
// on with the next verse, which gives the count of 2.
TEST_F(TallyTest, BadByteAfterAMatchInTheSameVerseIsNotReported) {
    Book("GEN.TXT", VerseLine(1, 1, "the lord \x01 x \xe9 y") + VerseLine(1, 2, "lord"));
    RunResult run = Tally({"lord", "1", "1"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Row(18), Result("lord", 2));
    EXPECT_FALSE(testkit::Exists(dir_ / "work/Garbage"));
}

TEST_F(TallyTest, BadByteBeforeAMatchIsReported) {
    // The bad byte comes before the word in 2:5, so that verse is not counted: the status row
    // stops at 2:5 with the 1 from verse 1:1.
    Book("GEN.TXT", VerseLine(1, 1, "lord") + VerseLine(2, 5, "the \x01 lord"));
    WriteFile(dir_ / "work/Garbage", "C:\\BIBLE\\OLD.TXT 1:1\r\n");  // kept: a line is appended
    RunResult run = Tally({"lord", "1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    // The old line must still be there, with one new line after it: the book's path, a blank,
    // chapter:verse and CR LF.
    EXPECT_EQ(ReadFile(dir_ / "work/Garbage"),
              "C:\\BIBLE\\OLD.TXT 1:1\r\nC:\\BIBLE\\GEN.TXT 2:5\r\n");
    EXPECT_EQ(run.Row(18), "");
    EXPECT_EQ(run.Row(3), StatusRow("2:5", 1));
}

// The counter passes over verses that cannot hold its word; a bad byte in such a verse must still
// be found. Verse 1:3 has two of them but leaves one line.
TEST_F(TallyTest, BadByteInAVerseWithoutAMatchIsReported) {
    Book("GEN.TXT", VerseLine(1, 1, "lord") + VerseLine(1, 2, "x") + VerseLine(1, 3, "\xe9t\xe9"));
    RunResult run = Tally({"lord", "1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFile(dir_ / "work/Garbage"), "C:\\BIBLE\\GEN.TXT 1:3\r\n");
}

TEST_F(TallyTest, CountDoesNotWrapAt32767) {
    std::string text;
    // Each verse is built by hand: the marker byte, four more bytes, the reference, a blank and
    // the text. A signed 16-bit counter would show 40000 as -25536.
    for (int i = 0; i < 40000; ++i) text += "\x1f@@@@1:1 a\r\n";
    Book("GEN.TXT", text);
    RunResult run = Tally({"A", "1", "1"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Row(18), Result("a", 40000));
    EXPECT_EQ(run.Row(3), StatusRow("1:1", 40000));
}

// The defaults file in the working directory moves the data directory, here to a plain Linux path.
// The book list there has one line, and the part before its comma is the file name. With no range
// given, exactly that one book is scanned.
TEST_F(TallyTest, SettingsComeFromTheDefaultsFile) {
    testkit::MakeDir(dir_ / "texts");
    WriteFile(dir_ / "texts/first.txt", VerseLine(1, 1, "amen"));
    WriteFile(dir_ / "texts/conbooks.txt", "first.txt,fi\r\n");
    WriteFile(dir_ / "work/ZANDORE.DEF", "dir=" + dir_.path() + "/texts/\r\n");
    RunResult run = Tally({"amen"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Row(1), "FIRST.TXT");
    EXPECT_EQ(run.Row(18), Result("amen", 1));
}

// An empty list is not the same as a missing one: the built-in books must not take its place, or
// the run would stop at the absent GEN.TXT with exit code 1.
TEST_F(TallyTest, EmptyBookListScansNothing) {
    Book("ConBooks.txt", "");
    RunResult run = Tally({"lord"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Row(18), Result("lord", 0));
    // Rows 1 and 3 must be blank too, as no book was started.
    ExpectOtherRowsBlank(run, {16, 18});
}

}  // namespace
}  // namespace zd::counter
