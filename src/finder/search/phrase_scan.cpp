#include "finder/search/phrase_scan.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "booktext/words.h"

namespace zd::finder {

using booktext::kBlank;
using booktext::kMaxWordLength;

static_assert(kMaxWordLength == 16, "a stored word is two 64-bit halves");

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// The first `count` (0 to 8) bytes of a half read from memory kept, the others zero.
constexpr std::uint64_t FirstBytes(std::size_t count) {
    if (count >= 8) return ~std::uint64_t{0};
    if (count == 0) return 0;
    if constexpr (std::endian::native == std::endian::little)
        return (std::uint64_t{1} << (8 * count)) - 1;
    else
        return ~std::uint64_t{0} << (64 - 8 * count);
}

std::uint64_t Load(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// ReadWord's view of a text in memory: past `end` reads as 0, as booktext::TextCursor does.
struct Cursor {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::uint8_t At() const { return at < end ? *at : 0; }
    void Advance() { ++at; }
};

}  // namespace

PhraseScan::PhraseScan(const std::vector<std::string>& words) {
    possible_ = !words.empty();
    for (const std::string& w : words) {
        Stored s;
        // A stored word has 1 to 16 bytes: a longer or empty one never stands in a text.
        if (w.empty() || w.size() > kMaxWordLength) {
            possible_ = false;
        } else {
            std::uint8_t bytes[kMaxWordLength] = {};
            std::memcpy(bytes, w.data(), w.size());
            s.low = Load(bytes);
            s.high = Load(bytes + 8);
            s.length = w.size();
        }
        for (char c : w) {
            if (c < 'a' || c > 'z') letters_only_ = false;
        }
        words_.push_back(s);
    }
    ring_.resize(words_.size());
}

void PhraseScan::TakeLetters(const std::uint8_t* at, std::size_t count, Stored& word) {
    // Letters only: setting bit 5 lowers each of them, and the bytes past the word are cut off.
    word.length = count < kMaxWordLength ? count : kMaxWordLength;
    word.low = (Load(at) | 0x20 * kEachByte) & FirstBytes(word.length);
    word.high =
        word.length > 8 ? (Load(at + 8) | 0x20 * kEachByte) & FirstBytes(word.length - 8) : 0;
}

bool PhraseScan::Holds(std::string_view text) {
    if (!possible_) return false;
    if (letters_only_) {
        if (int plain = HoldsInPlainText(text); plain >= 0) return plain == 1;
    }
    return HoldsByWords(text);
}

// In a text of letters and bytes that end a word alone, the words are the runs of letters, each
// stored as its first 16 letters lowered. The phrase's last word standing at `at`, the phrase is
// there when the letter runs in front, read backwards, are its other words.
bool PhraseScan::EndsAt(const std::uint8_t* text, std::size_t at) const {
    for (std::size_t k = words_.size() - 1; k-- > 0;) {
        while (at > 0 && !booktext::IsLetter(text[at - 1])) --at;
        const std::size_t end = at;
        while (at > 0 && booktext::IsLetter(text[at - 1])) --at;
        if (at == end) return false;  // the text begins before the phrase's first word
        Stored word;
        TakeLetters(text + at, end - at, word);
        if (!(word == words_[k])) return false;
    }
    return true;
}

// A byte that belongs to a word unstored (a quote, a digit, a bracket) changes no word where no
// letter stands on both sides of its run: the word's letters are one run still. An apostrophe
// has rules of its own. True when the run of such bytes that begins at `at` (the text's byte
// behind is a blank or below, which ends it) is no apostrophe and has no letter on both sides.
bool PhraseScan::OthersStandApart(const std::uint8_t* text, std::size_t at) {
    const bool letter_in_front = at > 0 && booktext::IsLetter(text[at - 1]);
    std::size_t past = at;
    for (; booktext::kWordBytes[text[past]] == booktext::WordByte::kOther; ++past) {
    }
    const std::uint8_t behind = text[past];
    if (behind == booktext::kApostrophe) return false;
    return !(letter_in_front && booktext::IsLetter(behind));
}

#if defined(__SSE2__)
// The same for every run of such bytes that begins among the 16 at `from` (`other` marks them),
// the apostrophes among them refused.
bool PhraseScan::OthersStandApart(const std::uint8_t* text, std::size_t from, unsigned other,
                                  __m128i bytes) {
    if ((static_cast<unsigned>(_mm_movemask_epi8(
             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(booktext::kApostrophe))))) &
         other) != 0)
        return false;
    for (; other != 0; other &= other - 1) {
        const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(other));
        if (at > 0 && booktext::kWordBytes[text[at - 1]] == booktext::WordByte::kOther)
            continue;  // inside a run seen from its start
        if (!OthersStandApart(text, at)) return false;
    }
    return true;
}
#endif

int PhraseScan::HoldsInPlainText(std::string_view text) const {
#if defined(__SSE2__)
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    const Stored& last = words_.back();
    const std::size_t length = last.length;
    std::uint8_t spelt[kMaxWordLength];
    std::memcpy(spelt, &last.low, 8);
    std::memcpy(spelt + 8, &last.high, 8);
    const __m128i first = _mm_set1_epi8(static_cast<char>(spelt[0]));
    const __m128i final = _mm_set1_epi8(static_cast<char>(spelt[length - 1]));
    const __m128i case_bit = _mm_set1_epi8(0x20);
    unsigned letter_before = 0;  // 1 when the byte in front of these 16 is a letter
    for (std::size_t i = 0; i < size; i += 16) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));  // padding behind
        const unsigned in_text = size - i >= 16 ? 0xffffu : (1u << (size - i)) - 1;
        const __m128i lowered = _mm_or_si128(v, case_bit);
        const __m128i letter = booktext::LetterBytes(v);
        const auto plain = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(letter, booktext::WordEndBytes(v))));
        if (const unsigned other = ~plain & in_text;
            other != 0 && !OthersStandApart(bytes, i, other, v))
            return -1;
        // Where the last word's first and last letters stand at its distance, no letter in
        // front of the first and (for a word of less than 16) none behind the last.
        const auto letters = static_cast<unsigned>(_mm_movemask_epi8(letter));
        const unsigned starts = ~((letters << 1) | letter_before);
        letter_before = (letters >> 15) & 1;
        const __m128i ahead = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + length - 1)), case_bit);
        unsigned ends = 0xffffu;
        if (length < kMaxWordLength) {
            const __m128i behind =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + length));
            ends = ~static_cast<unsigned>(_mm_movemask_epi8(booktext::LetterBytes(behind)));
        }
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
                              _mm_cmpeq_epi8(lowered, first), _mm_cmpeq_epi8(ahead, final)))) &
                          in_text & starts & ends;
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(candidates));
            if (at + length > size) break;
            if (at > 0 && booktext::IsLetter(bytes[at - 1])) continue;  // inside a word
            Stored word;
            TakeLetters(bytes + at, length, word);
            if (!(word == last)) continue;
            if (length < kMaxWordLength) {
                // The word must end behind these letters (the byte behind the text is a blank
                // or below); a longer one is another, and an apostrophe behind them is not
                // plain text.
                const std::uint8_t behind = bytes[at + length];
                if (booktext::IsLetter(behind)) continue;
                if (booktext::kWordBytes[behind] != booktext::WordByte::kEnd &&
                    !OthersStandApart(bytes, at + length))
                    return -1;
            }
            if (EndsAt(bytes, at)) return 1;
        }
    }
    return 0;
#else
    (void)text;
    return -1;
#endif
}

bool PhraseScan::HoldsByWords(std::string_view text) {
    const std::size_t n = words_.size();
    const Stored& last = words_[n - 1];
    const auto* at = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = at + text.size();
    std::size_t seen = 0, next = 0;  // words read; the slot the next one goes into
    for (;;) {
        while (at < end && *at <= kBlank) ++at;
        if (at >= end) return false;
        Stored& word = ring_[next];
        // The byte behind the text is no letter, so the letters stop there at the latest.
        const std::uint8_t* letters_end = booktext::IsLetter(*at) ? booktext::SkipLetters(at) : at;
        if (letters_end != at && booktext::kWordBytes[*letters_end] == booktext::WordByte::kEnd) {
            TakeLetters(at, static_cast<std::size_t>(letters_end - at), word);
            at = letters_end + 1;  // the byte that ends the word
        } else {
            std::uint8_t bytes[kMaxWordLength] = {};
            std::size_t length = 0;
            Cursor cursor{at, end};
            booktext::ReadWord(cursor, [&](std::uint8_t c) {
                if (length < kMaxWordLength) bytes[length++] = c;
            });
            at = cursor.at + 1;         // the byte that ends the word
            if (length == 0) continue;  // no letters: no word
            word.low = Load(bytes);
            word.high = Load(bytes + 8);
            word.length = length;
        }
        ++seen;
        next = next + 1 == n ? 0 : next + 1;
        if (seen < n || !(word == last)) continue;
        // The ring's oldest word is the slot the next one goes into.
        bool all = true;
        for (std::size_t k = 0, r = next; k + 1 < n && all; ++k, r = r + 1 == n ? 0 : r + 1)
            all = ring_[r] == words_[k];
        if (all) return true;
    }
}

bool TextHoldsPhrase(std::string_view text, const std::vector<std::string>& words) {
    std::string padded(text.size() + kScanPadding, '\0');
    if (!text.empty()) std::memcpy(padded.data(), text.data(), text.size());
    PhraseScan scan(words);
    return scan.Holds(std::string_view(padded.data(), text.size()));
}

}  // namespace zd::finder
