// zdload [FLOPPY NAME [TARGET]]: joins a floppy disk set back into the concordance file.
#include <string_view>
#include <vector>

#include "transfer/disk_set.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::load::Run(arguments);
}
