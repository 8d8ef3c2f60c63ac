// The jobs the reliability tests break: each program that writes, run over a small fixture in
// one fixed folder, with what must hold after it whatever happened to it.
//
// A job lays its "before" state (Prepare), runs its program (Run), and then judges the folder:
// Done() when the program said it did its job, Safe() when it stopped early for any reason, a
// kill included. Every job also names the files it reads, which must never change.
#pragma once

#include <string>
#include <vector>

#include "testkit.h"

namespace zd::reliability {

class Job {
  public:
    virtual ~Job() = default;
    virtual std::string Name() const = 0;
    // Empties `root` (the same folder for every run of a test, since some files record their own
    // folder) and lays the state before the run.
    virtual void Prepare(const std::string& root) const = 0;
    virtual testkit::RunResult Run(const std::string& root, testkit::RunOptions options) const = 0;
    // Files under `root` the program reads: byte for byte the same after every run.
    virtual std::vector<std::string> Inputs() const = 0;
    // "" when the folder holds the job's result; otherwise what is wrong.
    virtual std::string Done(const std::string& root) const = 0;
    // "" when nothing that was there before is lost and nothing at a guarded name is half
    // written; otherwise what is wrong.
    virtual std::string Safe(const std::string& root) const = 0;
    // The folder under `root` the job writes its result into (the data folder, the disks).
    virtual std::string DataFolder() const = 0;
    // What the run reported of its work (the counts on its final screen), to compare with an
    // undisturbed run's: a fault the program got past must not change what it says it did.
    virtual std::string Figures(const testkit::RunResult& run) const;
    // True when the program speaks through the screen model (the old system's five programs);
    // false when it writes its messages to standard error.
    virtual bool UsesScreen() const { return true; }
};

// The jobs by name: "zdbuild", "zdconv", "zdunload", "zdload", "zdimport". Each is set up (its
// reference results computed by fault-free runs) on first use in `root`.
const Job& GetJob(const std::string& name, const std::string& root);

// While one lives, every Job::Run starts its program through `prefix` (for example
// {"/usr/bin/prlimit", "--nofile=5"}); reference runs and checks do not.
class Launcher {
  public:
    explicit Launcher(std::vector<std::string> prefix);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
};

// Snapshot of the inputs of `job` under `root`, to compare after a run.
std::vector<std::string> ReadInputs(const Job& job, const std::string& root);

// "" when `run` ended the way a program of this system may end after a fault: the system's own
// message with exit code 1, or the run-time error report with its DOS number as exit code.
std::string JudgeStop(const Job& job, const testkit::RunResult& run);

}  // namespace zd::reliability
