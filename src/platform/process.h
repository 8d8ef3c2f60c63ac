// How a program starts and ends, waits for a key, and reports a run-time error.
//
// Exit status: 0 when the job is done, 1 for every stop with one of the system's messages, and the
// DOS error number for the run-time error report. Every exit path shows the final screen
// (platform/display.h): on a terminal the live picture stays; otherwise rows 1 to the last
// non-blank one are printed to standard output. ZANDORE_SCREEN=FILE also writes all 25 rows of
// 80 characters to FILE.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/status.h"

namespace zd::platform {

inline constexpr int kExitDone = 0;
inline constexpr int kExitStopped = 1;
inline constexpr int kExitUsage = 2;  // zdimport's wrong command line, as Unix tools have it

// Call first in main: clears the screen model, sets up the display and the signal handling.
void StartProgram();

// The job is done: show the final screen and exit 0.
[[noreturn]] void Finish();
// A stop with one of the system's messages (already written to the screen): exit 1.
[[noreturn]] void Stop();
// The same for a command line that cannot be run (zdimport): exit 2.
[[noreturn]] void StopUsage();
// The run-time error report: the screen, then "Runtime error NNN at LOCATION." on standard error,
// exit with the error number (a number of 0 is reported as 1 so the failure is never success).
[[noreturn]] void RuntimeError(int dos_error, std::string_view location);

// The reason of a stop, for the user: "PROGRAM: " and `line` on standard error, written as the
// program ends, after its screen (so a live screen is not drawn over). The last one given counts.
void SayWhy(std::string_view line);

// Ends the program as `status` says: a stop writes its line (if any, with its line end unless it
// has none) where the cursor stands and stops; a run-time error is reported. An ok status
// returns. A stop's reason (Status::why) is said as SayWhy says it.
void EndOn(const Status& status);

// Waits for one key and discards it. On a terminal, a raw read without echo (the mode restored
// after); otherwise one byte of standard input, the end of input counting as a key. The current
// screen is shown (printed, when not a terminal) first, so the prompt is seen.
void WaitKey();

// For in-process harnesses (tests, fuzz targets, replayed corpora): while an ExitTrap stands,
// every exit path above throws ProgramExit with the exit status the process would have had
// (and shows no screen), and a key wait returns at once.
struct ProgramExit {
    int status;
};
class ExitTrap {
  public:
    ExitTrap();
    ~ExitTrap();
    ExitTrap(const ExitTrap&) = delete;
    ExitTrap& operator=(const ExitTrap&) = delete;
};

// Fixes the C library's heap thresholds for a reader that takes and frees buffers of megabytes
// one after another: a buffer of `mapped` bytes or more is a mapping of its own, and a free top
// of the heap past `trimmed` bytes goes back to the system (glibc slides both up after the first
// large buffer is freed). Does nothing under a C library without them.
void FixHeapThresholds(std::size_t mapped, std::size_t trimmed);

}  // namespace zd::platform
