// The phrase check's reader of words: a verse read in place, in a book text held whole, with the
// scanner's rules, eight bytes of letters at a time. An excluded word alone is checked against
// every verse of a Bible (790,000 words in the KJV), so the common word (letters only, ended by
// a blank or a terminator) is taken and compared without going byte by byte; every other word
// is read by booktext::ReadWord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zd::finder {

// The bytes that must be readable behind a text PhraseScan reads.
inline constexpr std::size_t kScanPadding = 32;

class PhraseScan {
  public:
    explicit PhraseScan(const std::vector<std::string>& words);

    // True when the words of `text`, read with the scanner's rules, hold the phrase in a row.
    // The byte behind `text` must be a blank or below (the next verse's marker, or a 0 behind
    // the book) and kScanPadding bytes must be readable behind it.
    bool Holds(std::string_view text);

  private:
    // A word as stored (at most 16 bytes), zero behind its length.
    struct Stored {
        std::uint64_t low = 0, high = 0;
        std::size_t length = 0;
        bool operator==(const Stored&) const = default;
    };
    static void TakeLetters(const std::uint8_t* at, std::size_t count, Stored& word);
    // Word by word, every text.
    bool HoldsByWords(std::string_view text);
    // A verse of letters and word ends only, 16 bytes at a time: 1 or 0, or -1 for a verse
    // with another byte (an apostrophe, a bracket), which is left to HoldsByWords.
    int HoldsInPlainText(std::string_view text) const;
    bool EndsAt(const std::uint8_t* text, std::size_t at) const;
    static bool OthersStandApart(const std::uint8_t* text, std::size_t at);
#if defined(__SSE2__)
    static bool OthersStandApart(const std::uint8_t* text, std::size_t from, unsigned other,
                                 __m128i bytes);
#endif

    std::vector<Stored> words_;
    bool possible_ = true;      // false when a word of the phrase can be no stored word
    bool letters_only_ = true;  // every word of the phrase is letters a to z only
    std::vector<Stored> ring_;  // the last words read, as many as the phrase has
};

// True when the words of `text`, read with the scanner's rules, hold `words` in a row.
bool TextHoldsPhrase(std::string_view text, const std::vector<std::string>& words);

}  // namespace zd::finder
