// The hits of a verse text: where the words and phrases a search matched stand in it, found
// with the word rules of the book texts, so that what is marked is what the search counted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "finder/verse.h"

namespace zd::finder {

// Bytes [begin, end) of a verse text.
struct Span {
    std::size_t begin = 0, end = 0;
    bool operator==(const Span&) const = default;
};

// One word of a text as the scanner reads it: `word` is what the build records (lower case, at
// most 16 letters, 's dropped); `at` the bytes that show it, from its first letter to its last
// letter or apostrophe, so that a quote or bracket around it is not marked.
struct TextWord {
    Span at;
    std::string word;
};

// Folds a piece of a verse's original UTF-8 text to the ASCII of the book texts (the folding
// room's Folder::Fold, as zdimport folded the text).
using FoldText = std::function<std::string(std::string_view)>;

// The words of `text` in order, read as the scanner reads a verse. Runs without a letter give
// no word, as they give no entry.
std::vector<TextWord> TextWords(std::string_view text);

// The words of a verse (1 for its first) that carry a Strong's number asked: a mark no test of
// the word itself can find, read from the marks zdimport kept.
using CarriedWords = std::function<std::vector<int>(const Verse&)>;

// What a search asks to see marked: words tested one by one (a word, a pattern, a regular
// expression, the forms of a stem), phrases, recorded words that must stand in a row, and the
// words that carry the numbers asked.
struct HitTest {
    std::vector<std::function<bool(std::string_view word)>> words;
    std::vector<std::vector<std::string>> phrases;
    CarriedWords carried;
    FoldText fold;  // set where the texts shown may be original UTF-8 (OriginalTextWords)
    bool empty() const { return words.empty() && phrases.empty() && !carried; }
};

// The words of a verse's original text (UTF-8, as the Bible gives it): each run of bytes
// between blanks folded by `fold` and read by the word rules; every word of a run shows as the
// run, less the ASCII bytes other than letters at its ends. ASCII text is read as TextWords.
std::vector<TextWord> OriginalTextWords(std::string_view text, const FoldText& fold);

// The words of a shown verse text: OriginalTextWords when `test` folds and the text is not
// ASCII, else TextWords.
std::vector<TextWord> ShownWords(std::string_view text, const HitTest& test);

// The spans of `words` (from TextWords) that `test` matches, in text order; a phrase's span runs
// from its first word to its last. Overlapping spans are joined.
std::vector<Span> FindHits(const std::vector<TextWord>& words, const HitTest& test);

// The hits of `verse`, shown as `text`: FindHits over its words, and the words that carry a
// number asked, counted as zdimport counted them (strongs/marks.h) where the text is ASCII, the
// words of its folded runs where it is the original UTF-8.
std::vector<Span> VerseHits(const Verse& verse, std::string_view text, const HitTest& test);

}  // namespace zd::finder
