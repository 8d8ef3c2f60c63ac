// The concordance of Strong's numbers: where the source tags its words with numbers, the import
// writes beside the book texts a second data folder, STRONGS/, laid out as any other (book texts,
// ConBooks.txt, CONWORD.XCL, ZANDORE.DEF) for zdbuild to build as it builds the first: each verse
// holds the words that spell its numbers (strongs/number.h), once each, in the order they first
// stand. Its book list is the first folder's, so a reference names the same verse in both.
// STRONGS/MARKS/ holds, under the same book file names, one line a verse: which English words
// carry which number (strongs/marks.h), for zdfind to mark them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importer/book_files.h"

namespace zd::importer {

// The folder of the concordance of numbers, inside the data folder, and that of its marks.
inline constexpr std::string_view kStrongsFolder = "STRONGS";
inline constexpr std::string_view kMarksFolder = "MARKS";

// Takes every verse the readers give (after the BookCollection of the English text, which has
// refused what it refuses) and keeps its numbers and marks.
class StrongsCollection : public VerseSink {
  public:
    explicit StrongsCollection(CollectOptions options = {});
    void Verse(const SourceVerse& verse) override;

    // True when some verse carried a number.
    bool Any() const { return marks_count_ > 0; }
    std::int64_t TaggedVerses() const { return tagged_verses_; }
    std::int64_t MarkCount() const { return marks_count_; }
    std::size_t DistinctNumbers() const { return distinct_count_; }
    // The books in which no verse carries a number (known once Numbers() is made).
    int BooksWithoutNumbers() const { return books_without_numbers_; }

    // The book texts of the numbers and of the marks, all written (the first call finishes
    // them).
    const BookCollection& Numbers();
    const BookCollection& Marks() const { return marks_; }

    // From the first verse that carries a number on, the numbers' book texts and the marks go
    // to their parts in STRONGS/ and STRONGS/MARKS/ inside `books`' folder as they are read;
    // until then (and for a text without numbers) they are held, small as they are.
    void SpoolBeside(BookSpool& books) { books_spool_ = &books; }

  private:
    struct Title {
        int chapter = 0;
        int words = 0;
        std::vector<strongs::Mark> marks;
    };
    void StartSpools();

    CollectOptions options_;
    std::string words_;          // the words of the verse being read
    std::vector<Title> titles_;  // per book: the title that waits for its verse 1
    // Per book: a verse given, and one (not a title) with a number.
    std::vector<bool> book_seen_, book_has_words_;
    BookSpool* books_spool_ = nullptr;
    // The numbers' spool makes STRONGS/, the marks' then STRONGS/MARKS/ in it: dropped in the
    // other order, each takes its folder away again.
    std::optional<BookSpool> numbers_spool_, marks_spool_;
    BookCollection marks_;
    BookCollection numbers_;
    bool numbers_made_ = false;
    int books_without_numbers_ = 0;
    std::int64_t tagged_verses_ = 0, marks_count_ = 0;
    // The numbers met, one bit each: Hebrew from 0, Greek from kMaxNumber + 1.
    std::vector<bool> distinct_ = std::vector<bool>(2 * (strongs::kMaxNumber + 1), false);
    std::size_t distinct_count_ = 0;
};

struct StrongsReport {
    bool written = false;
    std::int64_t tagged_verses = 0;
    std::int64_t marks = 0;   // tagged words (a word of two numbers counts twice)
    std::size_t numbers = 0;  // distinct numbers
    std::string folder;       // the STRONGS folder's absolute host path and '/'
    int books = 0;
    int books_without_numbers = 0;
    std::vector<WordVerseCounter::Word> forced_exclusions;
    std::string master_moved_to;  // a master of earlier numbers, moved aside
    bool stale_removed = false;   // a source without numbers: the old folder's ZANDORE.DEF removed
};

// Writes STRONGS/ and STRONGS/MARKS/ into `out_dir` (where the book texts were written) when
// the collection holds numbers; otherwise removes STRONGS/ZANDORE.DEF of an earlier import, if
// one stands, so that no concordance of other texts answers for these. Throws ImportError as
// WriteBookFiles does.
StrongsReport WriteStrongsFiles(StrongsCollection& strongs, std::string_view out_dir,
                                const std::vector<std::string>& inputs);

}  // namespace zd::importer
