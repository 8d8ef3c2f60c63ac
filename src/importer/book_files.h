// The output of an import: one book text file per book in the scanner's format, "ConBooks.txt"
// where the books are not the built-in 66, an exclusion list if one was given, and "ZANDORE.DEF".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "books/book_names.h"
#include "books/canon.h"
#include "importer/ascii_text.h"
#include "importer/bible_text.h"
#include "importer/book_spool.h"
#include "importer/exclusions.h"

namespace zd::importer {

using books::Canon;
using books::kBookCount;

// What a BookCollection keeps of what the readers give it.
struct CollectOptions {
    Canon canon = Canon::kProtestant;  // books beyond the 66 only with kAll
    bool psalm_titles = false;  // a chapter's title (verse 0) in front of its verse 1, not left out
    // The verses of each word counted (words(), RefuseBooksPastTheBuild): not for a book text
    // no zdbuild reads, such as the marks of Strong's numbers.
    bool count_words = true;
};

// What was left out or joined, for the report.
struct CollectCounts {
    std::int64_t numbered_zero = 0;  // verses and titles numbered 0 (or in chapter 0) left out
    std::int64_t titles_joined = 0;  // titles put in front of their verse 1
    std::int64_t ranges = 0;         // verse ranges stored under their first verse
    std::vector<std::string> other_books_left_out;  // USFM codes, in book order
};

// The verses of every book, already in the bytes of the book text files: byte 31, four bytes
// (the book's abbreviation from the built-in table, blank-padded: "GE  ", "1CO ", "JOEL"; the
// scanner does not look at them, a reader of the file does), chapter, ":", verse, one blank, the
// verse text in the scanner's ASCII, CR LF.
class BookCollection : public VerseSink {
  public:
    explicit BookCollection(CollectOptions options = {});
    // Adds one verse at the end of its book. Throws ImportError when the book already holds a
    // verse with this chapter and verse number. A verse of a book beyond the 66 is left out
    // unless the canon is kAll; one numbered 0 is left out, or with psalm_titles a title is
    // kept for the chapter's verse 1.
    void Verse(const SourceVerse& verse) override;

    // From now on the book texts and original lines go to `spool` as they grow (what is held
    // goes there at once), instead of staying in memory until written. The spool outlives the
    // collection's use.
    void SpoolTo(BookSpool& spool);
    BookSpool* spool() const { return spool_; }
    // Writes what is still held to the spool, once the last verse is in.
    void Finish();

    bool Has(int book) const { return books_[book].verses > 0; }
    // The bytes of a book text held in memory: all of it unless spooled.
    const std::string& Bytes(int book) const { return books_[book].bytes; }
    std::int64_t Verses(int book) const { return books_[book].verses; }
    std::int64_t TotalVerses() const { return total_verses_; }
    int BooksPresent() const;
    // True when exactly the built-in 66 books are present, so no "ConBooks.txt" is needed.
    bool AllBooks() const;
    const TextChanges& changes() const { return changes_; }
    // The lines of the original text file for a book (empty when every verse of it is ASCII
    // that the folding left as it was).
    const std::string& OriginalLines(int book) const { return books_[book].original_lines; }
    // True when some verse of the book has its line of the original text.
    bool HasOriginal(int book) const { return books_[book].original > 0; }
    std::int64_t OriginalVerses() const { return original_verses_; }
    CollectCounts Counts() const;
    // The verses of every word written, by the scanner's word rules.
    const WordVerseCounter& words() const { return words_; }
    // Throws ImportError naming the first book from which zdbuild would record more than
    // kMaxBookWords words, the words of `excluded` left out (and the verse, when one verse alone
    // holds more), so that no import zdbuild must stop on is written.
    void RefuseBooksPastTheBuild(const std::vector<std::string>& excluded) const;

  private:
    struct Book {
        std::string bytes;
        std::int64_t verses = 0;
        std::vector<bool> seen;     // (chapter, verse) pairs already given
        std::int64_t left_out = 0;  // verses of a book beyond the 66 left out
        int title_chapter = 0;      // the chapter whose title waits for its verse 1
        std::string title;
        std::int64_t words = 0;       // the words zdbuild would record, exclusions aside
        std::int64_t most_words = 0;  // in one verse: that verse's, and its reference
        std::string most_words_at;
        std::string original_lines;  // booktext/original_text.h
        std::int64_t original = 0;   // verses with an original line
    };
    // Hands book `k`'s bytes and original lines to the spool; `leave`: the book is done for
    // now, and its memory goes.
    void Spill(int k, bool leave);
    CollectOptions options_;
    std::vector<Book> books_;  // [1..CanonBookCount()]
    int last_book_ = 0;        // the book of the verse before
    std::int64_t total_verses_ = 0;
    TextChanges changes_;
    folding::Folder folder_;
    std::string original_;  // the verse being added, as the text gave it
    std::int64_t original_verses_ = 0;
    CollectCounts counts_;
    WordVerseCounter words_;
    BookSpool* spool_ = nullptr;
};

// Thrown by WriteBookFiles when a step fails after the directory began to change: an old file
// was removed or a new one put in place. Until the new "ZANDORE.DEF" stands the directory holds
// none, so zdbuild does not take the mix of new and old files for an import.
class ImportCutShort : public ImportError {
  public:
    ImportCutShort(const std::string& what, bool defaults_in_place)
        : ImportError(what), defaults_in_place_(defaults_in_place) {}
    // True only when the failure came after the last file, "ZANDORE.DEF", was in place.
    bool defaults_in_place() const { return defaults_in_place_; }

  private:
    bool defaults_in_place_;
};

// What "DIR=" of the ZANDORE.DEF written holds: the folder itself. The programs read
// ZANDORE.DEF in the folder they run in (zdfind -C changes to it), so the books, the master and
// the folder STRONGS/ are found wherever the folder has been moved or copied.
inline constexpr std::string_view kDirValue = "./";

struct OutputResult {
    std::string folder;      // the output directory's absolute host path and '/', for the report
    std::string dir_value;   // what "DIR=" holds: kDirValue
    int books = 0;           // book files written
    bool book_list = false;  // "ConBooks.txt" written (else it was removed, if it stood there)
    bool exclude = false;    // "CONWORD.XCL" written
    bool original = false;   // "ORIGINAL.TXT" written (else it was removed, if it stood there)
    std::string master_moved_to;  // the master of earlier texts, moved aside to this name
};

// The master that zdbuild makes in the output directory under the ZANDORE.DEF written here.
inline constexpr std::string_view kMasterName = "ZANDORE.KJV";

// Writes the output into the existing directory `out_dir` (a name for the path layer). Every file
// is first written in full under a temporary name ("GEN.TXT.part") and synced; then "ZANDORE.DEF"
// is removed, the files are renamed to their names, and a new "ZANDORE.DEF" is put in place last,
// so that a directory with a "ZANDORE.DEF" always holds a complete import. With
// `exclude_words` non-null, "CONWORD.XCL" is written with those words, one a line. Throws
// ImportError with the file and the DOS error (or "disk full") when a step fails; the temporary
// files written so far are removed then. A failure once the directory has begun to change
// throws ImportCutShort instead.
// Before anything is written, an output file that is one of `inputs` (the same file, or the same
// name but for case in that directory) is refused with an ImportError.
OutputResult WriteBookFiles(const BookCollection& books, std::string_view out_dir,
                            const std::vector<std::string>* exclude_words,
                            const std::vector<std::string>& inputs = {});

}  // namespace zd::importer
