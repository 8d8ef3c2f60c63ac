// Drive C: holding the default data folder C:\BIBLE\ and a work folder beside it, the layout
// most end-to-end tests start from: a program runs in work/ with ZANDORE_DRIVE_C set, reads its
// books from C:\BIBLE\ and writes the master there. Drive A: (a/, for the disk sets) is mapped
// too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd::testkit {

// The folders, laid out when it is made; DriveCTest is the same as a test fixture.
class DriveC {
  public:
    // `data_folder` is how C:\BIBLE\ is spelt on the host (the programs find it in any case).
    explicit DriveC(const std::string& data_folder = "BIBLE") : data_(dir_ / ("c/" + data_folder)) {
        MakeDir(dir_ / "work");
        MakeDir(data_);
        MakeDir(dir_ / "a");
    }
    // The host path of C:\BIBLE\NAME, and of C:\BIBLE\ itself.
    std::string Data(const std::string& name) const { return data_ + "/" + name; }
    const std::string& DataFolder() const { return data_; }
    // The drives mapped, for a test that starts a program its own way.
    std::map<std::string, std::string> Env() const {
        return {{"ZANDORE_DRIVE_C", dir_ / "c"}, {"ZANDORE_DRIVE_A", dir_ / "a"}};
    }
    // Runs `program` in `cwd` (under the test folder) with the drives mapped; `options` may add
    // to the environment (a drive it maps stays so).
    RunResult Program(const std::string& program, const std::vector<std::string>& args,
                      RunOptions options = {}, const std::string& cwd = "work") const {
        for (const auto& [name, value] : Env()) options.env.try_emplace(name, value);
        return testkit::Run(ProgramPath(program), args, dir_ / cwd, options);
    }
    // The work folder, or C:\BIBLE\, empty again.
    void EmptyWork() const { Renew(dir_ / "work"); }
    void EmptyData() const { Renew(data_); }
    // True when some screen row of `run` is `line`.
    static bool Shows(const RunResult& run, const std::string& line) {
        for (int r = 1; r <= 25; ++r) {
            if (run.Row(r) == line) return true;
        }
        return false;
    }

    TempDir dir_;

  private:
    static void Renew(const std::string& folder) {
        std::filesystem::remove_all(folder);
        MakeDir(folder);
    }
    std::string data_;
};

class DriveCTest : public ::testing::Test, public DriveC {
  protected:
    using DriveC::DriveC;
};

}  // namespace zd::testkit
