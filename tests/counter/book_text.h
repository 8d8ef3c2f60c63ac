// Book texts for the counter's tests: verses in the layout the scanner reads.
#pragma once

#include <string>

namespace zd::testbook {

// Byte 31, four bytes the scanner does not look at, "chapter:verse", one blank, the text and a
// line end.
inline std::string Verse(int chapter, int verse, const std::string& text,
                         const std::string& four = "@@@@") {
    return "\x1f" + four + std::to_string(chapter) + ":" + std::to_string(verse) + " " + text +
           "\r\n";
}

// The status window's second row as the counter leaves it: the verse text at column 1 and the
// match count at column 22.
inline std::string StatusRow(const std::string& verse, long long count) {
    std::string row = verse;
    row.resize(21, ' ');
    return row + std::to_string(count);
}

}  // namespace zd::testbook
