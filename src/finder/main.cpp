// zdfind: looks words up in the master concordance and prints plain lines.
#include <cstdio>
#include <string>
#include <vector>

#include "finder/finder.h"

int main(int argc, char** argv) {
    // A large output buffer: --dump of a whole Bible writes megabytes in short lines.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return zd::finder::RunFind(arguments);
}
