// zdtally WORD [FIRST [LAST]]: in how many verses of the books FIRST to LAST the word occurs.
#include <string_view>
#include <vector>

#include "counter/counter.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::counter::Run(arguments);
}
