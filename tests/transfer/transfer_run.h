// zdunload and zdload run end to end through mapped drives with small disk sizes: what the cases
// of transfer_test.cpp and transfer_fault_test.cpp share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd::testing_transfer {

using testkit::RunResult;
using testkit::TempDir;

inline constexpr char kUnloadBanner[] = "ZDUNLOAD - copies the concordance onto floppy disks";
inline constexpr char kLoadBanner[] =
    "ZDLOAD - puts the concordance back together from floppy disks";

// Bytes that differ from block to block and within a block, so a lost, doubled or moved block
// shows.
std::string Pattern(std::size_t size);

// File bytes compared without printing them: the sizes and the first differing offset.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// How many times `what` stands in `text`.
int Count(const std::string& text, const std::string& what);

// The line each program waits at for disk `disk`.
std::string UnloadPrompt(int disk);
std::string LoadPrompt(int disk);

// Runs a program whose key waits are answered one at a time: at each disk prompt seen on its
// standard output, `on_prompt(disk)` runs (to swap "disks" in the mapped directory) before the
// key is sent. Returns what testkit::Run returns.
RunResult RunInteractive(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::map<std::string, std::string>& env,
                         const std::string& prompt_word, const std::function<void(int)>& on_prompt);

// Each test runs in a fresh directory: the hard disk is its top, drive A: its folder "a".
class TransferRun : public ::testing::Test {
  protected:
    void SetUp() override { testkit::MakeDir(dir_ / "a"); }

    std::map<std::string, std::string> Env(long disk_size = 0) const {
        std::map<std::string, std::string> env{{"ZANDORE_DRIVE_A", dir_ / "a"},
                                               {"ZANDORE_DISK_SIZE_A", ""}};
        if (disk_size > 0) env["ZANDORE_DISK_SIZE_A"] = std::to_string(disk_size);
        return env;
    }
    RunResult Unload(const std::vector<std::string>& args, long disk_size = 0,
                     const std::map<std::string, std::string>& extra = {}) {
        auto env = Env(disk_size);
        env.insert(extra.begin(), extra.end());
        return testkit::Run(testkit::ProgramPath("zdunload"), args, dir_.path(), {env});
    }
    RunResult Load(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& extra = {}) {
        auto env = Env();
        env.insert(extra.begin(), extra.end());
        return testkit::Run(testkit::ProgramPath("zdload"), args, dir_.path(), {env});
    }
    std::string Disk(int digit) const { return dir_ / ("a/ZANDORE.KJ" + std::to_string(digit)); }
    // The names in folder "a", to show that no disk file beyond the expected ones appeared.
    std::vector<std::string> DiskFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "a")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static void ExpectBlank(const RunResult& run, std::initializer_list<int> rows) {
        for (int row : rows) EXPECT_EQ(run.Row(row), "") << "row " << row;
    }

    TempDir dir_;
};

}  // namespace zd::testing_transfer
