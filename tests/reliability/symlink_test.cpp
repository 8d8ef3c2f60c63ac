// A symbolic link at the name of a work file or a temporary, pointing at a file elsewhere: no
// program writes through it. At a fixed work file's name it stops the program with one line
// naming it; at a temporary's name it is removed and the file made anew, and the rename puts a
// regular file at the output's name, never the link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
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

const std::string kVictim = "a file outside, which no program may change\n";

struct LinkCase {
    std::string name;  // the test's name
    std::string program;
    std::vector<std::string> args;
    std::string cwd;     // under the test folder
    std::string link;    // the link's path under the test folder
    bool refused;        // stops with the message, or does its job
    std::string output;  // for a job done: the file that must be regular
    std::string book1 = "In the beginning God created the heaven and the earth";
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

std::string ManyWords(int n) {
    std::string text;
    for (int k = 0; k < n; ++k)
        text += std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k % 977) + " ";
    return text;
}

std::vector<LinkCase> Cases() {
    const std::vector<std::string> build = {"1", "2"};
    std::vector<LinkCase> cases;
    for (const char* work : {"TempCord.txt", "BadWord", "BookDone", "ASort.txt"}) {
        std::string name = std::string("zdbuild_") + work;
        for (char& ch : name) {
            if (ch == '.') ch = '_';
        }
        cases.push_back({name, "zdbuild", build, "work", std::string("work/") + work, true, ""});
    }
    // A second run file needs more than 3,120 words in one book; Garbage, a byte the scanner
    // refuses.
    LinkCase second{"zdbuild_BSort_txt", "zdbuild", build, "work", "work/BSort.txt", true, ""};
    second.book1 = "many " + ManyWords(4000);
    cases.push_back(second);
    LinkCase garbage{"zdbuild_Garbage", "zdbuild", build, "work", "work/Garbage", true, ""};
    garbage.book1 = "In the \x01 beginning";
    cases.push_back(garbage);
    cases.push_back({"zdbuild_ZanDore_new", "zdbuild", build, "work", "work/ZanDore.new", false,
                     "c/BIBLE/ZANDORE.KJV"});
    cases.push_back({"zdconv_ZDCONV",
                     "zdconv",
                     {"../old.kj2", "OUT.KJV"},
                     "work",
                     "work/ZDCONV.$$$",
                     false,
                     "work/OUT.KJV"});
    cases.push_back({"zdload_ZDLOAD",
                     "zdload",
                     {"A:ZANDORE.KJV", "NEW.KJV"},
                     "work",
                     "work/ZDLOAD.$$$",
                     false,
                     "work/NEW.KJV"});
    cases.push_back({"zdimport_part",
                     "zdimport",
                     {"../gen.txt", "../out"},
                     "work",
                     "out/GEN.TXT.part",
                     false,
                     "out/GEN.TXT"});
    return cases;
}

class AtWorkFileName : public testkit::DriveCTest,
                       public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AtWorkFileName, NoFileElsewhereIsWritten) {
    const LinkCase& c = GetParam();
    testkit::MakeDir(dir_ / "out");
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, c.book1));
    WriteFile(Data("EXO.TXT"), testkit::Verse(1, 1, "Now these are the names"));
    // "god" in 1:1 of book 1, version 2; one disk of a set; one verse for zdimport.
    WriteFile(dir_ / "old.kj2", std::string("god") + char(189) + char(1) + char(1) + '\0');
    WriteFile(dir_ / "a/ZANDORE.KJ1", "a small set of one disk");
    WriteFile(dir_ / "gen.txt", "Gen 1:1 In the beginning God created the heaven and the earth.\n");
    WriteFile(dir_ / "victim", kVictim);
    fs::create_symlink(dir_ / "victim", dir_ / c.link);

    testkit::RunOptions options;
    options.timeout_seconds = 60;
    RunResult run = Program(c.program, c.args, options, c.cwd);

    EXPECT_EQ(ReadFile(dir_ / "victim"), kVictim) << "written through " << c.link;
    if (c.refused) {
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        const std::string shown =
            fs::path(c.link).filename().string() + " is a symbolic link, which is not followed.";
        EXPECT_TRUE(Shows(run, shown)) << "expected \"" << shown << "\":\n" << run.out;
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << "the link stays for the user to see";
    } else {
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_FALSE(fs::is_symlink(dir_ / c.output)) << c.output << " became a link";
        EXPECT_TRUE(fs::is_regular_file(dir_ / c.output)) << c.output;
        EXPECT_FALSE(fs::is_symlink(dir_ / c.link)) << "the link was left in place";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AtWorkFileName, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return info.param.name;
                         });

using AtMovingName = testkit::DriveCTest;

// The move across file systems writes NAME.zd-moving beside the master: a link there is
// removed, not written through. Needs the work folder on another file system (/dev/shm).
TEST_F(AtMovingName, TheCopyBesideTheMasterIsMadeAnew) {
    const std::string work = "/dev/shm/zdtest-moving-" + std::to_string(::getpid());
    struct stat a, b;
    if (::stat("/dev/shm", &a) != 0 || ::stat(dir_.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev) {
        GTEST_SKIP() << "/dev/shm is missing or on the test folder's file system";
    }
    fs::remove_all(work);
    testkit::MakeDir(work);
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
    WriteFile(dir_ / "victim", kVictim);
    fs::create_symlink(dir_ / "victim", Data("ZANDORE.KJV.zd-moving"));
    RunResult run = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "1"}, work, {.env = Env()});
    fs::remove_all(work);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(dir_ / "victim"), kVictim);
    EXPECT_FALSE(fs::is_symlink(Data("ZANDORE.KJV")));
}

}  // namespace
}  // namespace zd::reliability
