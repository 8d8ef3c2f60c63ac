// The one policy for a folder that cannot be synced after a rename, the same in every program
// that replaces a file: an error that says the host cannot sync a folder there (EINVAL, EBADF,
// ENOTSUP, EROFS) is taken as done; any other (EIO, ENOSPC) stops the program with a failure.
#include <gtest/gtest.h>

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
using testkit::RunResult;
using testkit::WriteFile;

struct Replacer {
    std::string program;
    std::vector<std::string> args;
    std::string output;  // under the test folder
};

struct SyncCase {
    Replacer replacer;
    std::string error;  // the host error of the folder's fsync
    bool done;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.replacer.program << " " << c.error; }

std::vector<SyncCase> Cases() {
    const Replacer replacers[] = {
        {"zdbuild", {"1", "1"}, "c/BIBLE/ZANDORE.KJV"},
        {"zdconv", {"../old.kj2", "OUT.KJV"}, "work/OUT.KJV"},
        {"zdload", {"A:ZANDORE.KJV", "NEW.KJV"}, "work/NEW.KJV"},
        {"zdimport", {"../gen.txt", "../out"}, "out/GEN.TXT"},
    };
    std::vector<SyncCase> cases;
    for (const Replacer& r : replacers) {
        for (const char* unsupported : {"EINVAL", "EBADF", "ENOTSUP", "EROFS"}) {
            cases.push_back({r, unsupported, true});
        }
        for (const char* failure : {"EIO", "ENOSPC"}) cases.push_back({r, failure, false});
    }
    return cases;
}

class FolderSync : public testkit::DriveCTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(FolderSync, OneConditionOneBehaviourInEveryProgram) {
    const SyncCase& c = GetParam();
    testkit::MakeDir(dir_ / "out");
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
    WriteFile(dir_ / "old.kj2", std::string("god") + char(189) + char(1) + char(1) + '\0');
    WriteFile(dir_ / "a/ZANDORE.KJ1", "a small set of one disk");
    WriteFile(dir_ / "gen.txt", "Gen 1:1 In the beginning God created the heaven and the earth.\n");

    testkit::RunOptions options;
    options.env = {{"ZANDORE_FAULT_AT", "1"},
                   {"ZANDORE_FAULT_OPS", "syncdir"},
                   {"ZANDORE_FAULT_ERROR", c.error}};
    options.timeout_seconds = 60;
    RunResult run = Program(c.replacer.program, c.replacer.args, options);
    if (c.done) {
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    } else {
        EXPECT_NE(run.exit_code, 0) << "a folder sync that failed was reported as success\n"
                                    << run.out << run.err;
        EXPECT_NE(run.out + run.err, "") << "the failure is not said";
    }
    // The rename came before the sync: the output is in place either way.
    EXPECT_TRUE(fs::is_regular_file(dir_ / c.replacer.output)) << c.replacer.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderSync, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SyncCase>& info) {
                             return info.param.replacer.program + "_" + info.param.error;
                         });

}  // namespace
}  // namespace zd::reliability
