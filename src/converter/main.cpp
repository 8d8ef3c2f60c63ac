// zdconv INPUT OUTPUT: converts a version 2 concordance file into the version 3 layout.
#include <string_view>
#include <vector>

#include "converter/converter.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::converter::Run(arguments);
}
