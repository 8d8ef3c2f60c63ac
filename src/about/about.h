// --help and --version, the same on all seven programs: written to standard output, exit 0.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace zd::about {

// The project's version (CMake's project(VERSION)), one for every program and the package.
std::string_view Version();

// "PROGRAM (Zandore) VERSION", the --version line without its newline.
std::string VersionLine(std::string_view program);

// When the first argument is --help or --version: writes `help` or the version line to
// standard output and returns the exit status (0, or 1 with "PROGRAM: cannot write to standard
// output" on standard error when it could not be written);
// otherwise nothing, and the program reads its arguments as always.
std::optional<int> Answer(std::span<const std::string_view> arguments, std::string_view program,
                          std::string_view help);

}  // namespace zd::about
