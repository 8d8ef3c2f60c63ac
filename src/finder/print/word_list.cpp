/*
 * Orders a word list by verse count when asked, and writes one entry as tab-separated text or as a
 * JSON object, neither with a newline at its end.
 */
#include "finder/print/word_list.h"

#include <algorithm>

#include "concordance/layout.h"
#include "finder/print/json.h"

namespace zd::finder {

void SortWords(std::vector<WordCount>& words, WordOrder order) {
    if (order != WordOrder::kCount) return;
    // Stable, so words with equal counts keep the order they came in.
    std::stable_sort(words.begin(), words.end(),
                     [](const WordCount& a, const WordCount& b) { return a.verses > b.verses; });
}

std::string WordLine(const WordCount& word) {
    return concordance::Printable(word.word) + "\t" + std::to_string(word.verses);
}

std::string WordJson(const WordCount& word) {
    return "{\"word\":\"" + JsonEscaped(word.word) +
           "\",\"verses\":" + std::to_string(word.verses) + "}";
}

}  // namespace zd::finder
