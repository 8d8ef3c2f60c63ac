// The verse markers of the book texts: byte 31, four bytes that no program interprets (zdimport
// writes the book's abbreviation there), the chapter number, ':', the verse number and one blank.
// The text behind a marker up to the next one is the verse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd::booktext {

inline constexpr std::uint8_t kVerseMarker = 31;
inline constexpr int kMarkerFillerBytes = 4;  // the four bytes behind the marker byte
inline constexpr int kMaxNumberBytes = 4;     // a chapter or verse text with its ':' or blank

// A chapter or verse as the markers give it: the low 8 bits of the whole number in `text`
// (what is no number gives 0), so that a reference always fits its byte.
std::uint8_t MarkerNumber(std::string_view text);

// Appends a marker: the byte, `filler` cut or blank-padded to four bytes, chapter ':' verse ' '.
void AppendVerseMarker(std::string& out, std::string_view filler, int chapter, int verse);

// The numbers of one marker, read from behind its marker byte.
struct MarkerText {
    std::string chapter, verse;  // as written, without the ':' and the blank
};

// Reads a marker's number: up to kMaxNumberBytes bytes, the first `end` among them consumed and
// left out. The source's Get() gives the next byte, or -1 at the end of the data.
template <typename Source>
std::string ReadNumberText(Source& source, int end) {
    std::string text;
    for (int i = 0; i < kMaxNumberBytes; ++i) {
        int byte = source.Get();
        if (byte < 0 || byte == end) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

// Reads the rest of a marker whose byte 31 was just taken: the four filler bytes, unread, then
// the chapter text up to ':' and the verse text up to the blank.
template <typename Source>
MarkerText ReadMarkerText(Source& source) {
    for (int i = 0; i < kMarkerFillerBytes; ++i) source.Get();
    MarkerText marker;
    marker.chapter = ReadNumberText(source, ':');
    marker.verse = ReadNumberText(source, ' ');
    return marker;
}

}  // namespace zd::booktext
