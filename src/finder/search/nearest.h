// The words of the concordance nearest to a word it does not have, for the message that says so.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "concordance/reader.h"

namespace zd::finder {

// Edit distance (insertions, deletions, substitutions, swaps of neighbours), or limit+1 when
// it is more than `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit);

// The words of the concordance nearest to `word` by edit distance: those at the least distance
// found, at most 2, and at most 3 of them in word order.
template <concordance::OffsetSource Source>
std::vector<std::string> NearestWords(concordance::EntryReader<Source>& reader,
                                      const std::string& word) {
    struct Near {
        int distance;
        std::string word;
    };
    std::vector<Near> near;
    concordance::ConcordanceEntry entry;
    while (reader.Next(entry, [](std::string_view) { return false; }) ==
           concordance::ReadStatus::kEntry) {
        int d = EditDistance(word, entry.word, 2);
        if (d <= 2) near.push_back({d, entry.word});
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    // Only the closest: a word one typo away hides those two away.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < near.size() && i < 3 && near[i].distance == near[0].distance; ++i)
        words.push_back(near[i].word);
    return words;
}

// NearestWords over the master file `master` (a DOS name), read once more from its start; none
// when it cannot be opened.
std::vector<std::string> NearestInMaster(const std::string& master, const std::string& word);

}  // namespace zd::finder
