// Verse text as the scanner can take it: printable ASCII only.
//
// The scanner stops the whole build ("Garbage") at a control byte or a byte of 128 or more where
// a word may start, and byte 31 would start a verse. So every imported verse is brought to the
// bytes 32 to 126: UTF-8 punctuation and letters become their closest ASCII form (curly quotes,
// dashes, accented letters, ligatures), invisible characters (zero-width blanks, soft hyphens,
// combining accents) are dropped, and everything else - other scripts, symbols, control bytes,
// bytes that are not UTF-8 - becomes a blank.
//
// The table is our own and fixed, rather than iconv's //TRANSLIT: that answers by the locale and
// the C library's version ("?" in the C locale), and a "?" glued to a word would change what the
// scanner reads. Here the same input gives the same book files on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd::importer {

struct TextChanges {
    std::int64_t bytes = 0;     // input bytes that did not reach the output unchanged
    std::int64_t to_ascii = 0;  // characters given their ASCII form (or dropped as invisible)
    std::int64_t to_blank = 0;  // characters (or stray bytes) replaced by a blank
    std::int64_t not_utf8 = 0;  // bytes of 128 or more that were no part of a UTF-8 character

    TextChanges& operator+=(const TextChanges& o) {
        bytes += o.bytes;
        to_ascii += o.to_ascii;
        to_blank += o.to_blank;
        not_utf8 += o.not_utf8;
        return *this;
    }
};

// Appends `utf8` to `out` in the scanner's bytes (32 to 126) and adds what it changed to
// `changes`. Plain printable ASCII is copied as it is.
void AppendScannerText(std::string_view utf8, std::string& out, TextChanges& changes);

// The ASCII form of one code point: a text of 1 to 3 characters, an empty text for a character
// that is dropped, or nullptr when the table has none (the character becomes a blank).
const char* AsciiForm(char32_t code_point);

// `text` with every run of blanks (space, tab, CR, LF) made one space and none at either end:
// line ends and dropped markup leave such runs, and a verse is stored as one line.
std::string CollapseBlanks(std::string_view text);

}  // namespace zd::importer
