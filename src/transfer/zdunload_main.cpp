// zdunload [SOURCE [FLOPPY NAME]]: copies the concordance onto a set of floppy disks.
#include <string_view>
#include <vector>

#include "transfer/disk_set.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::unload::Run(arguments);
}
