#include "platform/display.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/console_internal.h"
#include "platform/file.h"

namespace zd::platform {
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
std::string g_output_failure;     // the first screen output that could not be written, and why
Clock::time_point g_last_draw{};  // throttles live drawing to about 20 pictures a second
constexpr auto kDrawInterval = std::chrono::milliseconds(50);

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

void NoteFailure(std::string what, int error) {
    if (g_output_failure.empty()) g_output_failure = what + ": " + std::strerror(error);
}

// Standard output is the screen: a write that fails there is kept and reported at exit.
void WriteScreen(const std::string& text) {
    if (FaultOnStandardOutput()) return NoteFailure("Cannot write to standard output", EIO);
    if (int error = display::WriteAll(STDOUT_FILENO, text); error != 0) {
        NoteFailure("Cannot write to standard output", error);
    }
}

void Draw() {
    std::string picture = "\x1b[?25l";
    for (int row = 1; row <= console::kRows; ++row) {
        picture += "\x1b[" + std::to_string(row) + ";1H" + TrimmedRow(row) + "\x1b[K";
    }
    int column, row;
    console::internal::CursorOnScreen(&column, &row);
    picture += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[?25h";
    WriteScreen(picture);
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
    if (std::fflush(stdout) != 0) NoteFailure("Cannot write to standard output", errno);
    WriteScreen(text);
}

// The lines the program kept (console::KeepLines), whole. A control byte still becomes '?' (the
// text may be shown on a terminal later); bytes of 128 and more stay, as UTF-8 file names need.
void PrintKeptLines(const std::string& lines) {
    std::string text = lines;
    for (char& c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b < 32 && c != '\n') || b == 127) c = '?';
    }
    if (std::fflush(stdout) != 0) NoteFailure("Cannot write to standard output", errno);
    WriteScreen(text);
}

void WriteScreenFile() {
    const char* name = std::getenv("ZANDORE_SCREEN");
    if (name == nullptr || *name == '\0') return;
    const std::string what = std::string("Cannot write the screen to ") + name;
    std::FILE* out = std::fopen(name, "wb");
    if (out == nullptr) return NoteFailure(what, errno);
    bool written = true;
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = console::Row(row) + "\n";
        written = written && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    }
    written = std::fflush(out) == 0 && written;
    const int error = errno;
    if (std::fclose(out) != 0 || !written) NoteFailure(what, written ? errno : error);
}

bool OutputIsTerminal() {
    if (!::isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

void ShowScreen(bool force) {
    if (!g_live) return;
    if (force) {
        Draw();
    } else if (console::TakeDirty()) {
        DrawIfDue();
    }
}

int TerminalColumns() {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

namespace display {

void Start() {
    g_live = OutputIsTerminal();
    if (g_live) {
        WriteScreen("\x1b[2J");
        console::internal::SetChangeHook(DrawIfDue);
    }
}

bool Live() { return g_live; }

void ShowForKey() {
    if (g_live) {
        Draw();
    } else {
        PrintScreen();
    }
}

void ShowFinal() {
    if (g_live) {
        Draw();
        // Leave the picture in place and the shell's prompt below it.
        WriteScreen("\x1b[" + std::to_string(LastUsedRow() + 1) + ";1H");
    } else if (const std::string* lines = console::internal::KeptLines()) {
        PrintKeptLines(*lines);
    } else {
        PrintScreen();
    }
    WriteScreenFile();
}

int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return EIO;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

const std::string& OutputFailure() {
    if (std::fflush(stdout) != 0) NoteFailure("Cannot write to standard output", errno);
    return g_output_failure;
}

}  // namespace display
}  // namespace zd::platform
