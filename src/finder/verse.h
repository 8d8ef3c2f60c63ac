// A verse reference as zdfind passes it from layer to layer, and the sets of them a search
// combines: sorted vectors without repeats.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zd::finder {

struct Verse {
    std::uint8_t book = 0, chapter = 0, verse = 0;
    auto operator<=>(const Verse&) const = default;
};

// Appends the references of `bytes` (three per verse, a partial tail ignored) to `out`.
void AppendVerses(std::string_view bytes, std::vector<Verse>& out);

// Sorts and drops repeats.
void Normalise(std::vector<Verse>& verses);

// The verses in both, in either, in `a` but not `b` (each sorted, without repeats).
std::vector<Verse> Intersect(const std::vector<Verse>& a, const std::vector<Verse>& b);
std::vector<Verse> Union(const std::vector<Verse>& a, const std::vector<Verse>& b);
std::vector<Verse> Difference(const std::vector<Verse>& a, const std::vector<Verse>& b);

}  // namespace zd::finder
