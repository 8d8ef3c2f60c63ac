#include "finder/print/streams.h"

#include <cstdio>

#include "finder/finder.h"

namespace zd::finder {

void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void Complain(const std::string& message) {
    std::fflush(stdout);  // keep the order of lines when both streams go to one place
    std::fprintf(stderr, "zdfind: %s\n", message.c_str());
}

void CountToError(const std::string& line) {
    // Nothing to count for when the verses could not be written: Finish says so instead.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

int Finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zdfind: cannot write to standard output\n");
        return kExitError;
    }
    return status;
}

}  // namespace zd::finder
