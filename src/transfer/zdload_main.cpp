// zdload [FLOPPY NAME [TARGET]]: joins a floppy disk set back into the concordance file.
#include <string_view>
#include <vector>

#include "about/about.h"
#include "transfer/disk_set.h"

namespace {

// The first line, up to its newline, is compared with the zdload entry of kPrograms in
// tests/about/about_test.cpp, which also looks for --version in the text, so change both together.
constexpr std::string_view kHelp =
    "Usage: zdload [FLOPPY-NAME [TARGET]]\n"
    "Joins the disk set that zdunload wrote (FLOPPY-NAME, default A:ZANDORE.KJV: A:ZANDORE.KJ1,\n"
    "A:ZANDORE.KJ2, ...) into the concordance TARGET (default ZANDORE.KJV), replaced only when\n"
    "the whole set is read. Drive A: is the directory ZANDORE_DRIVE_A names. It waits for a key\n"
    "before each disk (</dev/null answers every prompt).\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status: 0 done, 1 stopped. See zdload(1).\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // A status means Answer has dealt with the arguments, as for --help, and it becomes the exit
    // status before load::Run starts.
    if (auto status = zd::about::Answer(arguments, "zdload", kHelp)) return *status;
    return zd::transfer::load::Run(arguments);
}
