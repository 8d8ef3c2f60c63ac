#include "finder/search/phrase_scan.h"

#include <bit>
#include <cstring>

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
