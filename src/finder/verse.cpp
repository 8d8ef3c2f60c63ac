/*
 * Turns packed reference bytes into verses and combines verse lists with the standard sorted-range
 * algorithms, which is why a list must pass through Normalise, or already be in order without
 * repeats, before it is intersected, joined or subtracted.
 */
#include "finder/verse.h"

#include <algorithm>
#include <iterator>

#include "concordance/layout.h"

namespace zd::finder {

void AppendVerses(std::string_view bytes, std::vector<Verse>& out) {
    // Stops before a partial tail: at three bytes a reference, 7 bytes give those at 0 and 3, and
    // byte 6 is left.
    for (std::size_t i = 0; i + concordance::kReferenceSize <= bytes.size();
         i += concordance::kReferenceSize) {
        out.push_back({static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                       static_cast<std::uint8_t>(bytes[i + 2])});
    }
}

void Normalise(std::vector<Verse>& verses) {
    // A single entry is already in order; the merge of a prefix's words is not.
    if (!std::is_sorted(verses.begin(), verses.end())) std::sort(verses.begin(), verses.end());
    // Only neighbours are compared, so the order must be settled first.
    verses.erase(std::unique(verses.begin(), verses.end()), verses.end());
}

std::vector<Verse> Intersect(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

std::vector<Verse> Union(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> either;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(either));
    return either;
}

// Unlike the two above, the order of the arguments matters.
std::vector<Verse> Difference(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

}  // namespace zd::finder
