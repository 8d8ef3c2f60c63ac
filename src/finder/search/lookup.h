// A lookup of plain words and WORD* prefixes: the verses that hold every one of them.
#pragma once

#include <vector>

#include "concordance/reader.h"
#include "finder/match/matcher.h"
#include "finder/query/words.h"
#include "finder/verse.h"

namespace zd::finder {

struct LookupResult {
    std::vector<Verse> verses;             // in every query's verses; sorted, without repeats
    ReadStatus status = ReadStatus::kEnd;  // kDamaged when the file broke before the end
};

// Reads entries until each query is passed by, and gives the verses that hold every query
// (a prefix query: any of its words).
template <OffsetSource Source>
LookupResult Lookup(EntryReader<Source>& reader, const std::vector<Query>& queries) {
    LookupResult result;
    std::vector<std::vector<Verse>> found(queries.size());
    ConcordanceEntry entry;
    for (;;) {
        result.status = reader.Next(entry, [&](std::string_view word) {
            for (const Query& query : queries) {
                if (Matches(query, word)) return true;
            }
            return false;
        });
        if (result.status != ReadStatus::kEntry) break;
        bool all_passed = true;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (Matches(queries[q], entry.word)) AppendVerses(entry.references, found[q]);
            if (!PassedBy(queries[q], entry.word)) all_passed = false;
        }
        if (all_passed) break;
    }
    if (result.status == ReadStatus::kDamaged || queries.empty()) return result;
    for (auto& verses : found) Normalise(verses);
    result.verses = std::move(found[0]);
    for (std::size_t q = 1; q < found.size(); ++q)
        result.verses = Intersect(result.verses, found[q]);
    if (result.status == ReadStatus::kEntry) result.status = ReadStatus::kEnd;
    return result;
}

}  // namespace zd::finder
