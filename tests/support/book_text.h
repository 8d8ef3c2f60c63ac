// Book text files for the tests: plain bytes with verse markers (byte 31, four bytes the scanner
// does not read, chapter ':' verse ' '), as the scanner and zdtally read them.
#pragma once

#include <string>
#include <string_view>

namespace zd::testkit {

inline constexpr char kVerseMarkerByte = 31;

// A verse marker with the chapter and verse texts exactly as given (they need not be numbers)
// and the four unread bytes `filler` (four blanks unless a test wants them seen as text).
inline std::string VerseMarkerText(std::string_view chapter, std::string_view verse,
                                   std::string_view filler = "    ") {
    std::string text(1, kVerseMarkerByte);
    text += filler;
    text += chapter;
    text += ':';
    text += verse;
    text += ' ';
    return text;
}

// A verse marker for chapter:verse followed by the verse's text.
inline std::string Verse(int chapter, int verse, std::string_view text = {}) {
    return VerseMarkerText(std::to_string(chapter), std::to_string(verse)) + std::string(text);
}

// A verse as a line of a book text: the marker with `filler` (four bytes that are text if they
// were ever read as such), the verse's text and CR LF.
inline std::string VerseLine(int chapter, int verse, std::string_view text,
                             std::string_view filler = "@@@@") {
    return VerseMarkerText(std::to_string(chapter), std::to_string(verse), filler) +
           std::string(text) + "\r\n";
}

// `text` padded with blanks (or `fill`) to exactly `size` bytes; `text` must not be longer.
inline std::string PadTo(std::string text, std::size_t size, char fill = ' ') {
    if (text.size() < size) text.append(size - text.size(), fill);
    return text;
}

}  // namespace zd::testkit
