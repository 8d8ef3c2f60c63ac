// zdbuild FIRST LAST: builds the master concordance from the book texts FIRST to LAST.
#include <string_view>
#include <vector>

#include "about/about.h"
#include "builder/driver.h"

namespace {

// The adjacent literals join into one string, so lines break only at each \n, not where the source
// wraps.
constexpr std::string_view kHelp =
    "Usage: zdbuild FIRST LAST\n"
    "Builds the master concordance from the books FIRST to LAST (numbers in the book list, 1 to "
    "66\n"
    "with the built-in list): every word of their texts that is not on the exclusion list, with "
    "the\n"
    "verses in which it occurs. Reads ZANDORE.DEF in the current directory (DIR=, CONCORDANCE=,\n"
    "EXCLUDE=), then ConBooks.txt, CONWORD.XCL and the book texts in the data directory; writes "
    "the\n"
    "master (ZANDORE.KJV), BookDone and its work files.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status: 0 done, 1 stopped. See zdbuild(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // The program name is skipped: "zdbuild 1 66" gives the two views "1" and "66", which point
    // into argv.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The test is whether a status came back, not its value: a 0 also ends the program here,
    // before Run.
    if (auto status = zd::about::Answer(arguments, "zdbuild", kHelp)) return *status;
    return zd::builder::Run(arguments);
}
