#include "platform/process.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/display.h"

namespace zd::platform {
namespace {

int g_traps = 0;  // ExitTraps standing

bool g_raw = false;  // the terminal is in raw mode for a key wait
struct termios g_saved_mode;

void RestoreTerminal() {
    if (g_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
        g_raw = false;
    }
}

std::string g_why;  // SayWhy's line, written at the exit

void FinalScreen() {
    RestoreTerminal();
    display::ShowFinal();
    if (!g_why.empty()) {
        std::fflush(stdout);
        display::WriteAll(STDERR_FILENO, g_why);
        g_why.clear();
    }
}

// A screen that could not be shown (standard output on a full disk, a closed pipe's reader
// gone, a ZANDORE_SCREEN file that cannot be written) is a failure of its own: one line on
// standard error, and never exit 0.
int CheckedExitCode(int code) {
    const std::string& failure = display::OutputFailure();
    if (failure.empty()) return code;
    display::WriteAll(STDERR_FILENO, failure + ".\n");
    return code == kExitDone ? kExitStopped : code;
}

[[noreturn]] void Exit(int code) {
    if (g_traps > 0) throw ProgramExit{code};
    FinalScreen();
    std::exit(CheckedExitCode(code));
}

extern "C" void OnSignal(int signal_number) {
    // Only async-signal-safe calls here: put the terminal back, then die of the signal.
    if (g_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    if (display::Live()) {
        static const char kShowCursor[] = "\x1b[?25h\r\n";
        (void)!::write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void StartProgram() {
    // A descriptor 0, 1 or 2 that is closed would be handed to the first file opened: key
    // waits would then eat a concordance's bytes, or the screen be written into a file.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    console::ClearScreen();
    display::Start();
    if (display::Live()) {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, OnSignal);
    }
}

void SayWhy(std::string_view line) {
    g_why = std::string(program_invocation_short_name) + ": " + std::string(line) + "\n";
}

void Finish() { Exit(kExitDone); }

void Stop() { Exit(kExitStopped); }

void StopUsage() { Exit(kExitUsage); }

void RuntimeError(int dos_error, std::string_view location) {
    if (g_traps > 0) throw ProgramExit{dos_error == 0 ? 1 : dos_error};
    FinalScreen();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", dos_error);
    std::string report =
        "Runtime error " + std::string(number) + " at " + std::string(location) + ".\n";
    const int code = CheckedExitCode((dos_error & 0xff) == 0 ? 1 : dos_error & 0xff);
    display::WriteAll(STDERR_FILENO, report);
    std::exit(code);
}

void EndOn(const Status& status) {
    switch (status.kind) {
        case Status::Kind::kOk:
            return;
        case Status::Kind::kStop:
            if (!status.why.empty()) SayWhy(status.why);
            if (!status.lines.empty() && console::WhereX() != 1) console::WriteLine();
            for (const std::string& line : status.lines) console::WriteLine(line);
            if (status.line && status.end_line) console::WriteLine(*status.line);
            if (status.line && !status.end_line) console::Write(*status.line);
            if (status.wait_key) WaitKey();
            Stop();
        case Status::Kind::kRuntimeError:
            RuntimeError(status.error, status.location);
    }
}

ExitTrap::ExitTrap() { ++g_traps; }
ExitTrap::~ExitTrap() { --g_traps; }

void WaitKey() {
    if (g_traps > 0) return;
    display::ShowForKey();
    unsigned char key;
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_saved_mode) == 0) {
        struct termios raw = g_saved_mode;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_raw = true;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        RestoreTerminal();
        return;
    }
    // Not a terminal: one byte of input is the key; the end of input counts as a key too.
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
}

void FixHeapThresholds(std::size_t mapped, std::size_t trimmed) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(mapped));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimmed));
#else
    (void)mapped;
    (void)trimmed;
#endif
}

}  // namespace zd::platform
