// zdconv INPUT OUTPUT: converts a version 2 concordance file into the version 3 layout.
#include <string_view>
#include <vector>

#include "about/about.h"
#include "converter/converter.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: zdconv INPUT OUTPUT\n"
    "Converts the version 2 concordance INPUT into the version 3 layout, written to OUTPUT (DOS\n"
    "paths such as C:\\BIBLE\\OLD.KJV, or host paths). OUTPUT is replaced only when the\n"
    "conversion is whole.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status: 0 done, 1 stopped. See zdconv(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // argv + 1 leaves the program's name out, so arguments[0] is INPUT; with no arguments both
    // ends are equal and the vector is empty.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // A status from Answer ends the program here, before Run has touched the screen or either
    // file.
    if (auto status = zd::about::Answer(arguments, "zdconv", kHelp)) return *status;
    return zd::converter::Run(arguments);
}
