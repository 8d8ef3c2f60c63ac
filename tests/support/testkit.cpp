/*
 * Gives tests scratch folders, whole-file reading and writing, and a way to run a program and
 * collect its exit code, output and screen rows. Run lays out the files in a TempDir, has Command
 * prepare arguments and environment, forks, and polls until the child ends or its time is up. The
 * child's output comes back through files in that folder, or through a pseudo-terminal that the
 * parent empties while it waits.
 */
#include "testkit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "concordance/record.h"

namespace zd::testkit {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zdtest.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so path_ can only be taken from
    // `pattern` afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The old folder is noted in the initializer, before the body moves the whole process into the new
// one.
TempWorkDir::TempWorkDir() : old_cwd_(fs::current_path().string()) { fs::current_path(path()); }

TempWorkDir::~TempWorkDir() {
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made parts read-only; give the owner write access back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // A folder gets its rights here, before the increment goes down into it; one the owner
        // cannot read could not be listed.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string and no error. Run relies on this when a
// program wrote no screen file.
std::string ReadFile(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& host_path, const std::string& bytes) {
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + host_path);
}

void WriteMaster(const std::string& host_path, const std::string& bytes) {
    WriteFile(host_path, bytes);
    // A record left beside the old master would describe other bytes. The result is ignored
    // because there may be no record.
    std::remove((host_path + ".zd-record").c_str());
}

std::string RecordOf(const std::string& master_bytes) {
    concordance::Checksum sum;
    sum.Add(master_bytes);
    char text[64];
    // The size in decimal and the checksum as 16 hex digits with leading zeros. The longest line,
    // with a 20-digit size, is 55 characters, so it fits.
    std::snprintf(text, sizeof text, "zandore-record 1 %zu %016llx\n", master_bytes.size(),
                  static_cast<unsigned long long>(sum.Value()));
    return text;
}

// Looks at the name itself and not at a link's target, so a dangling link exists.
bool Exists(const std::string& host_path) { return fs::exists(fs::symlink_status(host_path)); }

void MakeDir(const std::string& host_path) { fs::create_directories(host_path); }

std::string ProgramPath(const std::string& name) { return std::string(ZD_BIN_DIR) + "/" + name; }

// Rows count from 1. A row outside the screen reads as empty, so callers may ask for all 25 rows
// of a shorter one; blanks at the end are cut.
std::string RunResult::Row(int r) const {
    if (r < 1 || r > static_cast<int>(screen.size())) return {};
    std::string text = screen[r - 1];
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

Command::Command(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    strings_.push_back(program);
    strings_.insert(strings_.end(), args.begin(), args.end());
    const std::size_t arg_count = strings_.size();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view line(*entry);
        std::string key(line.substr(0, line.find('=')));
        // Inherited variables that `env` also sets are left out, so the program sees each such
        // name once, with the test's value.
        if (!env.contains(key)) strings_.emplace_back(line);
    }
    for (const auto& [key, value] : env) strings_.push_back(key + "=" + value);
    // Pointers are taken only now that strings_ is complete: a later push_back could move the
    // strings and leave them dangling.
    for (std::size_t i = 0; i < strings_.size(); ++i) {
        (i < arg_count ? argv_ : envp_).push_back(strings_[i].data());
    }
    argv_.push_back(nullptr);
    envp_.push_back(nullptr);
}

void Command::ExecInChild() {
    ::execve(argv_[0], argv_.data(), envp_.data());
    ::_exit(127);
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const RunOptions& options) {
    TempDir scratch;
    std::string out_path = scratch / "stdout", err_path = scratch / "stderr",
                in_path = scratch / "stdin", screen_path = scratch / "screen";
    WriteFile(in_path, options.input);

    int terminal = -1;  // the pseudo-terminal's master side
    std::string terminal_path;
    if (options.terminal) {
        // Non-blocking, so that reading returns at once when the program has drawn nothing new.
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        terminal_path = ::ptsname(terminal);
    }

    std::map<std::string, std::string> env = options.env;
    env.try_emplace("ZANDORE_SCREEN", screen_path);  // the test's own choice of screen wins
    if (options.terminal) env.try_emplace("TERM", "xterm");
    // Built before the fork, so the child has no memory to allocate for it.
    Command command(program, args, env);
    const char* input_path = options.input.empty() ? "/dev/null" : in_path.c_str();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = ::open(input_path, O_RDONLY);
        // An output_file is opened without O_CREAT, so it must already exist.
        int out = options.terminal ? ::open(terminal_path.c_str(), O_RDWR | O_NOCTTY)
                  : !options.output_file.empty()
                      ? ::open(options.output_file.c_str(), O_WRONLY)
                      : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Set in the child alone, so the limit holds for the program's files and not for the
        // test's own.
        struct rlimit size_limit = {static_cast<rlim_t>(options.max_file_bytes),
                                    static_cast<rlim_t>(options.max_file_bytes)};
        ::setrlimit(RLIMIT_FSIZE, &size_limit);
        if (options.terminal) ::close(terminal);
        command.ExecInChild();
    }

    RunResult result;
    int status = 0;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    // The terminal is read as the program draws, so that it never waits on a full one.
    auto drain = [terminal, &result] {
        char buffer[4096];
        // Ends when nothing is waiting or the other side is closed; without a terminal it does
        // nothing.
        for (ssize_t got; terminal >= 0 && (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        }
    };
    for (;;) {
        drain();
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Set before the child's own error text, which is appended below.
            result.err = "(killed: timeout)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Picks up what was drawn between the last read and the program's end.
    drain();
    if (terminal >= 0) ::close(terminal);
    // Death by a signal gives 128 plus its number, so a run killed at the deadline reports 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!options.terminal) result.out = ReadFile(out_path);
    result.err += ReadFile(err_path);
    std::istringstream screen(ReadFile(screen_path));
    for (std::string line; std::getline(screen, line);) result.screen.push_back(line);
    return result;
}

}  // namespace zd::testkit
