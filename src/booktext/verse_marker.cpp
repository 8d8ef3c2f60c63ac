#include "booktext/verse_marker.h"

#include "platform/text.h"

namespace zd::booktext {

std::uint8_t MarkerNumber(std::string_view text) {
    return static_cast<std::uint8_t>(ReadWholeNumber(text) & 0xff);
}

void AppendVerseMarker(std::string& out, std::string_view filler, int chapter, int verse) {
    out.push_back(static_cast<char>(kVerseMarker));
    std::string four(filler.substr(0, kMarkerFillerBytes));
    four.resize(kMarkerFillerBytes, ' ');
    out += four;
    out += std::to_string(chapter);
    out.push_back(':');
    out += std::to_string(verse);
    out.push_back(' ');
}

}  // namespace zd::booktext
