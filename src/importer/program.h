// The program zdimport: turns a Bible text (verse per line as `bible -f` prints it, VPL, or USFM)
// into the book text files that zdbuild and zdtally scan, with "ConBooks.txt" where the books are
// not the built-in 66, and a "ZANDORE.DEF" that names the output directory.
#pragma once

#include <span>
#include <string_view>

namespace zd::importer {

// The command line behind the program's name; ends the program (Finish or Stop) except for
// --help and --version, whose exit status it returns.
int Run(std::span<const std::string_view> arguments);

}  // namespace zd::importer
