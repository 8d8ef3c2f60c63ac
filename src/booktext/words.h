// The word rules of the book texts, as zdbuild records words and zdfind reads what users type.
//
// Letters are stored in lower case, at most 16 of them; an apostrophe followed by s is dropped
// with the s, one followed by a blank (or the end) is dropped, any other is kept with the byte
// behind it (lowered when a letter, passed over when not). Blanks and control bytes (32 and
// below) and the terminators ! , . : ; ? ) - end a word; every other byte belongs to the word
// but is not stored. A bad byte where a word may start stops zdbuild and zdtally.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zd::booktext {

inline constexpr int kMaxWordLength = 16;
inline constexpr std::uint8_t kBlank = 32;
inline constexpr std::uint8_t kApostrophe = 39;

constexpr bool IsTerminator(std::uint8_t b) {
    switch (b) {
        case '!':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
        case ')':
        case '-':
            return true;
        default:
            return false;
    }
}

constexpr bool IsLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The first byte from `at` on that is no letter. Reads 8 bytes at a time: the caller makes sure
// that a byte no letter stands within the readable bytes and that 7 more can be read behind it.
inline const std::uint8_t* SkipLetters(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kEach = 0x0101010101010101u, kTops = 0x8080808080808080u;
        for (;; at += 8) {
            std::uint64_t v;
            std::memcpy(&v, at, sizeof v);
            // A byte is a letter when it is below 128 and, with bit 5 set (A-Z to a-z), from 'a'
            // to 'z': the two additions carry into the top bit from 'a' and from one past 'z'
            // on, and no byte of at most 127 carries into the next.
            const std::uint64_t lowered = (v | 0x20 * kEach) & ~kTops;
            const std::uint64_t from_a = lowered + (0x80 - 'a') * kEach;
            const std::uint64_t past_z = lowered + (0x80 - 'z' - 1) * kEach;
            const std::uint64_t other = ~(from_a & ~past_z & ~v) & kTops;
            if (other != 0) return at + std::countr_zero(other) / 8;
        }
    }
    while (IsLetter(*at)) ++at;
    return at;
}

constexpr std::uint8_t Lower(std::uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + ('a' - 'A')) : b;
}

// A byte that may not stand where a word could start: a control byte other than the line ends
// 10 and 13, the Ctrl-Z 26 and the verse marker 31, or anything from 128 up.
constexpr bool IsBadByte(std::uint8_t b) {
    if (b >= 128) return true;
    if (b >= 32) return false;
    return b != 10 && b != 13 && b != 26 && b != 31;
}

constexpr bool EndsWord(std::uint8_t b) { return b <= kBlank || IsTerminator(b); }

#if defined(__SSE2__)
// IsLetter and EndsWord for 16 bytes at once, for the readers that look at a verse so: each byte of
// the result is all ones where the byte of `v` is a letter ...
inline __m128i LetterBytes(__m128i v) {
    // Unsigned: with bit 5 set (A-Z to a-z), at most 'z' - 'a' above 'a'.
    const __m128i from_a = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i most = _mm_set1_epi8('z' - 'a');
    return _mm_cmpeq_epi8(_mm_min_epu8(from_a, most), from_a);
}
// ... or where it ends a word: blanks and controls with '!' (to 0x21), ')',
// ", - .", ": ;" and '?'.
inline __m128i WordEndBytes(__m128i v) {
    auto at_most = [](__m128i x, char limit) {
        return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(limit)), x);
    };
    auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    return _mm_or_si128(
        _mm_or_si128(_mm_or_si128(at_most(v, '!'), is(v, ')')),
                     _mm_or_si128(at_most(_mm_sub_epi8(v, _mm_set1_epi8(',')), '.' - ','),
                                  at_most(_mm_sub_epi8(v, _mm_set1_epi8(':')), ';' - ':'))),
        is(v, '?'));
}
#endif

// A cursor over text in memory for ReadWord: the end reads as 0, a blank, as the zero bytes
// behind a book text do.
struct TextCursor {
    std::string_view text;
    std::size_t i = 0;
    std::uint8_t At() const { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0; }
    void Advance() { ++i; }
};

// Letters, the blank, the line ends, Ctrl-Z, the verse marker and the terminators. In a stretch
// of text made of these bytes alone there is no bad byte, and every word stores exactly its
// letters, lowered: its stored text stands in the text as it is, but for case.
inline constexpr std::uint8_t kPlainMarks[] = {kBlank, 10,  13,  26,  31,  '!', ',',
                                               '.',    ':', ';', '?', ')', '-'};
constexpr bool IsPlainByte(std::uint8_t b) {
    if (IsLetter(b)) return true;
    for (std::uint8_t mark : kPlainMarks) {
        if (b == mark) return true;
    }
    return false;
}

// What ReadWord does with a byte, by its value: it ends the word, is a letter (stored lowered),
// an apostrophe, or any other byte of the word (passed over).
enum class WordByte : std::uint8_t { kEnd, kLetter, kApostrophe, kOther };
inline constexpr std::array<WordByte, 256> kWordBytes = [] {
    std::array<WordByte, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<std::uint8_t>(b);
        kinds[static_cast<std::size_t>(b)] = EndsWord(byte)        ? WordByte::kEnd
                                             : byte == kApostrophe ? WordByte::kApostrophe
                                             : IsLetter(byte)      ? WordByte::kLetter
                                                                   : WordByte::kOther;
    }
    return kinds;
}();

// Reads one word from `at`, which stands on its first byte, and stops on the byte that ends it
// (not consumed). `store` receives the stored bytes in order, all of them: keeping the first
// kMaxWordLength is the caller's. The cursor gives the byte under it with At() (0 past the end
// of the text, which ends the word) and moves on one byte with Advance().
template <typename Cursor, typename Store>
void ReadWord(Cursor& at, Store&& store) {
    for (;;) {
        std::uint8_t c = at.At();
        switch (kWordBytes[c]) {
            case WordByte::kLetter:
                store(Lower(c));
                break;
            case WordByte::kEnd:
                return;
            case WordByte::kApostrophe: {
                at.Advance();
                std::uint8_t next = at.At();
                if (next <= kBlank) continue;  // it ends the word as if it followed it directly
                if (next != 'S' && next != 's') {
                    store(kApostrophe);
                    if (IsLetter(next)) store(Lower(next));
                }
                // Whatever it is, the byte behind an apostrophe is never looked at again.
                break;
            }
            case WordByte::kOther:
                break;
        }
        at.Advance();
    }
}

}  // namespace zd::booktext
