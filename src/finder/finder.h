// zdfind: looks words up in the master concordance and prints what it finds, in the manner of
// a Unix tool. The room is laid out in one direction (see run.cpp): the query, the matchers,
// the searcher and the printers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd::finder {

inline constexpr int kExitFound = 0;
inline constexpr int kExitNothing = 1;
inline constexpr int kExitError = 2;

// zdfind with its arguments (without the program name): writes to standard output and error and
// returns the exit status. Reads "ZANDORE.DEF" in the current directory and the book list.
int RunFind(const std::vector<std::string>& arguments);
// The program zdfind: RunFind with standard output in large blocks.
int Run(std::span<const std::string_view> arguments);

}  // namespace zd::finder
