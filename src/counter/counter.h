// zdtally: counts in how many verses one word occurs over a range of books, so that the user can
// choose the words to put on the exclusion list. It reads the same settings and book list as
// zdbuild and scans with the same scanner; its only output is the screen (and the "Garbage" line
// of a bad byte).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scanner/scanner.h"

namespace zd::counter {

inline constexpr int kMaxSearchWord = 16;

// The first line of the screen's banner (row 16) and the usage text (rows 17 to 24).
inline constexpr std::string_view kTallyBanner = "ZDTALLY - counts the verses that hold a word";
inline constexpr std::string_view kTallyUsage[8] = {
    "This program will search the Bible for a word and give the count.",
    "It is intended to be used with concordance building programs.",
    "It requires the entry of the word after the program name.",
    "An optional book range can be entered after the word.",
    "Example: \"ZDTALLY word 1 1\"",
    "This will search for the word \"word\" in the first book only.",
    "\"ZDTALLY word 1 66\" will search 66 books.",
    "\"ZDTALLY word\" will search all books by default.",
};

// Argument 1 cut to its first 16 characters, A to Z made a to z; every other byte stays (so a
// word typed with an apostrophe or a digit can never match).
std::string MakeSearchWord(std::string_view argument);

// The books to scan, first to last; none when first > last.
struct BookRange {
    int first = 1;
    int last = 0;
};

// Arguments 2 and 3, each cut to its first 3 characters and read as a whole number. A missing
// or non-numeric first gives 1, and so does a first below 1 (the list is numbered from 1); a
// missing or non-numeric last gives `book_count`, and a last above it is lowered to it.
BookRange ReadBookRange(std::optional<std::string_view> first_argument,
                        std::optional<std::string_view> last_argument, int book_count);

// The word step: counts the verses whose words begin with the search word. After a match the
// rest of the verse is skipped. By default the scan resumes on the verse marker the skip stops
// on, so that the marker is parsed (its four bytes are never read as a word and the status
// window shows the right verse); AfterSkip::kPassMarker gives the older behaviour of stepping
// over the marker byte.
class CountWord : public scanner::WordStep {
  public:
    explicit CountWord(std::string_view search_word,
                       scanner::AfterSkip after = scanner::AfterSkip::kParseMarker);
    // Compares the run of letters a to z at the start of the word (never more than 16); on a
    // match adds 1, shows the count at column 22 of the status window's second row, and skips
    // to the next verse marker.
    void Word(const scanner::WordRecord& record) override;
    // Only the search word counts: the scan may pass over verses that cannot hold it.
    std::string_view OnlyWord() const override { return {word_, length_}; }
    // 64 bits: a list of up to 253 books can hold far more than 32,767 matching verses.
    std::int64_t MatchCount() const { return match_count_; }

  private:
    char word_[kMaxSearchWord] = {};
    std::size_t length_ = 0;
    scanner::AfterSkip after_;
    std::int64_t match_count_ = 0;
};

// The program zdtally: settings, command line, banner, the book loop and the result line. Ends
// the program: Finish() after the result line, Stop() after a message.
int Run(std::span<const std::string_view> arguments);

}  // namespace zd::counter
