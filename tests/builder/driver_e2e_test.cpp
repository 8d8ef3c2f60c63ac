// zdbuild end to end: the real program in a temporary directory, drive C: mapped to a folder that
// holds C:\BIBLE\ (the default data directory), the screen read back through ZANDORE_SCREEN.
//
// Rows 6 to 25 belong to the merge and the verification, which clear them for every book; the
// cases that get that far check rows 1 to 5, the others the whole screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "book_text.h"
#include "builder/driver.h"
#include "builder_fixture.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::builder {
namespace {

using testkit::RunResult;
using testkit::Verse;

const std::string kBanner(kBuilderBanner);
const std::string kUsage1(kBuilderUsage1);
const std::string kUsage2(kBuilderUsage2);

using testing_builder::Record;

class ZdbuildTest : public testkit::DriveCTest {
  protected:
    void Book(const std::string& name, const std::string& bytes) {
        testkit::WriteFile(Data(name), bytes);
    }
    std::string Work(const std::string& name) { return testkit::ReadFile(dir_ / ("work/" + name)); }
    bool WorkExists(const std::string& name) { return testkit::Exists(dir_ / ("work/" + name)); }
    RunResult Build(const std::vector<std::string>& args) {
        testkit::RunOptions options;
        options.timeout_seconds = 60;
        return Program("zdbuild", args, options);
    }
    // The three books of a small good build, with what book 1 leaves in "TempCord.txt".
    void ThreeBooks() {
        Book("GEN.TXT", Verse(1, 1, "In the beginning God ") + Verse(1, 2, "And the earth\r\n"));
        Book("EXO.TXT", Verse(1, 1, "Now these are the names"));
        Book("LEV.TXT", Verse(1, 1, "And the LORD called"));
    }
    static std::string GenesisRecords() {
        std::string out;
        for (const char* w : {"in", "the", "beginning", "god"}) out += Record(w, 1, 1, 1);
        for (const char* w : {"and", "the", "earth"}) out += Record(w, 1, 1, 2);
        return out;
    }
    // Every row that is not listed must be blank.
    static void ExpectScreen(const RunResult& run, const std::map<int, std::string>& rows,
                             int last_row = 25) {
        ASSERT_EQ(run.screen.size(), 25u) << run.out << run.err;
        for (int r = 1; r <= last_row; ++r) {
            auto it = rows.find(r);
            EXPECT_EQ(run.Row(r), it == rows.end() ? "" : it->second) << "row " << r;
        }
    }
};

class GoodRanges : public ZdbuildTest,
                   public ::testing::WithParamInterface<std::vector<std::string>> {};

// Either order, numbers cut to three characters, blanks before them, a hexadecimal one.
TEST_P(GoodRanges, BuildTheBooksLastFirst) {
    ThreeBooks();
    RunResult run = Build(GetParam());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(Work("BookDone"), "LEV.TXT\r\nEXO.TXT\r\nGEN.TXT\r\n");
    EXPECT_EQ(Work("TempCord.txt"), GenesisRecords());  // the last book scanned
    EXPECT_EQ(Work("BadWord"), "");
    EXPECT_FALSE(WorkExists("Garbage"));
    ExpectScreen(run, {{1, "GEN.TXT"}, {3, "1:2"}}, 5);
    EXPECT_EQ(run.err, "");
}

// Cases are named by their place in the list: some arguments are 100,000 characters long.
std::string CaseNumber(const ::testing::TestParamInfo<std::vector<std::string>>& info) {
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Zdbuild, GoodRanges,
                         ::testing::Values(std::vector<std::string>{"1", "3"},
                                           std::vector<std::string>{"3", "1"},
                                           std::vector<std::string>{"0012", "$3"},
                                           std::vector<std::string>{"  1", "+3", "extra"}),
                         CaseNumber);

// An empty book scans to nothing; it is logged before the verification, which then finds the
// master that the book before it left, or, alone in the run, no master at all.
TEST_F(ZdbuildTest, EmptyBook) {
    Book("JOS.TXT", Verse(1, 1, "Moses"));
    Book("DEU.TXT", "");
    RunResult run = Build({"6", "5"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(Work("BookDone"), "JOS.TXT\r\nDEU.TXT\r\n");
    EXPECT_EQ(Work("TempCord.txt"), "");
    ExpectScreen(run, {{1, "DEU.TXT"}, {3, "1:1"}}, 5);

    // Without a master, the empty book makes an empty one, which the verification reads.
    std::filesystem::remove(Data("ZANDORE.KJV"));
    run = Build({"5", "5"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(Work("BookDone"), "DEU.TXT\r\n");
    EXPECT_EQ(testkit::ReadFile(Data("ZANDORE.KJV")), "");
}

class BadRanges : public ZdbuildTest,
                  public ::testing::WithParamInterface<std::vector<std::string>> {};

// The usage text, an empty "BookDone", and neither the exclusion file (too long to load, so a
// read would stop with its own message) nor any book touched.
TEST_P(BadRanges, ShowTheUsageText) {
    ThreeBooks();
    std::string exclusions;
    for (int i = 0; i < 101; ++i) exclusions.append("w").append(std::to_string(i)).append("\r\n");
    Book("CONWORD.XCL", exclusions);
    testkit::WriteFile(dir_ / "work/BookDone", "OLD.TXT\r\n");

    RunResult run = Build(GetParam());
    EXPECT_EQ(run.exit_code, 1);
    ExpectScreen(run, {{15, kBanner}, {16, kUsage1}, {17, kUsage2}});
    EXPECT_TRUE(WorkExists("BookDone"));
    EXPECT_EQ(Work("BookDone"), "");
    EXPECT_FALSE(WorkExists("TempCord.txt"));
    EXPECT_FALSE(WorkExists("BadWord"));
}

INSTANTIATE_TEST_SUITE_P(
    Zdbuild, BadRanges,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"1"},
                      std::vector<std::string>{"0", "5"}, std::vector<std::string>{"1", "67"},
                      std::vector<std::string>{"abc", "3"}, std::vector<std::string>{"-1", "2"},
                      std::vector<std::string>{"1", "3 "}, std::vector<std::string>{"", "1"},
                      std::vector<std::string>{std::string(100000, '1'), "1"},
                      std::vector<std::string>{"1", std::string(1, '1').append(100000, 'x')}),
    CaseNumber);

// Book 2 of 1 to 3 is missing: book 3 is done, the stop comes in book 2.
TEST_F(ZdbuildTest, MissingBookTextStopsInThatBook) {
    ThreeBooks();
    std::filesystem::remove(Data("EXO.TXT"));
    RunResult run = Build({"1", "3"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(Work("BookDone"), "LEV.TXT\r\n");
    EXPECT_EQ(Work("TempCord.txt"), "");
    // The status window is not cleared between books: LEV.TXT's last verse still shows.
    ExpectScreen(run, {{1, "EXO.TXT"}, {2, "C:\\BIBLE\\EXO.TXT - file not found"}, {3, "1:1"}}, 5);
}

// Nothing merged yet, so the whole screen is known; an empty book list line names the folder.
TEST_F(ZdbuildTest, MissingFirstBookAndFolderAsBook) {
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    ExpectScreen(run, {{1, "GEN.TXT"}, {2, "C:\\BIBLE\\GEN.TXT - file not found"}, {15, kBanner}});
    EXPECT_EQ(Work("BookDone"), "");

    Book("ConBooks.txt", "\r\nGEN.TXT\r\n");
    run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    ExpectScreen(run, {{2, "C:\\BIBLE\\ - file not found"}, {15, kBanner}});
}

// A data folder of 251 characters and a book name make more than 255: the path is cut there.
TEST_F(ZdbuildTest, LongBookPathIsCutTo255Characters) {
    const std::string dir = "C:\\" + std::string(248, 'X');
    testkit::WriteFile(dir_ / "work/ZANDORE.DEF", "DIR=" + dir + "\r\n");
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    const std::string shown = (dir + "GEN.TXT").substr(0, 255) + " - file not found";
    ASSERT_EQ(shown.size(), 272u);
    // Four rows of the status window, and the line end scrolls the first one away.
    ExpectScreen(run, {{1, "GEN.TXT"},
                       {2, shown.substr(80, 80)},
                       {3, shown.substr(160, 80)},
                       {4, shown.substr(240)},
                       {15, kBanner}});
}

TEST_F(ZdbuildTest, BadByteLogsGarbageAndStops) {
    Book("GEN.TXT", Verse(1, 1, "12 a 'tis b ") + Verse(1, 2, "c \x01 d"));
    testkit::WriteFile(dir_ / "work/Garbage", "C:\\BIBLE\\OLD.TXT 9:9\r\n");
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(Work("Garbage"), "C:\\BIBLE\\OLD.TXT 9:9\r\nC:\\BIBLE\\GEN.TXT 1:2\r\n");
    EXPECT_EQ(Work("TempCord.txt"),
              Record("a", 1, 1, 1) + Record("b", 1, 1, 1) + Record("c", 1, 1, 2));
    EXPECT_EQ(Work("BadWord"), "\r\n'tis\r\n");
    EXPECT_EQ(Work("BookDone"), "");
    ExpectScreen(run, {{1, "GEN.TXT"}, {3, "1:2"}, {15, kBanner}});
}

TEST_F(ZdbuildTest, WordsBeforeTheFirstMarkerAreRefused) {
    Book("GEN.TXT", "Genesis " + Verse(1, 1, "In"));
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(Work("TempCord.txt"), "");
    ExpectScreen(run, {{1, "GEN.TXT"},
                       {2, "C:\\BIBLE\\GEN.TXT - word before the first verse marker"},
                       {15, kBanner}});
}

// The file-size limit of the shell makes every file hold at most 4,096 bytes: the records stop
// inside record 216 (4,096 = 215 x 19 + 11), in verse 22 of 10 words each. Its screen, the bytes
// of "TempCord.txt" and the "BadWord" lines are those of one write per record: verse 22's
// number stands, and its "BadWord" line, behind the failing word, never came.
TEST_F(ZdbuildTest, FullDiskStopsAtTheRecordThatDoesNotFit) {
    std::string text, records;
    for (int v = 1; v <= 40; ++v) {
        std::string verse;
        for (int w = 0; w < 10; ++w) {
            std::string word = {'w', static_cast<char>('a' + w), 'v',
                                static_cast<char>('a' + v % 26)};
            verse += word + " ";
            records += Record(word, 1, 1, v);
        }
        text += Verse(1, v, verse + "12 ");
    }
    Book("GEN.TXT", text);
    testkit::RunOptions options;
    options.env = Env();
    RunResult run = testkit::Run(
        "/bin/bash",
        {"-c", "ulimit -f 4 && exec \"$0\" \"$@\"", testkit::ProgramPath("zdbuild"), "1", "1"},
        dir_ / "work", options);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(Work("TempCord.txt"), records.substr(0, 4096));
    std::string bad_lines;
    for (int v = 1; v <= 21; ++v) bad_lines += "\r\n";
    EXPECT_EQ(Work("BadWord"), bad_lines);
    ExpectScreen(run, {{1, "GEN.TXT"}, {3, "1:22Write error 0 on TempCord.txt"}, {15, kBanner}});
}

TEST_F(ZdbuildTest, WorkFilesThatCannotBeWrittenAreRuntimeErrors) {
    Book("GEN.TXT", Verse(1, 1, "a"));
    testkit::MakeDir(dir_ / "work/TempCord.txt");
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_EQ(run.err, "Runtime error 005 at TempCord.txt.\n");

    std::filesystem::remove(dir_ / "work/BookDone");
    testkit::MakeDir(dir_ / "work/BookDone");
    run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_EQ(run.err, "Runtime error 005 at BookDone.\n");
    ExpectScreen(run, {});
}

// DIR= names the data folder by a host path, upper-cased like every value, found in any case.
TEST_F(ZdbuildTest, DataFolderFromTheDefaultsFile) {
    testkit::MakeDir(dir_ / "Texts");
    testkit::WriteFile(dir_ / "Texts/gen.txt", Verse(2, 7, "Dust"));
    testkit::WriteFile(dir_ / "work/ZANDORE.DEF", "dir=" + (dir_ / "Texts/") + "\r\n");
    RunResult run = Build({"1", "1"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(Work("TempCord.txt"), Record("dust", 1, 2, 7));
    EXPECT_EQ(Work("BookDone"), "GEN.TXT\r\n");
}

}  // namespace
}  // namespace zd::builder
