// zdtally WORD [FIRST [LAST]]: in how many verses of the books FIRST to LAST the word occurs.
#include <string_view>
#include <vector>

#include "about/about.h"
#include "counter/counter.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: zdtally WORD [FIRST [LAST]]\n"
    "Counts the verses of the books FIRST to LAST (default: all) in which WORD occurs, to choose\n"
    "the exclusion list: a word in more than about 10,900 verses must be excluded. Reads\n"
    "ZANDORE.DEF in the current directory and the book texts it names.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status: 0 done, 1 stopped. See zdtally(1).\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (auto status = zd::about::Answer(arguments, "zdtally", kHelp)) return *status;
    return zd::counter::Run(arguments);
}
