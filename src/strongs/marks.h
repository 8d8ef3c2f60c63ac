// Which English words of a verse carry which Strong's number: kept by zdimport beside the
// concordance of numbers (a marks file per book, one line a verse), read by zdfind to mark them.
//
// Words are counted as the scanner records them: a run of bytes that do not end a word
// (booktext/words.h) is a word when it holds a letter (a run of digits or marks alone makes no
// entry). The count is the same over the verse text with its blanks collapsed, so the importer
// can count over the text as read and zdfind over the line it prints.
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

// Counts the words of a text given in pieces, carrying over from one piece to the next the word
// that runs on (a word counts at its first letter).
class WordCounter {
  public:
    void Add(std::string_view text);
    int count() const { return count_; }
    // True when a word runs through the end of what was added and has been counted: a byte that
    // continues it belongs to that word.
    bool in_counted_word() const { return in_run_ && lettered_; }

  private:
    int count_ = 0;
    bool in_run_ = false, lettered_ = false;
};

// Where each word of `text` stands: from its first letter to one past its last letter or
// apostrophe, so that a bracket or quote around it stays outside.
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
