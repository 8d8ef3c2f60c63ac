// Real faults, no injection: files that cannot be read, full disks, file-size and descriptor
// limits, a read-only data folder, folders where files are expected, files that vanish between
// runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book_text.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// A folder with drive C: holding C:\BIBLE\ (the default data folder) and a work folder.
class RealFault : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::MakeDir(dir_ / "work");
        testkit::MakeDir(dir_ / "c/BIBLE");
    }
    std::string Data(const std::string& name) const { return dir_ / ("c/BIBLE/" + name); }
    RunResult Program(const std::string& name, const std::vector<std::string>& args,
                      testkit::RunOptions options = {}) const {
        options.env["ZANDORE_DRIVE_C"] = dir_ / "c";
        options.timeout_seconds = 60;
        return testkit::Run(testkit::ProgramPath(name), args, dir_ / "work", options);
    }
    testkit::TempDir dir_;
};

// /proc/self/mem opens but fails every read at offset 0 (EIO, DOS 30): a book text on a disk
// with a bad sector. The scan must not count the book as done with its words missing.
TEST_F(RealFault, BookTextThatFailsToReadIsTheRunTimeErrorReportNotASilentlyShortBook) {
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning"));
    fs::create_symlink("/proc/self/mem", Data("EXO.TXT"));
    RunResult build = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(build.exit_code, 30) << build.out << build.err;
    EXPECT_EQ(build.err, "Runtime error 030 at C:\\BIBLE\\EXO.TXT.\n");
    EXPECT_FALSE(testkit::Exists(Data("ZANDORE.KJV")));  // book 2 comes first: nothing merged

    RunResult tally = Program("zdtally", {"beginning", "1", "2"});
    EXPECT_EQ(tally.exit_code, 30) << tally.out << tally.err;
    EXPECT_EQ(tally.err, "Runtime error 030 at C:\\BIBLE\\EXO.TXT.\n");
    for (int r = 17; r <= 25; ++r) EXPECT_EQ(tally.Row(r), "") << "no result line, row " << r;
}

}  // namespace
}  // namespace zd::reliability
