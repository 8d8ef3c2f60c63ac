/*
 * Runs a small probe program as a child process and checks what it leaves behind: exit code,
 * output, error text and saved screen. The probe's first argument picks what it does, and
 * environment variables make a chosen file operation fail, fall short or kill the process. The
 * last test works in this process instead and points its own standard output elsewhere for a
 * moment.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/display.h"
#include "testkit.h"

namespace zd::platform {
namespace {

using testkit::TempDir;

// A separate process is needed because the functions under test end the program that calls them.
std::string Probe() { return testkit::ProgramPath("platform_probe"); }

TEST(ProcessTest, FinalScreenIsPrintedAndWrittenOnEveryExitPath) {
    TempDir dir;
    struct Case {
        const char* mode;
        int exit_code;
        const char* err;
    } cases[] = {
        {"finish", 0, ""},
        {"stop", 1, ""},
        {"error", 5, "Runtime error 005 at probe.\n"},
    };
    for (const Case& c : cases) {
        auto result = testkit::Run(Probe(), {c.mode}, dir.path());
        EXPECT_EQ(result.exit_code, c.exit_code) << c.mode;
        EXPECT_EQ(result.err, c.err) << c.mode;
        ASSERT_EQ(result.screen.size(), 25u) << c.mode;
        for (const auto& row : result.screen) EXPECT_EQ(row.size(), 80u);
        // The banner stands in row 15, so 14 empty rows come first. Its three trailing blanks are
        // cut when it ends the row but kept when "a message" follows.
        std::string printed(14, '\n');
        printed += c.mode == std::string("stop") ? "probe banner   a message\n" : "probe banner\n";
        EXPECT_EQ(result.out, printed) << c.mode;
    }
}

TEST(ProcessTest, KeyWaitsShowThePromptAndTheEndOfInputCountsAsAKey) {
    TempDir dir;
    auto result = testkit::Run(Probe(), {"key"}, dir.path());  // no input at all: must not hang
    EXPECT_EQ(result.exit_code, 0);
    // The screen is printed whole three times, at each of the two key waits and at the end. The
    // prompt is in row 3 and the banner in row 15, which leaves 11 empty rows between them, or 10
    // once row 4 is filled.
    std::string before = "\n\npress a key\n" + std::string(11, '\n') + "probe banner\n";
    std::string second = "\n\npress a key\nafter key\n" + std::string(10, '\n') + "probe banner\n";
    std::string last =
        "\n\npress a key\nafter key and again\n" + std::string(10, '\n') + "probe banner\n";
    EXPECT_EQ(result.out, before + second + last);
    auto typed = testkit::Run(Probe(), {"key"}, dir.path(), {.input = "xy"});
    EXPECT_EQ(typed.Row(4), "after key and again");
}

TEST(ProcessTest, ControlBytesAreShownAsQuestionMarksNotSentAsCommands) {
    TempDir dir;
    auto result = testkit::Run(Probe(), {"escape"}, dir.path());
    // ESC, 0x9B (the one-byte form of ESC [) and DEL each become one question mark, so the text
    // keeps its 15 columns.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "word?[2J?1m?end");
    EXPECT_EQ(result.screen[0].substr(0, 15),
              "word\x1b[2J\x9b"
              "1m\x7f"
              "end");  // the model keeps the bytes
}

TEST(ProcessTest, FileSizeLimitIsAShortWriteNotACrash) {
    TempDir dir;
    // The limit leaves room for the screen file (25 rows of 81 bytes), which must be whole.
    auto result = testkit::Run("/usr/bin/prlimit",
                               {"--fsize=3000", Probe(), "write", "5000", "out.bin"}, dir.path());
    // Writing at the limit raises SIGXFSZ, which by default kills the process; a normal exit shows
    // that the probe outlived it.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.Row(1), "create 0 count 3000 error 0");
}

TEST(ProcessTest, InjectedFaultFailsTheChosenOperation) {
    TempDir dir;
    auto failed = testkit::Run(Probe(), {"write", "10", "out.bin"}, dir.path(),
                               {.env = {{"ZANDORE_FAULT_AT", "1"},
                                        {"ZANDORE_FAULT_ERROR", "4"},
                                        {"ZANDORE_FAULT_HIT", dir / "hit"}}});
    // Operation 1 is the create, which reports the injected error 4. The write then meets a file
    // that was not opened and fails with an error of its own.
    EXPECT_EQ(failed.Row(1), "create 4 count 0 error 6");
    EXPECT_EQ(testkit::ReadFile(dir / "hit"), "create 1\n");
    auto short_write = testkit::Run(Probe(), {"write", "10", "out.bin"}, dir.path(),
                                    {.env = {{"ZANDORE_FAULT_AT", "1"},
                                             {"ZANDORE_FAULT_OPS", "write"},
                                             {"ZANDORE_FAULT_ERROR", "short"}}});
    // With ZANDORE_FAULT_OPS only writes are counted, so number 1 is the first write and the
    // create succeeds. "short" moves half of the 10 bytes and reports no error.
    EXPECT_EQ(short_write.Row(1), "create 0 count 5 error 0");
}

// "kill" stops the process dead at the chosen operation, before it happens: a kill at a known
// point for the tests of what survives a power cut.
TEST(ProcessTest, InjectedKillStopsTheProgramBeforeTheChosenOperation) {
    TempDir dir;
    for (int at : {1, 2}) {
        // The file left by one run would make the check for its absence meaningless in another.
        std::filesystem::remove(dir / "out.bin");
        auto killed = testkit::Run(Probe(), {"write", "10", "out.bin"}, dir.path(),
                                   {.env = {{"ZANDORE_FAULT_AT", std::to_string(at)},
                                            {"ZANDORE_FAULT_ERROR", "kill"},
                                            {"ZANDORE_FAULT_HIT", dir / "hit"}}});
        EXPECT_EQ(killed.exit_code, 128 + SIGKILL) << at;
        EXPECT_EQ(killed.screen.size(), 0u) << at;  // no final screen: it never ended
        EXPECT_EQ(testkit::ReadFile(dir / "hit"), at == 1 ? "create 1\n" : "write 2\n");
        EXPECT_EQ(testkit::Exists(dir / "out.bin"), at == 2) << at;
        // Empty in both runs: at 1 the file was not made, and at 2 it was created but the kill
        // came before its bytes.
        EXPECT_EQ(testkit::ReadFile(dir / "out.bin"), "") << at;
    }
}

// Standard output is pointed at a pseudo-terminal of a known size, then at a pipe, and put back.
TEST(ProcessTest, TerminalColumnsAreThoseOfStandardOutputOrZero) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct winsize size {};
    // Rows and columns differ, so a mix-up of the two would show.
    size.ws_row = 40;
    size.ws_col = 123;
    ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &size), 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);

    // Text still in the stdio buffer would otherwise come out on the pseudo-terminal or the pipe.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    int on_terminal = TerminalColumns();
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    int on_pipe = TerminalColumns();
    ::dup2(saved, STDOUT_FILENO);
    // Standard output is back in place by now, and the results are checked only below, so a
    // failure message reaches the real output.
    for (int fd : {saved, slave, master, pipe_ends[0], pipe_ends[1]}) ::close(fd);

    EXPECT_EQ(on_terminal, 123);
    EXPECT_EQ(on_pipe, 0);
}

}  // namespace
}  // namespace zd::platform
