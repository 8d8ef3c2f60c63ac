// zdbuild FIRST LAST: builds the master concordance from the book texts FIRST to LAST.
#include <string_view>
#include <vector>

#include "builder/driver.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::builder::Run(arguments);
}
