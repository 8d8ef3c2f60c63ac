// Book names of Bible texts: the common English names and abbreviations, the three-letter USFM
// codes and the abbreviations that Debian's `bible` program prints, each mapped to the book's
// position in the built-in table of 66 books. zdimport reads books by these names, zdfind takes
// them in book ranges and references.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd::books {

inline constexpr int kBookCount = 66;

// The key under which a name is looked up: ASCII letters in lower case; a leading ordinal
// ("1 ", "I ", "II. ", "First ", "2nd ") turned into its digit; blanks, dots and underscores
// dropped. "1 Sam." and "I Samuel" both give "1sam"/"1samuel"; "Song of Solomon" gives
// "songofsolomon".
std::string NormalizeBookName(std::string_view name);

// The book (1 to 66, in the order of the built-in table, or a book beyond them from 67 on, see
// canon.h) that `name` names, or 0 when the name is not known. Case, blanks, dots and the form
// of a leading ordinal do not matter.
int FindBook(std::string_view name);

// The built-in book list (book k of the 66, as zdbuild reads when no ConBooks.txt lists the
// books): the book text's file name ("GEN.TXT") and its abbreviation ("GE"); empty outside
// 1 to 66.
std::string_view DefaultBookFile(int book);
std::string_view DefaultBookAbbrev(int book);

// The USFM code of book k (1 to CanonBookCount()), e.g. "GEN", "1SA", "SNG", "TOB".
std::string_view UsfmCode(int book);

// USFM codes of files that hold no verses (front and back matter, glossary, ...); an import
// passes over such a file instead of calling its code an unknown book.
bool IsPeripheralUsfmCode(std::string_view code);

// Every name FindBook knows, normalized, with its book: for the tests, which check that no name
// is claimed by two books.
struct KnownName {
    std::string key;
    int book;
};
const std::vector<KnownName>& AllKnownNames();

}  // namespace zd::books
