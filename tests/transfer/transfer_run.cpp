#include "transfer_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace zd::testing_transfer {

using testkit::ReadFile;

// Bytes that differ from block to block and within a block, so a lost, doubled or moved block
// shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// File bytes compared without printing them: the sizes and the first differing offset.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at offset " << at;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string UnloadPrompt(int disk) {
    return "Insert Disk in A: and press enter when ready to unload to Disk " +
           std::to_string(disk) + ".";
}

std::string LoadPrompt(int disk) {
    return "Insert Disk in Drive A: and press enter when ready to load from Disk " +
           std::to_string(disk) + ".";
}

// Runs a program whose key waits are answered one at a time: at each disk prompt seen on its
// standard output, `on_prompt(disk)` runs (to swap "disks" in the mapped directory) before the
// key is sent. Returns what testkit::Run returns.
RunResult RunInteractive(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::map<std::string, std::string>& env,
                         const std::string& prompt_word,
                         const std::function<void(int)>& on_prompt) {
    TempDir scratch;
    std::string screen_path = scratch / "screen", err_path = scratch / "stderr";
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    std::map<std::string, std::string> child_env = env;
    child_env.try_emplace("ZANDORE_SCREEN", screen_path);
    testkit::Command command(program, args, child_env);
    pid_t pid = ::fork();
    if (pid == 0) {
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::dup2(err, 2);
        ::close(to_child[1]);
        ::close(from_child[0]);
        command.ExecInChild();
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::signal(SIGPIPE, SIG_IGN);

    RunResult result;
    int answered = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Answer every prompt that has appeared, in order.
        while (result.out.find(prompt_word + std::to_string(answered + 1) + ".") !=
               std::string::npos) {
            ++answered;
            on_prompt(answered);
            (void)!::write(to_child[1], "\n", 1);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            result.err = "(killed: timeout)\n";
            break;
        }
        struct pollfd p = {from_child[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[4096];
        ssize_t got = ::read(from_child[0], chunk, sizeof chunk);
        if (got <= 0) break;
        result.out.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(to_child[1]);
    ::close(from_child[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err += ReadFile(err_path);
    std::string screen = ReadFile(screen_path);
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t end = screen.find('\n', at);
        result.screen.push_back(screen.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

}  // namespace zd::testing_transfer
