// The shared settings of zdbuild and zdtally: the defaults file "ZANDORE.DEF" and the book list
// "ConBooks.txt" (or the 66 built-in books). Each program reads them once at start into its
// own records and hands them on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "books/book_names.h"
#include "concordance/layout.h"
#include "platform/status.h"

namespace zd::settings {

// A book's number is its reference byte in the concordance, so the list holds at most as many
// books as a reference byte has numbers.
inline constexpr int kMaxBooks = concordance::kLastReferenceNumber;
// The longest path the programs form from the settings (DIR= and a file name); the rest is cut.
inline constexpr std::size_t kMaxPath = 255;

struct SettingsRecord {
    std::string Dir;              // data directory, upper case, used exactly as written
    std::string ConcordanceName;  // Dir + concordance file name
    std::string ExcludeName;      // Dir + exclusion file name
    // COPY=, REFFILE=, TEXTB=, TEXTF=, BOARDERB=, BOARDERF= and REVERSEV= belong to the file's
    // format but to no program here: a line with one of them is read and changes nothing.
    // The names as ZANDORE.DEF writes them, for messages that name files as the user does
    // (zdfind's): the values of DIR=, CONCORDANCE= and EXCLUDE= cut as above but in their own
    // case, each empty when not given.
    struct Written {
        bool found = false;  // ZANDORE.DEF was read
        std::string dir, concordance, exclude;
    } written;
};

struct BookListRecord {
    int BookCount = 0;                                  // 0 to kMaxBooks
    std::array<std::string, kMaxBooks + 1> BookFile;    // [1..BookCount], at most 12 characters
    std::array<std::string, kMaxBooks + 1> BookAbbrev;  // [1..BookCount], at most 4 characters
    // [1..BookCount] BookFile in the case the book list writes it, for messages.
    std::array<std::string, kMaxBooks + 1> BookFileWritten;
};

// The built-in table of 66 books (kept in books/): file name and abbreviation of book k.
inline constexpr int kDefaultBookCount = books::kBookCount;
using books::DefaultBookAbbrev;
using books::DefaultBookFile;

// Fills every field of `settings` from "ZANDORE.DEF" in the current directory; a missing file (or
// a folder at its name), an unknown key or a bad value leaves the defaults. A file that is there
// but fails to open or to read is the run-time error report naming ZANDORE.DEF.
platform::Status ReadDefaults(SettingsRecord& settings);

// The path of book k of `books`: settings.Dir and its file name, cut to kMaxPath. zdbuild and
// zdtally scan it and zdfind reads verse texts from it, so all three name the same file.
std::string BookPath(const SettingsRecord& settings, const BookListRecord& books, int k);

// Fills `books` from settings.Dir + "ConBooks.txt", or from the built-in table when that file is
// missing (or a folder). Past 253 lines: a stop with "Only 253 books can be used." and no books;
// a list that fails to open or to read: the run-time error report naming it, and no books.
platform::Status ReadBookList(const SettingsRecord& settings, BookListRecord& books);

}  // namespace zd::settings
