// Context verses, as grep's -B, -A and -C give context lines: the verses before and after each
// hit in the book's own order, and "--" between groups that do not touch.
#pragma once

#include <cstddef>
#include <vector>

namespace zd::finder {

enum class LineKind { kHit, kContext, kSeparator };

struct PlannedLine {
    LineKind kind = LineKind::kHit;
    std::size_t index = 0;  // the verse's place in the book (not for kSeparator)
};

// The lines to print for one book whose verses, in the order of its text, are hits where `hit`
// says so: every hit, up to `before` verses in front of it and `after` behind it (stopping at the
// book's ends), each verse once, and a separator between groups that do not touch. `printed`
// tells whether an earlier book printed lines, so that this book's first group is parted from
// them too, and is set when this book prints any.
std::vector<PlannedLine> PlanContext(const std::vector<bool>& hit, std::size_t before,
                                     std::size_t after, bool& printed);

}  // namespace zd::finder
