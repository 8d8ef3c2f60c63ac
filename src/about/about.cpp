/*
 * Answers a leading --help or --version before a program reads its own arguments: the text is
 * built whole, written in one go and flushed, and the outcome becomes the exit status.
 */
#include "about/about.h"

#include <cstdio>
#include <string>

namespace zd::about {

std::string_view Version() { return ZD_VERSION; }

std::string VersionLine(std::string_view program) {
    return std::string(program) + " (Zandore) " + std::string(Version());
}

std::optional<int> Answer(std::span<const std::string_view> arguments, std::string_view program,
                          std::string_view help) {
    if (arguments.empty()) return std::nullopt;
    std::string text;
    if (arguments[0] == "--help") {
        text = help;
    } else if (arguments[0] == "--version") {
        text = VersionLine(program) + "\n";
    } else {
        return std::nullopt;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Output is buffered, so a full disk may show only at the flush; both results must be good.
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fprintf(stderr, "%.*s: cannot write to standard output\n",
                 static_cast<int>(program.size()), program.data());
    return 1;
}

}  // namespace zd::about
