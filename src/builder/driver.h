// zdbuild's driver: the start-up, the book range of the command line, and each book's road from
// the scan through the merge to "BookDone" and the verification, last book of the range first.
#pragma once

#include <span>
#include <string_view>

#include "scanner/work_files.h"

namespace zd::builder {

inline constexpr std::string_view kBuilderBanner =
    "ZDBUILD version 3.0 - builds the concordance from the book texts";
inline constexpr std::string_view kBuilderUsage1 =
    "This program will build a concordance from books listed in CONBOOK.TXT.";
inline constexpr std::string_view kBuilderUsage2 =
    "To run it, please read the documentation in ZANDORE.PRN.";

// A book number from the command line: the argument's first 3 characters read as a whole
// number; text that is not a number (the empty text of a missing argument too) gives 0.
int ReadBookNumber(std::string_view argument);

// Runs zdbuild with the command-line arguments after the program name and returns when every
// book of the range is built. Stops the program (exit 1) with the usage text when either book
// number is outside 1 to BookCount, and wherever a called step stops it.
void RunBuilder(std::span<const std::string_view> arguments);

// The program zdbuild: RunBuilder on a fresh screen, then the final screen and exit 0.
int Run(std::span<const std::string_view> arguments);

}  // namespace zd::builder
