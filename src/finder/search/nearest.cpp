#include "finder/search/nearest.h"

#include <cstdlib>

#include "platform/block_reader.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::File;

int EditDistance(std::string_view a, std::string_view b, int limit) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows of the optimal string alignment table, kept from call to call: the nearest
    // words are sought among every word of the concordance.
    thread_local std::vector<int> before, previous, current;
    before.assign(m + 1, 0);
    previous.assign(m + 1, 0);
    current.assign(m + 1, 0);
    for (int j = 0; j <= m; ++j) previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int row_least = current[0];
        for (int j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            row_least = std::min(row_least, d);
        }
        if (row_least > limit) return limit + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], limit + 1);
}

std::vector<std::string> NearestInMaster(const std::string& master, const std::string& word) {
    // A second pass over the words, only when one was not found.
    File again;
    std::vector<std::string> near;
    if (again.OpenRead(master) == 0) {
        BlockReader source(again);
        concordance::EntryReader reader(source);
        near = NearestWords(reader, word);
    }
    return near;
}

}  // namespace zd::finder
