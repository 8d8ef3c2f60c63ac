#include "finder/search/context.h"

#include <algorithm>

namespace zd::finder {

std::vector<PlannedLine> PlanContext(const std::vector<bool>& hit, std::size_t before,
                                     std::size_t after, bool& printed) {
    std::vector<PlannedLine> lines;
    const std::size_t n = hit.size();
    std::size_t next = 0;  // the first verse not printed yet
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!hit[i]) continue;
        std::size_t from = i >= before ? i - before : 0;
        from = std::max(from, next);
        if ((any || printed) && (from > next || !any)) {
            lines.push_back({LineKind::kSeparator, 0});
        }
        for (std::size_t k = from; k < i; ++k) lines.push_back({LineKind::kContext, k});
        lines.push_back({LineKind::kHit, i});
        next = i + 1;
        // The verses behind it, up to the next hit (which carries on the group).
        std::size_t to = std::min(n, i + 1 + after);
        for (std::size_t k = i + 1; k < to && !hit[k]; ++k) {
            lines.push_back({LineKind::kContext, k});
            next = k + 1;
        }
        any = true;
    }
    if (any) printed = true;
    return lines;
}

}  // namespace zd::finder
