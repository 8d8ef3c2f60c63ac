// How the reliability tests judge a run after a fault: the inputs it must have left as they
// were, and whether it stopped the way a program of this system may stop.
#include <string>
#include <string_view>
#include <vector>

#include "jobs.h"

namespace zd::reliability {

using testkit::ReadFile;
using testkit::RunResult;

std::vector<std::string> ReadInputs(const Job& job, const std::string& root) {
    std::vector<std::string> bytes;
    for (const std::string& name : job.Inputs()) {
        std::string path = root + "/" + name;
        bytes.push_back(testkit::Exists(path) ? ReadFile(path) : "(missing)");
    }
    return bytes;
}

namespace {

// The number of the run-time error report that ends `err` ("Runtime error NNN at WHERE.\n"),
// or -1 when there is none. Written out by hand: std::regex draws false -Wmaybe-uninitialized
// warnings from GCC 12 under the sanitizers.
int ReportNumber(const std::string& err) {
    if (err.size() < 2 || err.compare(err.size() - 2, 2, ".\n") != 0) return -1;
    std::size_t start = err.rfind('\n', err.size() - 2);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string_view line(err.data() + start, err.size() - 1 - start);  // ends in '.'
    constexpr std::string_view kHead = "Runtime error ";
    for (std::size_t at = line.find(kHead); at != std::string_view::npos;
         at = line.find(kHead, at + 1)) {
        std::string_view rest = line.substr(at + kHead.size());
        auto digit = [&](std::size_t i) { return rest[i] >= '0' && rest[i] <= '9'; };
        // Three digits, " at ", at least one character, and the final '.'.
        if (rest.size() >= 9 && digit(0) && digit(1) && digit(2) && rest.substr(3, 4) == " at ") {
            return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
        }
    }
    return -1;
}

}  // namespace

std::string JudgeStop(const Job& job, const RunResult& run) {
    const std::string said = "\n" + run.out + run.err;
    if (run.exit_code >= 128)
        return "killed by signal " + std::to_string(run.exit_code - 128) + said;
    if (run.exit_code == 0) return "";
    const int report_number = ReportNumber(run.err);
    const bool reported = report_number >= 0;
    if (run.exit_code == 1) {
        if (reported) return "a run-time error report with exit code 1" + said;
        bool message = false;
        if (job.UsesScreen() && !run.screen.empty()) {
            for (int r = 1; r <= 25; ++r) message = message || !run.Row(r).empty();
        } else if (job.UsesScreen()) {
            // No screen file (it could not be created either): the final screen on standard
            // output is what the user saw.
            message = run.out.find_first_not_of("\n ") != std::string::npos;
        } else {
            // Our own programs print their messages as lines after their banner line.
            std::string said_text = run.out + run.err;
            message = said_text.find('\n') != std::string::npos &&
                      said_text.find_first_not_of("\n", said_text.find('\n')) != std::string::npos;
        }
        return message ? "" : "exit code 1 without a message" + said;
    }
    if (!job.UsesScreen()) return "exit code " + std::to_string(run.exit_code) + said;
    if (!reported)
        return "exit code " + std::to_string(run.exit_code) + " without the run-time error report" +
               said;
    if (report_number != run.exit_code) return "the report's number is not the exit code" + said;
    return "";
}

}  // namespace zd::reliability
