// The master concordance file, version 3 layout: per word the byte 255, the word's bytes, the
// byte 254 and its 3-byte references, entries and references strictly ascending; no header.
#pragma once

#include <cstdint>
#include <string>

namespace zd {

inline constexpr std::uint8_t kEntryMarker = 255;  // opens an entry
inline constexpr std::uint8_t kWordEnd = 254;      // closes the word
inline constexpr std::uint8_t kDataEnd = 0;        // where an entry may begin: the data has ended
inline constexpr int kReferenceSize = 3;
inline constexpr int kMaxEntryInsert = 32760;  // an insertion may not bring an entry past this
inline constexpr int kEntryBufferSize = 32761; // the merge's entry buffer

}  // namespace zd
