// Kills by the clock: each writing program is killed with SIGKILL (through timeout -s KILL) at
// 40 stepped moments across an undisturbed run, so kills also land inside system calls and between
// the file operations the fault walk stops at. Whatever moment: nothing that was there before is
// lost and no input changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "jobs.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

class TimedKill : public ::testing::TestWithParam<const char*> {};

TEST_P(TimedKill, AtSteppedMomentsLosesNothing) {
    testkit::TempDir dir;
    const std::string root = dir / "root";
    const Job& job = GetJob(GetParam(), root);

    // The length of an undisturbed run here, the best of three (slower under the sanitizers).
    std::chrono::duration<double> whole{1e9};
    for (int i = 0; i < 3; ++i) {
        job.Prepare(root);
        auto started = std::chrono::steady_clock::now();
        testkit::RunResult run = job.Run(root, {});
        whole = std::min<std::chrono::duration<double>>(whole,
                                                        std::chrono::steady_clock::now() - started);
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    }

    const int kSteps = 40;
    int killed = 0, finished = 0;
    for (int i = 1; i <= kSteps; ++i) {
        char delay[32];
        // Up to the measured length, which includes the test kit's own start and wait, so the
        // last steps let the program finish.
        std::snprintf(delay, sizeof delay, "%.4f", whole.count() * i / kSteps);
        Launcher launcher({"/usr/bin/timeout", "-s", "KILL", delay});
        job.Prepare(root);
        const std::vector<std::string> inputs = ReadInputs(job, root);
        testkit::RunResult run = job.Run(root, {});
        const std::string when =
            job.Name() + " killed after " + delay + " s, exit " + std::to_string(run.exit_code);
        EXPECT_EQ(ReadInputs(job, root), inputs) << when << ": an input changed";
        if (run.exit_code == 137) {
            ++killed;
            EXPECT_EQ(job.Safe(root), "") << when;
        } else {
            ++finished;
            EXPECT_EQ(run.exit_code, 0) << when << "\n" << run.out << run.err;
            EXPECT_EQ(job.Done(root), "") << when;
        }
    }
    EXPECT_GT(killed, kSteps / 8) << "too few kills landed inside the run";
    std::cout << "[figures] " << job.Name() << " timed kills: " << killed << " killed, " << finished
              << " finished first (run " << whole.count() * 1000 << " ms)\n";
}

INSTANTIATE_TEST_SUITE_P(AllWriters, TimedKill,
                         ::testing::Values("zdbuild", "zdconv", "zdunload", "zdload", "zdimport"));

}  // namespace
}  // namespace zd::reliability
