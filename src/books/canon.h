// The books beyond the 66: the deuterocanonical and other books that Bibles of many churches
// carry (Tobit, Judith, Wisdom, Sirach, 1 to 4 Maccabees, ...). They are numbered from 67 on
// in the order USFM numbers them, and get book text files and abbreviations of their own in
// "ConBooks.txt" (TOB.TXT,TOB), so zdbuild, zdtally and zdfind use them like any other book.
#pragma once

#include <string>
#include <string_view>

namespace zd::books {

// Which books an import keeps: the 66 (the default, and what the book table has always held),
// or every book the text has.
enum class Canon { kProtestant, kAll };

// The first book number after the 66, and the count of all books known (66 and the others).
inline constexpr int kFirstOtherBook = 67;
int CanonBookCount();

// True for a book number beyond the 66.
inline bool IsOtherBook(int book) { return book >= kFirstOtherBook; }

// The USFM code, book text file name and abbreviation of a book beyond the 66 (67 to
// CanonBookCount()): "TOB", "TOB.TXT", "TOB".
std::string_view OtherBookCode(int book);
std::string OtherBookFile(int book);
std::string_view OtherBookAbbrev(int book);

// The names of a book beyond the 66, normalized (see NormalizeBookName), blank-separated; the
// USFM code and the OSIS name among them.
std::string_view OtherBookNames(int book);
int OtherBookOrdinal(int book);  // 1 for "1MA" (whose names get the digit in front), else 0

}  // namespace zd::books
