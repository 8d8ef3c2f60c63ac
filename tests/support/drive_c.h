// Drive C: holding the default data folder C:\BIBLE\ and a work folder beside it, the layout
// most end-to-end tests start from: a program runs in work/ with ZANDORE_DRIVE_C set, reads its
// books from C:\BIBLE\ and writes the master there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace zd::testkit {

class DriveCTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir_ / "work");
        MakeDir(dir_ / "c/BIBLE");
    }
    // The host path of C:\BIBLE\NAME.
    std::string Data(const std::string& name) const { return dir_ / ("c/BIBLE/" + name); }
    // Runs `program` in `cwd` (under the test folder) with drive C: mapped; `options` may add
    // to the environment.
    RunResult Program(const std::string& program, const std::vector<std::string>& args,
                      RunOptions options = {}, const std::string& cwd = "work") const {
        options.env["ZANDORE_DRIVE_C"] = dir_ / "c";
        return testkit::Run(ProgramPath(program), args, dir_ / cwd, options);
    }
    // True when some screen row of `run` is `line`.
    static bool Shows(const RunResult& run, const std::string& line) {
        for (int r = 1; r <= 25; ++r) {
            if (run.Row(r) == line) return true;
        }
        return false;
    }
    TempDir dir_;
};

}  // namespace zd::testkit
