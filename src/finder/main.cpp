// zdfind: looks words up in the master concordance and prints plain lines.
#include <string_view>
#include <vector>

#include "finder/finder.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::finder::Run(arguments);
}
