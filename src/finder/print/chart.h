// The --by-book printer's bar chart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zd::finder {

// Rows of a bar chart: label, count and a bar of '#' fitted into `width` columns, the longest
// bar for the greatest count and at least one '#' for any count.
struct ChartRow {
    std::string label;
    std::uint64_t count = 0;
};
std::vector<std::string> BarChart(const std::vector<ChartRow>& rows, int width);

// The width to fit: COLUMNS when it holds a positive number, else the terminal's width, else 80.
int OutputWidth(const char* columns_env, int terminal_columns);

}  // namespace zd::finder
