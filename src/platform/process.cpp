#include "platform/process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/console_internal.h"

namespace zd {
namespace {

// The coarse monotonic clock costs a few nanoseconds a call, against ~30 for steady_clock; the
// throttle asks it on every change of the screen model (millions in a build) and needs only
// millisecond resolution.
struct Clock {
    using time_point = std::chrono::nanoseconds;
    static time_point now() {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

bool g_live = false;              // stdout is a terminal: draw as we go
Clock::time_point g_last_draw{};  // throttles live drawing to about 20 pictures a second
constexpr auto kDrawInterval = std::chrono::milliseconds(50);

ExitHook g_exit_hook = nullptr;

bool g_raw = false;  // the terminal is in raw mode for a key wait
struct termios g_saved_mode;

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere left to report a failing screen
        }
        done += static_cast<std::size_t>(put);
    }
}

// A control byte from a data file (an ESC in a word, say) must not reach the terminal as a
// command: it is shown as '?'. C1 controls (128 to 159) count too, for 8-bit terminals.
std::string Printable(std::string text) {
    for (char& c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127 || (b >= 128 && b < 160)) c = '?';
    }
    return text;
}

std::string TrimmedRow(int row) {
    std::string text = Printable(console::Row(row));
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

int LastUsedRow() {
    for (int row = console::kRows; row >= 1; --row) {
        if (!TrimmedRow(row).empty()) return row;
    }
    return 0;
}

void Draw() {
    std::string picture = "\x1b[?25l";
    for (int row = 1; row <= console::kRows; ++row) {
        picture += "\x1b[" + std::to_string(row) + ";1H" + TrimmedRow(row) + "\x1b[K";
    }
    int column, row;
    console::internal::CursorOnScreen(&column, &row);
    picture += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[?25h";
    WriteAll(STDOUT_FILENO, picture);
    g_last_draw = Clock::now();
    console::TakeDirty();
}

void DrawIfDue() {
    if (Clock::now() - g_last_draw >= kDrawInterval) Draw();
}

// Rows 1 to the last non-blank one, trailing blanks cut, one '\n' per row.
void PrintScreen() {
    std::string text;
    int last = LastUsedRow();
    for (int row = 1; row <= last; ++row) text += TrimmedRow(row) + "\n";
    std::fflush(stdout);
    WriteAll(STDOUT_FILENO, text);
}

void WriteScreenFile() {
    const char* name = std::getenv("ZANDORE_SCREEN");
    if (name == nullptr || *name == '\0') return;
    std::FILE* out = std::fopen(name, "wb");
    if (out == nullptr) return;
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = console::Row(row) + "\n";
        std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fclose(out);
}

void RestoreTerminal() {
    if (g_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
        g_raw = false;
    }
}

void FinalScreen() {
    RestoreTerminal();
    if (g_live) {
        Draw();
        // Leave the picture in place and the shell's prompt below it.
        WriteAll(STDOUT_FILENO, "\x1b[" + std::to_string(LastUsedRow() + 1) + ";1H");
    } else {
        PrintScreen();
    }
    WriteScreenFile();
}

[[noreturn]] void Exit(int code) {
    if (g_exit_hook) {
        g_exit_hook(code);
        std::abort();  // a hook that returns breaks its contract
    }
    FinalScreen();
    std::fflush(stdout);
    std::exit(code);
}

extern "C" void OnSignal(int signal_number) {
    // Only async-signal-safe calls here: put the terminal back, then die of the signal.
    if (g_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    if (g_live) {
        static const char kShowCursor[] = "\x1b[?25h\r\n";
        (void)!::write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

bool OutputIsTerminal() {
    if (!::isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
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
    g_live = OutputIsTerminal();
    if (g_live) {
        WriteAll(STDOUT_FILENO, "\x1b[2J");
        console::internal::SetChangeHook(DrawIfDue);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, OnSignal);
    }
}

void ShowScreen(bool force) {
    if (!g_live) return;
    if (force) {
        Draw();
    } else if (console::TakeDirty()) {
        DrawIfDue();
    }
}

void Finish() { Exit(kExitDone); }

void Stop() { Exit(kExitStopped); }

void RuntimeError(int dos_error, std::string_view location) {
    if (g_exit_hook) {
        g_exit_hook(dos_error == 0 ? 1 : dos_error);
        std::abort();
    }
    FinalScreen();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", dos_error);
    std::string report = "Runtime error " + std::string(number) + " at " + std::string(location) + ".\n";
    std::fflush(stdout);
    WriteAll(STDERR_FILENO, report);
    int code = dos_error & 0xff;
    std::exit(code == 0 ? 1 : code);
}

void SetExitHook(ExitHook hook) { g_exit_hook = hook; }

int TerminalColumns() {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void WaitKey() {
    if (g_exit_hook) return;
    if (g_live) {
        Draw();
    } else {
        PrintScreen();
    }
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

}  // namespace zd
