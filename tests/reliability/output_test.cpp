// Standard output and the screen file are outputs like any other: a program whose screen could
// not be written (standard output on a full disk, ZANDORE_SCREEN naming a file that cannot be
// written) says so on standard error and never exits 0, even when its job is done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

struct Sink {
    const char* name;
    bool screen_file;  // ZANDORE_SCREEN is the failing file, not standard output
    const char* said;  // the line on standard error
};

const Sink kSinks[] = {
    {"stdout", false, "Cannot write to standard output: No space left on device.\n"},
    {"screen", true, "Cannot write the screen to /dev/full: No space left on device.\n"},
};

struct Case {
    const char* job;
    Sink sink;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.job << " " << c.sink.name; }

class ScreenNotWritten : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenNotWritten, IsAFailureOnStandardErrorAndTheJobStillDone) {
    const Case& c = GetParam();
    testkit::TempDir dir;
    const std::string root = dir / "root";
    const Job& job = GetJob(c.job, root);
    job.Prepare(root);
    testkit::RunOptions options;
    if (c.sink.screen_file) {
        options.env["ZANDORE_SCREEN"] = "/dev/full";
    } else {
        options.output_file = "/dev/full";
    }
    testkit::RunResult run = job.Run(root, options);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.ends_with(c.sink.said)) << run.err;
    // The screen was lost, not the work: zdtally's count is judged by its screen file.
    if (!(c.sink.screen_file && std::string(c.job) == "zdtally")) {
        EXPECT_EQ(job.Done(root), "");
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const char* job : {"zdbuild", "zdtally", "zdconv", "zdunload", "zdload", "zdimport"}) {
        for (const Sink& sink : kSinks) cases.push_back({job, sink});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ScreenNotWritten, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name =
                                 std::string(info.param.job) + "_" + info.param.sink.name;
                             return name;
                         });

// A program that stops anyway keeps its own exit status, and the line is said before the
// run-time error report, which stays the last line.
TEST(ScreenLost, AStopKeepsItsExitStatus) {
    testkit::TempDir dir;
    testkit::RunOptions options;
    options.output_file = "/dev/full";
    testkit::RunResult usage =
        testkit::Run(testkit::ProgramPath("zdtally"), {}, dir.path(), options);
    EXPECT_EQ(usage.exit_code, 1);
    EXPECT_EQ(usage.err, "Cannot write to standard output: No space left on device.\n");

    options.env["ZANDORE_DRIVE_C"] = dir.path();  // C:\BIBLE\ is missing: no book text
    testkit::RunResult missing =
        testkit::Run(testkit::ProgramPath("zdconv"), {"NONE.KJ2", "OUT.KJV"}, dir.path(), options);
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "Cannot write to standard output: No space left on device.\n");

    for (const char* program :
         {"zdbuild", "zdtally", "zdconv", "zdunload", "zdload", "zdimport", "zdfind"}) {
        for (const char* asked : {"--help", "--version"}) {
            testkit::RunResult answer =
                testkit::Run(testkit::ProgramPath(program), {asked}, dir.path(), options);
            // zdfind's errors are exit status 2, as grep's are.
            EXPECT_EQ(answer.exit_code, std::string(program) == "zdfind" ? 2 : 1)
                << program << " " << asked;
            EXPECT_EQ(answer.err, std::string(program) + ": cannot write to standard output\n")
                << program << " " << asked;
        }
    }
}

}  // namespace
}  // namespace zd::reliability
