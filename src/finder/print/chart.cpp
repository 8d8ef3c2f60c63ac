/*
 * Turns counted rows into text lines with bars and picks the width to fit them into. BarChart goes
 * over the rows twice, first for the widest label, the widest count and the greatest count, then
 * to build the lines. Widths of labels are taken in bytes.
 */
#include "finder/print/chart.h"

#include <algorithm>

namespace zd::finder {

std::vector<std::string> BarChart(const std::vector<ChartRow>& rows, int width) {
    std::size_t label_width = 0, count_width = 0;
    std::uint64_t most = 0;
    for (const ChartRow& row : rows) {
        label_width = std::max(label_width, row.label.size());
        count_width = std::max(count_width, std::to_string(row.count).size());
        most = std::max(most, row.count);
    }
    // label, blank, count, blank, bar; a screen too narrow still gets a bar of one column.
    long bar_width = static_cast<long>(width) - static_cast<long>(label_width + count_width + 2);
    // The width is worked out in signed numbers, so a narrow screen gives a negative value to
    // raise here, not a huge one.
    bar_width = std::max(bar_width, 1L);
    std::vector<std::string> lines;
    for (const ChartRow& row : rows) {
        std::string line = row.label;
        line.append(label_width - row.label.size() + 1, ' ');
        std::string count = std::to_string(row.count);
        line.append(count_width - count.size(), ' ');
        line += count;
        std::uint64_t bar = 0;
        if (row.count > 0 && most > 0) {
            // Rounded to the nearest column, and never less than one for a book that has any.
            bar = (row.count * static_cast<std::uint64_t>(bar_width) * 2 + most) / (most * 2);
            // With 10 columns and a greatest count of 40, a count of 10 gives 240 / 80 = 3, while
            // 1 gives 60 / 80 = 0 and is raised to 1.
            bar = std::max<std::uint64_t>(bar, 1);
        }
        if (bar > 0) {
            line.push_back(' ');
            line.append(bar, '#');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int OutputWidth(const char* columns_env, int terminal_columns) {
    if (columns_env != nullptr && *columns_env != '\0') {
        long value = 0;
        bool digits = true;
        for (const char* p = columns_env; *p != '\0'; ++p) {
            // Checked before the next digit is added, so the value stays at or below 1000009 and
            // fits an int.
            if (*p < '0' || *p > '9' || value > 100000) {
                digits = false;
                break;
            }
            value = value * 10 + (*p - '0');
        }
        if (digits && value > 0) return static_cast<int>(value);
    }
    return terminal_columns > 0 ? terminal_columns : 80;
}

}  // namespace zd::finder
