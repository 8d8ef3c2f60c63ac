// Helpers for the tests: temporary folders, files as bytes, and running a real program with its
// screen captured through ZANDORE_SCREEN.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zd::testkit {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A TempDir that is the current directory while it stands (the modules open their files by
// plain names); the current directory before it comes back when it goes.
class TempWorkDir : public TempDir {
  public:
    TempWorkDir();
    ~TempWorkDir();

  private:
    std::string old_cwd_;
};

std::string ReadFile(const std::string& host_path);  // the bytes; empty when missing
void WriteFile(const std::string& host_path, const std::string& bytes);
// A master put in place by hand, as another program would: written, with no record beside it
// (NAME.zd-record removed), so that the programs take it as it is.
void WriteMaster(const std::string& host_path, const std::string& bytes);
// The record (NAME.zd-record) that a program which wrote a master of these bytes puts beside
// it: "zandore-record 1 SIZE XXH64" and a line end.
std::string RecordOf(const std::string& master_bytes);
bool Exists(const std::string& host_path);
void MakeDir(const std::string& host_path);

// The host path of one of our programs, built into the same bin folder as the tests.
std::string ProgramPath(const std::string& name);

struct RunResult {
    int exit_code = -1;               // the exit status, or 128 + signal when killed
    std::string out, err;             // standard output and error
    std::vector<std::string> screen;  // the 25 rows of 80 characters from ZANDORE_SCREEN
    // Row r (1-based) with trailing blanks cut.
    std::string Row(int r) const;
};

struct RunOptions {
    std::map<std::string, std::string> env;  // added to (or replacing) the test's environment
    std::string input;                       // standard input; empty means /dev/null
    int timeout_seconds = 120;               // a program that hangs is killed and fails the test
    // No file the program writes may grow past this: a runaway writer then meets a full disk
    // instead of filling the machine's.
    long long max_file_bytes = 512LL * 1024 * 1024;
    // Standard output a pseudo-terminal (TERM=xterm unless `env` says otherwise): the screen is
    // drawn live. `out` is then what the terminal was sent, whose pictures depend on timing;
    // `screen` still holds the final screen.
    bool terminal = false;
    // Standard output opened on this file (/dev/full, say) instead of being captured.
    std::string output_file;
};

// A program with its arguments and environment (the test's, with `env` added or replacing),
// laid out before fork: between fork and exec a child may not allocate, since another thread
// may have held the allocator's lock at the fork and the child would wait on it for ever.
class Command {
  public:
    Command(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env);
    // In the forked child: replaces it with the program; exit code 127 if that fails.
    [[noreturn]] void ExecInChild();

  private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_, envp_;
};

// Runs `program` with `args` in the directory `cwd`, waits for it, and collects what it left.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const RunOptions& options = {});

}  // namespace zd::testkit
