// The verses as the Bible text gave them, before they were folded into the book texts' ASCII:
// "ORIGINAL.TXT" in the data folder, written by zdimport, read by zdfind to show a verse as it
// stands in the Bible. The old programs never read it.
//
// The file holds a line for every verse whose text differs from its book text (an ASCII Bible
// gives none, and then no file): after a first line "zandore original text 1, N books", N lines
// "BBB OFFSET", the byte where the verses of book BBB begin (0 for a book without any), then
// one line per verse in book order, "CCC:VVV HASH TEXT": chapter and verse, three digits each;
// HASH, eight hex digits, the FNV-1a hash of the verse's text in the book text, so that a book
// text edited since the import is noticed; and the UTF-8 text, on one line. BBB is the book's
// number in the book list. man zandore-original(5) has it in full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace zd::booktext {

inline constexpr std::string_view kOriginalTextName = "ORIGINAL.TXT";

// The FNV-1a hash (32 bits) of a verse's text in its book text, between the blank behind the
// verse number and the line end, as read on one line: control bytes as blanks, runs of blanks
// as one, none at either end (so the raw bytes and zdfind's one-line text hash alike).
std::uint32_t VerseTextHash(std::string_view text);

// Appends the line of one verse to `lines`, the lines of its book; control bytes in `text` (line
// ends, tabs) become blanks.
void AppendOriginalLine(std::string& lines, int chapter, int verse, std::string_view book_text,
                        std::string_view text);

// The whole file: books[k - 1] holds the lines of book k, in verse order.
std::string OriginalTextFile(const std::vector<std::string_view>& books);
// The file's first line and index, for books whose lines hold sizes[k - 1] bytes: what the
// file holds before the lines themselves.
std::string OriginalTextIndex(const std::vector<std::int64_t>& sizes);

// The file of one data folder, read a book at a time.
class OriginalText {
  public:
    // Opens `dos_name`; an absent or unreadable file, or one of another layout, gives an
    // OriginalText that finds nothing.
    explicit OriginalText(std::string_view dos_name);
    // The original text of a verse whose book text is `book_text`, or nullopt when the file has
    // none, or the book text changed since the import.
    std::optional<std::string_view> Find(int book, int chapter, int verse,
                                         std::string_view book_text);

  private:
    bool LoadBook(int book);

    platform::File file_;
    std::vector<std::int64_t> offsets_;  // [book - 1]; the end of the file last
    int loaded_ = 0;                     // the book whose lines are in lines_
    std::string lines_;
};

}  // namespace zd::booktext
