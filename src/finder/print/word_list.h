// --words and --list: the words of the concordance with the number of verses each is in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finder/query/options.h"

namespace zd::finder {

struct WordCount {
    std::string word;
    std::uint64_t verses = 0;
};

// Puts the list in `order` (options.h): a list in the concordance's order stays as it is; by
// count, most verses first, then the concordance's order.
void SortWords(std::vector<WordCount>& words, WordOrder order);

// "lamb\t100"; a word byte that is not printable ASCII as \xNN, as --dump shows it.
std::string WordLine(const WordCount& word);
// {"word":"lamb","verses":100}
std::string WordJson(const WordCount& word);

}  // namespace zd::finder
