// Every file operation of each writing program fails in turn: the Nth operation, for N from 1
// until the program runs past its last operation without meeting the fault. Three kinds of
// fault: DOS error 5 on any operation, a short write (the disk fills in the middle of it), and a
// kill by SIGKILL just before the operation (a power cut at every point where the disk changes).
//
// A long walk is cut into slices run as separate tests (N = slice + 1, slice + 1 + slices, ...),
// so that CTest runs them side by side; together they cover every N.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "jobs.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

const char* const kEveryOperation =
    "open,create,read,write,close,delete,rename,sync,truncate,syncdir,lock,stdout";

// zdbuild's walk is some 500 operations long; the others' are short enough for one test each.
int SlicesOf(const std::string& job) { return job.rfind("zdbuild", 0) == 0 ? 6 : 1; }

struct Walk {
    const char* job;
    const char* fault;  // "5", "short" or "kill"
    int slice;
};

void PrintTo(const Walk& walk, std::ostream* os) {
    *os << walk.job << " fault " << walk.fault << " slice " << walk.slice;
}

std::string WalkName(const ::testing::TestParamInfo<Walk>& info) {
    std::string name = std::string(info.param.job) + "_" + info.param.fault + "_" +
                       std::to_string(info.param.slice);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class FaultWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(FaultWalk, EveryOutcomeIsTheJobDoneOrAClearStopWithNothingLost) {
    const Walk& walk = GetParam();
    testkit::TempDir dir;
    const std::string root = dir / "root", hit = dir / "hit";
    const Job& job = GetJob(walk.job, root);
    const std::string fault = walk.fault;

    // What an undisturbed run reports, for every run that ends with exit 0 under a fault.
    job.Prepare(root);
    const std::string undisturbed = job.Figures(job.Run(root, {}));
    ASSERT_NE(undisturbed, "") << job.Name() << " reports nothing to compare";

    int faults = 0, last = 0, done = 0;
    const int slices = SlicesOf(walk.job);
    for (int n = walk.slice + 1;; n += slices) {
        job.Prepare(root);
        const std::vector<std::string> inputs = ReadInputs(job, root);
        testkit::RunOptions options;
        options.env["ZANDORE_FAULT_AT"] = std::to_string(n);
        options.env["ZANDORE_FAULT_ERROR"] = fault;
        options.env["ZANDORE_FAULT_HIT"] = hit;
        // A read that delivers nothing is the end of a file to every reader; only a write can
        // come up short on a real disk. Otherwise every operation counts: the folders' syncs
        // and locks and the screen's writes to standard output too.
        options.env["ZANDORE_FAULT_OPS"] = fault == "short" ? "write" : kEveryOperation;
        std::filesystem::remove(hit);
        testkit::RunResult run = job.Run(root, options);
        const bool fired = testkit::Exists(hit);
        const std::string when = job.Name() + ", fault " + fault + " at operation " +
                                 std::to_string(n) + " (" + testkit::ReadFile(hit) + "), exit " +
                                 std::to_string(run.exit_code);

        EXPECT_EQ(ReadInputs(job, root), inputs) << when << ": an input file changed";
        if (!fired) {
            EXPECT_EQ(run.exit_code, 0) << when << "\n" << run.out << run.err;
            EXPECT_EQ(job.Done(root), "") << when;
            break;
        }
        ++faults;
        last = n;
        if (fault == "kill") {
            EXPECT_EQ(run.exit_code, 128 + SIGKILL) << when;
            EXPECT_EQ(job.Safe(root), "") << when;
        } else if (testkit::ReadFile(hit).rfind("stdout ", 0) == 0) {
            // The screen was lost, which is a failure of its own whether the job got done or
            // not: said on standard error, never exit 0.
            EXPECT_NE(run.exit_code, 0) << when;
            EXPECT_NE(run.err.find("Cannot write to standard output"), std::string::npos) << when;
            EXPECT_TRUE(job.Done(root) == "" || job.Safe(root) == "")
                << when << ": " << job.Safe(root);
        } else if (run.exit_code == 0) {
            ++done;
            EXPECT_EQ(job.Done(root), "") << when << ": success reported, but the result is wrong";
            EXPECT_EQ(job.Figures(run), undisturbed) << when << ": success reported, but not "
                                                     << "the figures of an undisturbed run";
        } else {
            EXPECT_EQ(JudgeStop(job, run), "") << when;
            EXPECT_EQ(job.Safe(root), "") << when;
        }
        ASSERT_LT(n, 5000) << job.Name() << ": the walk does not end";
        if (HasFailure()) break;  // one broken case is enough to read
    }
    EXPECT_GT(faults, 0) << "the fault never fired: the walk tested nothing";
    // The figures docs/reliability.md quotes.
    std::cout << "[figures] " << job.Name() << " fault " << fault << " slice " << walk.slice << ": "
              << faults << " faults, last N " << last << ", " << done << " done all the same\n";
}

std::vector<Walk> Walks() {
    std::vector<Walk> walks;
    for (const char* job :
         {"zdbuild", "zdbuild-first", "zdconv", "zdunload", "zdload", "zdimport", "zdtally"}) {
        for (const char* fault : {"5", "short", "kill"}) {
            if (std::string(job) == "zdtally" && std::string(fault) == "short")
                continue;  // it writes nothing
            for (int slice = 0; slice < SlicesOf(job); ++slice)
                walks.push_back({job, fault, slice});
        }
    }
    return walks;
}

INSTANTIATE_TEST_SUITE_P(AllWriters, FaultWalk, ::testing::ValuesIn(Walks()), WalkName);

}  // namespace
}  // namespace zd::reliability
