// The status window's second row as zdtally leaves it, for the counter's tests.
#pragma once

#include <string>

namespace zd::testtally {

// The verse text at column 1 and the match count at column 22.
inline std::string StatusRow(const std::string& verse, long long count) {
    std::string row = verse;
    row.resize(21, ' ');
    return row + std::to_string(count);
}

}  // namespace zd::testtally
