// zdunload [SOURCE [FLOPPY NAME]]: copies the concordance onto a set of floppy disks.
#include <string_view>
#include <vector>

#include "about/about.h"
#include "transfer/disk_set.h"

namespace {

// The usage line must stay equal to the zdunload entry of kPrograms in the about test, which takes
// the text up to the first newline.
constexpr std::string_view kHelp =
    "Usage: zdunload [SOURCE [FLOPPY-NAME]]\n"
    "Copies the concordance SOURCE (default ZANDORE.KJV) onto as many floppy disks as it takes,\n"
    "as FLOPPY-NAME (default A:ZANDORE.KJV) with its last character the disk's number. Drive A:\n"
    "is the directory ZANDORE_DRIVE_A names; ZANDORE_DISK_SIZE_A gives each disk a size. It\n"
    "waits for a key before each disk (</dev/null answers every prompt).\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status: 0 done, 1 stopped. See zdunload(1).\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (auto status = zd::about::Answer(arguments, "zdunload", kHelp)) return *status;
    // Control does not come back from this call: it reaches Unload::Run, which is [[noreturn]] and
    // leaves through Finish, Stop or an error exit.
    return zd::transfer::unload::Run(arguments);
}
