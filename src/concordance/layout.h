// The master concordance file, version 3 layout: per word the byte 255, the word's bytes, the
// byte 254 and its 3-byte references (book, chapter, verse), entries and references strictly
// ascending; no header. zdconv's files end with one 0 byte.
//
// Every rule of the layout is here: the separators, the numbers a reference byte may hold, the
// limits of an entry and the order of words and of references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zd::concordance {

inline constexpr std::uint8_t kEntryMarker = 255;  // opens an entry
inline constexpr std::uint8_t kWordEnd = 254;      // closes the word
inline constexpr std::uint8_t kDataEnd = 0;        // where an entry may begin: the data has ended
inline constexpr int kReferenceSize = 3;
inline constexpr int kMaxEntryInsert = 32760;   // an insertion may not bring an entry past this
inline constexpr int kEntryBufferSize = 32761;  // the merge's entry buffer

// The numbers a book, chapter or verse byte can hold: the three separators excluded.
inline constexpr int kFirstReferenceNumber = 1;
inline constexpr int kLastReferenceNumber = 253;

// True for the bytes that end words, entries and the data (0, 254, 255).
inline constexpr bool IsSeparator(std::uint8_t byte) {
    return byte == kDataEnd || byte == kWordEnd || byte == kEntryMarker;
}
// True for a byte that a reference (or a word) can hold: 1 to 253.
inline constexpr bool FitsReference(std::uint8_t byte) { return !IsSeparator(byte); }

// The 254s and 255s among 8 bytes loaded as one number: 0 when there are none, else the top bit
// of the lowest such byte is set (on a little-endian machine, the first in memory). A byte is 254
// or 255 exactly when it is 0 in ~v & 0xFEFE..., so this is the usual zero-byte test, whose
// borrow may also mark bytes above the lowest: only "none" and the lowest mark tell anything.
inline constexpr std::uint64_t HighSeparators(std::uint64_t v) {
    constexpr std::uint64_t kTop7 = 0xFEFEFEFEFEFEFEFEull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t y = ~v & kTop7;
    return (y - kOnes) & ~y & kHighs;
}

// One entry as it is handed over: the word's bytes (without 255 and 254) and the reference
// bytes in file order, three per verse (book, chapter, verse). In a well-formed file
// references.size() is a positive multiple of 3; a damaged file may give any count.
struct ConcordanceEntry {
    std::string word;
    std::string references;
};

// The order of words: byte by byte as unsigned values, a proper prefix being the smaller.
// Negative, 0 or positive as a is smaller than, equal to or greater than b.
// Inline and byte by byte: the words are short, and the merge compares millions of them.
inline int CompareWords(std::string_view a, std::string_view b) {
    std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
inline bool WordLess(std::string_view a, std::string_view b) { return CompareWords(a, b) < 0; }

// The order of references: 3-byte unsigned strings, book, then chapter, then verse.
inline int CompareReferences(const std::uint8_t* a, const std::uint8_t* b) {
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
    if (a[2] != b[2]) return a[2] < b[2] ? -1 : 1;
    return 0;
}

// A word as messages show it: printable bytes as they are, others (and \ and ") as \xNN.
std::string Printable(std::string_view word);
// The same in double quotes.
std::string Quoted(std::string_view word);

}  // namespace zd::concordance
