// UTF-16, the form ICU's transliterators and the rule matcher work on: a code point written as
// one unit or as a pair, and a pair read back.
#pragma once

#include <string>

namespace zd::folding {

inline bool IsLeadUnit(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsTrailUnit(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point of a lead and a trail unit.
inline char32_t PairCodePoint(char32_t lead, char32_t trail) {
    return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

inline void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

}  // namespace zd::folding
