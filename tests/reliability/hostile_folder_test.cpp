// Folders that hold what a careful user or an attacker may leave there: a FIFO for a book text,
// an exclusion file that cannot be read, settings that name a work file, a book far too large,
// control bytes in the book list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// Drive C: with the data folder C:\BIBLE\ (two books) and a work folder.
class HostileFolder : public testkit::DriveCTest {
  protected:
    void SetUp() override {
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
        WriteFile(Data("EXO.TXT"), testkit::Verse(1, 1, "Now these are the names"));
    }
    RunResult Program(const std::string& name, const std::vector<std::string>& args,
                      const std::string& cwd = "work") const {
        testkit::RunOptions options;
        options.timeout_seconds = 20;
        return DriveCTest::Program(name, args, options, cwd);
    }
};

// A FIFO with no writer held zdbuild and zdtally in open() for ever.
TEST_F(HostileFolder, BookTextThatIsAFifoIsRefusedWithoutWaiting) {
    fs::remove(Data("EXO.TXT"));
    ASSERT_EQ(::mkfifo(Data("EXO.TXT").c_str(), 0644), 0);
    for (const auto& [program, args] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"zdbuild", {"1", "2"}}, {"zdtally", {"god", "1", "2"}}}) {
        RunResult run = Program(program, args);
        EXPECT_EQ(run.exit_code, 1) << program << run.out << run.err;
        EXPECT_TRUE(Shows(run, "C:\\BIBLE\\EXO.TXT - not a regular file")) << program << run.out;
    }
    EXPECT_FALSE(testkit::Exists(Data("ZANDORE.KJV")));
    // A link to a regular book text is still followed.
    fs::remove(Data("EXO.TXT"));
    WriteFile(dir_ / "exodus.txt", testkit::Verse(1, 1, "Now these are the names"));
    fs::create_symlink(dir_ / "exodus.txt", Data("EXO.TXT"));
    RunResult linked = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(linked.exit_code, 0) << linked.out << linked.err;
}

// An exclusion file that exists but cannot be read let its words into the master for good;
// now it is the run-time error report naming it. A missing one is still an empty list.
TEST_F(HostileFolder, ExclusionFileThatCannotBeReadIsTheRunTimeErrorReport) {
    struct Case {
        const char* what;
        int exit_code;
    };
    for (Case c : {Case{"folder", 5}, Case{"failing read", 30}}) {
        fs::remove_all(Data("CONWORD.XCL"));
        if (std::string(c.what) == "folder") {
            testkit::MakeDir(Data("CONWORD.XCL"));
        } else {
            fs::create_symlink("/proc/self/mem", Data("CONWORD.XCL"));
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "Runtime error %03d at C:\\BIBLE\\CONWORD.XCL.\n",
                      c.exit_code);
        RunResult build = Program("zdbuild", {"1", "2"});
        EXPECT_EQ(build.exit_code, c.exit_code) << c.what << build.out << build.err;
        EXPECT_EQ(build.err, expected) << c.what;
        EXPECT_FALSE(testkit::Exists(Data("ZANDORE.KJV"))) << c.what;
    }
    fs::remove_all(Data("CONWORD.XCL"));
    RunResult missing = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(missing.exit_code, 0) << missing.out << missing.err;
}

// A master or a book text under the name of a work file in the working folder was emptied or
// replaced by every run; it is refused at start and stays as it was.
TEST_F(HostileFolder, MasterOrBookTextNamedLikeAWorkFileIsRefusedAtStart) {
    struct Case {
        std::string def, books, file, message;
    };
    const std::vector<Case> cases = {
        {"CONCORDANCE=ZANDORE.NEW\r\n", "", "ZanDore.new",
         "The concordance C:\\BIBLE\\ZANDORE.NEW has the name of the work file ZanDore.new."},
        {"CONCORDANCE=BADWORD\r\n", "", "BADWORD",
         "The concordance C:\\BIBLE\\BADWORD has the name of the work file BadWord."},
        {"CONCORDANCE=bookdone\r\n", "", "BookDone",
         "The concordance C:\\BIBLE\\BOOKDONE has the name of the work file BookDone."},
        {"CONCORDANCE=QSORT.TXT\r\n", "", "QSort.txt",
         "The concordance C:\\BIBLE\\QSORT.TXT has the name of the work file QSort.txt."},
        {"", "GEN.TXT,Ge\r\nTEMPCORD.TXT,Ex\r\n", "TempCord.txt",
         "The book text C:\\BIBLE\\TEMPCORD.TXT has the name of the work file TempCord.txt."},
    };
    // The data folder is the working folder: the default DIR=C:\BIBLE\ names it.
    for (const Case& c : cases) {
        EmptyData();
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
        if (!c.def.empty()) WriteFile(Data("ZANDORE.DEF"), c.def);
        if (!c.books.empty()) WriteFile(Data("ConBooks.txt"), c.books);
        const std::string precious = testkit::Verse(1, 1, "precious words kept here");
        WriteFile(Data(c.file), precious);
        RunResult build = Program("zdbuild", {"1", "2"}, "c/BIBLE");
        EXPECT_EQ(build.exit_code, 1) << c.message << build.out << build.err;
        EXPECT_TRUE(Shows(build, c.message)) << build.out;
        EXPECT_EQ(ReadFile(Data(c.file)), precious) << c.message;
    }
}

// The run sort refuses a book of more than 81,120 records; the scan now stops there too, not
// after writing all the records of a book of any size to TempCord.txt.
TEST_F(HostileFolder, BookTooLargeStopsAsSoonAsTheRecordsPassTheLimit) {
    std::string text = testkit::Verse(1, 1);
    for (int n = 0; n < 200000; ++n) text += "god ";
    WriteFile(Data("GEN.TXT"), text);
    RunResult build = Program("zdbuild", {"1", "1"});
    EXPECT_EQ(build.exit_code, 1) << build.out << build.err;
    EXPECT_TRUE(Shows(build, "Book too large: more than 81120 words, 26 runs of 3120."))
        << build.out;
    EXPECT_LE(ReadFile(dir_ / "work/TempCord.txt").size(), 81120u * 19);
    EXPECT_FALSE(testkit::Exists(Data("ZANDORE.KJV")));
}

// An abbreviation with an ESC from ConBooks.txt reached the terminal as a command.
TEST_F(HostileFolder, ZdfindShowsControlBytesOfAbbreviationsAsQuestionMarks) {
    WriteFile(Data("ConBooks.txt"), "GEN.TXT,\x1b[2J\r\nEXO.TXT,Ex\r\n");
    ASSERT_EQ(Program("zdbuild", {"1", "2"}).exit_code, 0);
    RunResult find = Program("zdfind", {"god"}, "c/BIBLE");
    EXPECT_EQ(find.exit_code, 0) << find.err;
    EXPECT_NE(find.out.find("?[2J 1:1"), std::string::npos) << find.out;
    EXPECT_EQ(find.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace zd::reliability

namespace zd::reliability {
namespace {

// A master the layout forbids was merged and passed on: one entry marker set to 0 cut the
// concordance there, and most one-byte damages ended with exit 0 and a master still damaged.
class DamagedMaster : public HostileFolder {
  protected:
    void SetUp() override {
        HostileFolder::SetUp();
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created the heaven") +
                                       testkit::Verse(1, 2, "and the earth was without form"));
        ASSERT_EQ(Program("zdbuild", {"1", "2"}).exit_code, 0);
        good_ = ReadFile(Data("ZANDORE.KJV"));
    }
    // zdfind's checking reader over the whole master: 0 when it is sound.
    int DumpExitCode() const { return Program("zdfind", {"--dump"}, "c/BIBLE").exit_code; }
    std::string good_;
};

TEST_F(DamagedMaster, AZeroForAnEntryMarkerIsRefusedWithTheFileAndOffset) {
    std::size_t marker = good_.find('\xff', good_.size() / 2);
    ASSERT_NE(marker, std::string::npos);
    std::string damaged = good_;
    damaged[marker] = '\0';
    testkit::WriteMaster(Data("ZANDORE.KJV"), damaged);
    RunResult build = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(build.exit_code, 1) << build.out << build.err;
    EXPECT_TRUE(
        Shows(build, "C:\\BIBLE\\ZANDORE.KJV is damaged at offset " + std::to_string(marker) + ":"))
        << build.out;
    EXPECT_TRUE(Shows(build, "byte 0 ends the data here, but the file goes on.")) << build.out;
    EXPECT_TRUE(Shows(build, "Nothing was merged; the concordance is unchanged."));
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), damaged);
    EXPECT_FALSE(testkit::Exists(dir_ / "work/ZanDore.new"));
}

TEST_F(DamagedMaster, AConvertedFileEndingInItsZeroIsMergedInto) {
    // "god" in 1:1 of book 1 in version 2 (letters, book + 188, chapter, verse; 0 ends).
    WriteFile(dir_ / "old.kj2", std::string("god") + char(189) + char(1) + char(1) + '\0');
    ASSERT_EQ(Program("zdconv", {dir_ / "old.kj2", "C:\\BIBLE\\ZANDORE.KJV"}).exit_code, 0);
    ASSERT_EQ(ReadFile(Data("ZANDORE.KJV")).back(), '\0');
    RunResult build = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(build.exit_code, 0) << build.out << build.err;
    EXPECT_EQ(DumpExitCode(), 0);
}

// Every one of 60 one-byte damages: refused with the master unchanged, or merged into a master
// that the checking reader finds sound.
TEST_F(DamagedMaster, EveryOneByteDamageIsRefusedOrEndsInASoundMaster) {
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int refused = 0;
    for (int n = 0; n < 60; ++n) {
        std::string damaged = good_;
        std::size_t at = next() % damaged.size();
        const char values[] = {'\0', '\xfe', '\xff', 'a', '\x01'};
        damaged[at] = values[next() % 5];
        if (damaged == good_) continue;
        testkit::WriteMaster(Data("ZANDORE.KJV"), damaged);
        RunResult build = Program("zdbuild", {"1", "2"});
        if (build.exit_code == 0) {
            EXPECT_EQ(DumpExitCode(), 0) << "byte " << at << " merged into a damaged master";
        } else {
            ++refused;
            EXPECT_EQ(build.exit_code, 1) << build.out << build.err;
            EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), damaged) << "byte " << at;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zd::reliability
