/*
 * Turns marker numbers into the single byte that references hold, and writes markers in the form
 * ReadMarkerText reads back.
 */
#include "booktext/verse_marker.h"

#include <algorithm>

#include "platform/text.h"

namespace zd::booktext {

using platform::ReadWholeNumber;

std::uint8_t MarkerNumber(std::string_view text) {
    // Up to three plain digits, as nearly every marker has: the same number, read directly.
    if (!text.empty() && text.size() <= 3 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        for (char c : text) value = value * 10 + (c - '0');
        // Larger numbers wrap: "300" gives 44.
        return static_cast<std::uint8_t>(value & 0xff);
    }
    return static_cast<std::uint8_t>(ReadWholeNumber(text) & 0xff);
}

void AppendVerseMarker(std::string& out, std::string_view filler, int chapter, int verse) {
    out.push_back(static_cast<char>(kVerseMarker));
    std::string four(filler.substr(0, kMarkerFillerBytes));
    // ReadMarkerText skips exactly four bytes, so a shorter filler must be padded: "GE" with 3 and
    // 16 gives byte 31, then "GE  3:16 ".
    four.resize(kMarkerFillerBytes, ' ');
    out += four;
    out += std::to_string(chapter);
    out.push_back(':');
    out += std::to_string(verse);
    out.push_back(' ');
}

}  // namespace zd::booktext
