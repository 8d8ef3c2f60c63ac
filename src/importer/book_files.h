// The output of an import: one book text file per book in the scanner's format, "ConBooks.txt"
// where the books are not the built-in 66, an exclusion list if one was given, and "ZANDORE.DEF".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "importer/ascii_text.h"
#include "importer/bible_text.h"
#include "books/book_names.h"

namespace zd::importer {

using books::kBookCount;

// The verses of every book, already in the bytes of the book text files: byte 31, four bytes
// (the book's abbreviation from the built-in table, blank-padded: "GE  ", "1CO ", "JOEL"; the
// scanner does not look at them, a reader of the file does), chapter, ":", verse, one blank, the
// verse text in the scanner's ASCII, CR LF.
class BookCollection : public VerseSink {
  public:
    BookCollection();
    // Adds one verse at the end of its book. Throws ImportError when the book already holds a
    // verse with this chapter and verse number.
    void Verse(const SourceVerse& verse) override;

    bool Has(int book) const { return books_[book].verses > 0; }
    const std::string& Bytes(int book) const { return books_[book].bytes; }
    std::int64_t Verses(int book) const { return books_[book].verses; }
    std::int64_t TotalVerses() const { return total_verses_; }
    int BooksPresent() const;
    // True when exactly the built-in 66 books are present, so no "ConBooks.txt" is needed.
    bool AllBooks() const { return BooksPresent() == kBookCount; }
    const TextChanges& changes() const { return changes_; }

  private:
    struct Book {
        std::string bytes;
        std::int64_t verses = 0;
        std::vector<bool> seen;  // (chapter, verse) pairs already given
    };
    std::array<Book, kBookCount + 1> books_;
    std::int64_t total_verses_ = 0;
    TextChanges changes_;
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

// The longest "DIR=" value the settings can use whole: the data directory followed by a file
// name of up to 12 characters must fit the 255 characters of a path.
inline constexpr std::size_t kMaxDirValue = 243;

struct OutputResult {
    std::string dir_value;   // what "DIR=" holds: the output directory's absolute host path and '/'
    int books = 0;           // book files written
    bool book_list = false;  // "ConBooks.txt" written (else it was removed, if it stood there)
    bool exclude = false;    // "CONWORD.XCL" written
};

// Writes the output into the existing directory `out_dir` (a name for the path layer). Every file
// is first written in full under a temporary name ("GEN.TXT.part") and synced; then "ZANDORE.DEF"
// is removed, the files are renamed to their names, and a new "ZANDORE.DEF" is put in place last,
// so that a directory with a "ZANDORE.DEF" always holds a complete import. With
// `exclude_words` non-null, "CONWORD.XCL" is written with those words, one a line. Throws
// ImportError with the file and the DOS error (or "disk full") when a step fails; the temporary
// files written so far are removed then. A failure once the directory has begun to change
// throws ImportCutShort instead.
OutputResult WriteBookFiles(const BookCollection& books, std::string_view out_dir,
                            const std::vector<std::string>* exclude_words);

// The "DIR=" value for a directory whose absolute host path is `host_dir`: the path with a '/'
// behind it. Throws ImportError when the settings could not use it: longer than kMaxDirValue,
// holding a control byte (a line end would end the line), or starting with a drive letter form.
std::string DirValueFor(std::string_view host_dir);

}  // namespace zd::importer
