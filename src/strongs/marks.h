// Which English words of a verse carry which Strong's number: kept by zdimport beside the
// concordance of numbers (a marks file per book, one line a verse), read by zdfind to mark them.
//
// Words are counted as the book text's word rules begin them: a byte that does not end a word
// (booktext/words.h) standing at the start or behind one that does. The count is the same over
// the verse text with its blanks collapsed, so the importer can count over the text as read and
// zdfind over the line it prints.
//
// A verse's marks line: "H7225=1-3 H430=4 H853=5,9": each number once, in the order it first
// stands in the verse, with the words (1 for the first) that carry it, a range FIRST-LAST or one
// word, joined by ','.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "strongs/number.h"

namespace zd::strongs {

// Words first to last (1 for the verse's first word) carry `number`.
struct Mark {
    int first = 0, last = 0;
    Number number;
};

// Counts the words that begin in `text`, carrying over from one piece of a text to the next
// whether the last byte seen ended a word (true at the start of a verse).
class WordCounter {
  public:
    void Add(std::string_view text);
    int count() const { return count_; }
    // True when the last byte added belongs to a word, so the next byte may continue it.
    bool in_word() const { return !ended_; }

  private:
    int count_ = 0;
    bool ended_ = true;
};

// The start and the end (one past) of every word of `text`, in bytes.
struct WordSpan {
    std::size_t begin = 0, end = 0;
};
std::vector<WordSpan> WordSpans(std::string_view text);

// The marks line of a verse; empty when it has none.
std::string MarksLine(const std::vector<Mark>& marks);

// The marks of a line as MarksLine writes it, in that order; parts that are not a number and its
// ranges (a damaged file) are passed over.
std::vector<Mark> ParseMarksLine(std::string_view line);

}  // namespace zd::strongs
