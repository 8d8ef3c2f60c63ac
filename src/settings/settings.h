// The shared settings of zdbuild and zdtally: the defaults file "ZANDORE.DEF" and the book list
// "ConBooks.txt" (or the 66 built-in books). Filled once at start, read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

inline constexpr int kMaxBooks = 253;

struct SettingsRecord {
    std::string Dir;             // data directory, upper case, used exactly as written
    std::string ConcordanceName; // Dir + concordance file name
    std::string ExcludeName;     // Dir + exclusion file name
    std::string CopyName;
    std::string RefFileName;
    std::int16_t TextB = 0, TextF = 14, BoarderB = 0, BoarderF = 14;
    std::int16_t ReverseV = 48;
};

struct BookListRecord {
    int BookCount = 0;                               // 0 to kMaxBooks
    std::array<std::string, kMaxBooks + 1> BookFile;   // [1..BookCount], at most 12 characters
    std::array<std::string, kMaxBooks + 1> BookAbbrev; // [1..BookCount], at most 4 characters
};

// The one instance of each, for the whole run.
extern SettingsRecord Settings;
extern BookListRecord BookList;

// The built-in table of 66 books: file name and abbreviation of book k (1-based).
inline constexpr int kDefaultBookCount = 66;
std::string_view DefaultBookFile(int k);
std::string_view DefaultBookAbbrev(int k);

// Fills every field of Settings from "ZANDORE.DEF" in the current directory; a missing file, an
// unknown key or a bad value leaves the defaults. Always returns.
void ReadDefaults();

// Fills BookList from Settings.Dir + "ConBooks.txt", or from the built-in table when that file
// cannot be opened. Stops the program with "Only 253 books can be used." past 253 lines.
void ReadBookList();

// Turns a to z into A to Z in place; every other character stays.
void UpperCaseText(std::string& text);

// The shared reading of a whole number from text: leading blanks skipped, an optional '+' or
// '-', then decimal digits, or '$' and hexadecimal digits, and nothing after them. Any other
// text, the empty text included, gives 0.
std::int64_t ReadWholeNumber(std::string_view text);
// The same reading, telling a text that is no number (nullopt) from the number 0: the command
// line of zdtally treats "0" and "x" differently.
std::optional<std::int64_t> TryReadWholeNumber(std::string_view text);

}  // namespace zd
