// What went wrong in a shared step, handed back to the program instead of ending it there. The
// program that owns the screen writes a stop's line where the cursor stands and stops (EndOn in
// platform/process.h), so its screens stay what they were; zdfind says it on standard error.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zd::platform {

struct [[nodiscard]] Status {
    enum class Kind { kOk, kStop, kRuntimeError };
    Kind kind = Kind::kOk;
    std::optional<std::string> line;  // kStop: the system's message line, if the stop has one
    bool end_line = true;             // kStop: the line ends with a line end (else the text stays)
    bool wait_key = false;            // kStop: a key is waited for before the stop
    int error = 0;                    // kRuntimeError: the DOS error number
    std::string location;             // kRuntimeError: what failed, as the report names it
    std::vector<std::string> lines;   // kStop: lines shown on lines of their own (a refusal)
    std::string why;  // kStop: the reason for the user, one line on standard error at the exit

    bool ok() const { return kind == Kind::kOk; }

    static Status Ok() { return {}; }
    // A stop with one of the system's messages; without a line when the step has shown or
    // written what it had to say itself.
    static Status Stop(std::optional<std::string> line = std::nullopt, bool end_line = true) {
        return {Kind::kStop, std::move(line), end_line, false, 0, {}, {}, {}};
    }
    // A stop whose lines start on a line of their own, wherever the cursor stands.
    static Status StopWithLines(std::vector<std::string> lines) {
        Status status = Stop();
        status.lines = std::move(lines);
        return status;
    }
    // The same stop, after a key wait (the merge's "Buffer overflow averted").
    Status WaitingForKey() && {
        wait_key = true;
        return std::move(*this);
    }
    // The same stop, with the reason said on standard error as the program ends.
    Status Because(std::string reason) && {
        why = std::move(reason);
        return std::move(*this);
    }
    // The run-time error report.
    static Status RuntimeError(int error, std::string location) {
        return {Kind::kRuntimeError, std::nullopt, true, false, error, std::move(location), {}, {}};
    }
};

}  // namespace zd::platform
