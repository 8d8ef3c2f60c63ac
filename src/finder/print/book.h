// The concordance as a book: every word (or a part of them) with its heading, its count and
// its verses in keyword-in-context lines, then the words left out. Two forms: plain text, and
// one self-contained web page (book_html.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "finder/match/hits.h"
#include "finder/print/kwic.h"
#include "finder/print/word_list.h"

namespace zd::finder {

// What the book is written from, told before its first word.
struct BookPlan {
    std::vector<WordCount> words;          // the words to come, in order, with their counts
    std::vector<std::string> book_labels;  // [1..N] the book list's labels ([0] unused)
    std::vector<std::string> excluded;     // the exclusion list, in its order
    std::string title = "Concordance";
    std::size_t label_width = 0;  // the widest reference
    std::size_t width = 80;       // text: the line's width
};

// Writes into `out`, which the caller empties as it likes between calls.
class BookWriter {
  public:
    virtual ~BookWriter() = default;
    virtual void Begin(const BookPlan& plan, std::string& out) = 0;
    // A word's heading; `per_book[k]` its verses in book k (sized as the plan's labels).
    virtual void StartWord(const WordCount& word, const std::vector<std::uint32_t>& per_book,
                           std::string& out) = 0;
    // One verse of the word: its reference, its text and the word's places in it (may be none,
    // when the text does not show the word as the concordance recorded it).
    virtual void Line(std::string_view label, std::string_view text,
                      const std::vector<Span>& places, std::string& out) = 0;
    virtual void EndWord(std::string& out) = 0;
    virtual void End(std::string& out) = 0;
};

// Plain text: "lamb (100 verses)", its lines indented by two blanks, a blank line between
// words; at the end the excluded words, filled to the width, with a note.
std::unique_ptr<BookWriter> MakeTextBook();
// One HTML file, no fetches: see book_html.cpp.
std::unique_ptr<BookWriter> MakeHtmlBook();

// "lamb (100 verses)", the heading of a word in the text book.
std::string BookHeading(const WordCount& word);

// The note the book puts above the excluded words.
extern const char* const kExcludedNote;

}  // namespace zd::finder
