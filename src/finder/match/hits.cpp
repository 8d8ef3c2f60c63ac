#include "finder/match/hits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "booktext/words.h"
#include "strongs/marks.h"

namespace zd::finder {

namespace {

// Hands each word of `text` to `take(Span shown, std::string_view word)` in order, read as the
// scanner reads a verse; `word` lives only for the call, at the start of a buffer of
// kMaxWordLength bytes. Runs without a letter give no word.
#if defined(__SSE2__)
// ForEachTextWord for a text of letters and bytes that end a word alone (blanks, controls, the
// terminators), nearly every verse of the KJV: its words are its runs of letters, each shown
// as it stands and stored as its first 16 letters lowered. The letters are marked 16 bytes at
// a time; false, with nothing taken, for a text with any other byte (or a very long one).
template <typename Take>
bool ForEachPlainTextWord(std::string_view text, Take& take) {
    constexpr std::size_t kMostBytes = 4096;
    const std::size_t size = text.size();
    if (size > kMostBytes) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::uint64_t letters[kMostBytes / 64];  // bit i: byte i is a letter (set as read)
    for (std::size_t i = 0; i < size; i += 16) {
        __m128i v;
        unsigned in_text = 0xffffu;
        if (size - i >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        } else {
            alignas(16) std::uint8_t tail[16] = {};
            std::memcpy(tail, bytes + i, size - i);
            v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            in_text = (1u << (size - i)) - 1;
        }
        const __m128i letter = booktext::LetterBytes(v);
        const auto plain = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(letter, booktext::WordEndBytes(v))));
        if ((~plain & in_text) != 0) return false;
        const auto marked =
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(letter)) & in_text);
        if (i % 64 == 0)
            letters[i / 64] = marked;
        else
            letters[i / 64] |= marked << (i % 64);
    }
    const std::size_t groups = (size + 63) / 64;
    char kept[booktext::kMaxWordLength];
    for (std::size_t pos = 0;;) {
        // The next letter from `pos`, then the next byte no letter from there.
        std::size_t g = pos / 64;
        if (g >= groups) return true;
        std::uint64_t m = letters[g] & (~std::uint64_t{0} << (pos % 64));
        while (m == 0) {
            if (++g >= groups) return true;
            m = letters[g];
        }
        const std::size_t start = g * 64 + static_cast<std::size_t>(std::countr_zero(m));
        m = ~letters[g] & (~std::uint64_t{0} << (start % 64));
        while (m == 0 && ++g < groups) m = ~letters[g];
        const std::size_t past =
            g < groups ? std::min(size, g * 64 + static_cast<std::size_t>(std::countr_zero(m)))
                       : size;
        const std::size_t length = std::min<std::size_t>(past - start, booktext::kMaxWordLength);
        if (start + sizeof kept <= size) {
            // Bit 5 set lowers a letter; the bytes behind the word's length are not looked at.
            constexpr std::uint64_t kCaseBits = 0x2020202020202020u;
            std::uint64_t half[2];
            std::memcpy(half, bytes + start, sizeof half);
            half[0] |= kCaseBits;
            half[1] |= kCaseBits;
            std::memcpy(kept, half, sizeof kept);
        } else {
            for (std::size_t k = 0; k < length; ++k)
                kept[k] = static_cast<char>(bytes[start + k] | 0x20);
        }
        take(Span{start, past}, std::string_view(kept, length));
        pos = past;
    }
}
#endif

template <typename Take>
void ForEachTextWord(std::string_view text, Take&& take) {
#if defined(__SSE2__)
    if (ForEachPlainTextWord(text, take)) return;
#endif
    booktext::TextCursor at{text};
    char kept[booktext::kMaxWordLength];
    while (at.i < text.size()) {
        while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
        if (at.i >= text.size()) break;
        const std::size_t start = at.i;
        // Nearly every word is letters ended by a blank or a terminator: its letters lowered
        // (the first 16) are the word, and they are what shows it. Every verse of --kwic and
        // of a coloured --text is read here.
        std::size_t past = start;
        while (past < text.size() && booktext::IsLetter(static_cast<std::uint8_t>(text[past])))
            ++past;
        if (past > start &&
            (past == text.size() || booktext::kWordBytes[static_cast<std::uint8_t>(text[past])] ==
                                        booktext::WordByte::kEnd)) {
            const std::size_t length =
                std::min<std::size_t>(past - start, booktext::kMaxWordLength);
            for (std::size_t k = 0; k < length; ++k)
                kept[k] =
                    static_cast<char>(booktext::Lower(static_cast<std::uint8_t>(text[start + k])));
            take(Span{start, past}, std::string_view(kept, length));
            at.i = past + 1;  // the byte that ends the word
            continue;
        }
        // The letters kept go to a fixed buffer; the build keeps only the first 16.
        std::size_t length = 0;
        booktext::ReadWord(at, [&](std::uint8_t c) {
            if (length < sizeof kept) kept[length++] = static_cast<char>(c);
        });
        const std::size_t end = std::min(at.i, text.size());
        at.Advance();  // the byte that ends the word
        if (length == 0) continue;
        Span shown{start, end};
        auto letter = [&](std::size_t i) {
            return booktext::IsLetter(static_cast<std::uint8_t>(text[i]));
        };
        while (shown.begin < shown.end && !letter(shown.begin)) ++shown.begin;
        while (shown.end > shown.begin && !letter(shown.end - 1)) --shown.end;
        take(shown, std::string_view(kept, length));
    }
}

}  // namespace

std::vector<TextWord> TextWords(std::string_view text) {
    std::vector<TextWord> words;
    words.reserve(text.size() / 4 + 1);
    ForEachTextWord(text, [&](Span shown, std::string_view word) {
        words.push_back({shown, std::string(word)});
    });
    return words;
}

std::vector<TextWord> OriginalTextWords(std::string_view text, const FoldText& fold) {
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    if (any < 0x80 || !fold) return TextWords(text);
    std::vector<TextWord> words;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= booktext::kBlank) ++at;
        std::size_t end = at;
        while (end < text.size() && static_cast<unsigned char>(text[end]) > booktext::kBlank) ++end;
        if (end == at) break;
        Span shown{at, end};
        auto other = [&](std::size_t i) {
            auto b = static_cast<unsigned char>(text[i]);
            return b < 0x80 && !booktext::IsLetter(b);
        };
        while (shown.begin < shown.end && other(shown.begin)) ++shown.begin;
        while (shown.end > shown.begin && other(shown.end - 1)) --shown.end;
        for (TextWord& w : TextWords(fold(text.substr(at, end - at))))
            words.push_back({shown, std::move(w.word)});
        at = end;
    }
    return words;
}

std::vector<TextWord> ShownWords(std::string_view text, const HitTest& test) {
    return test.fold ? OriginalTextWords(text, test.fold) : TextWords(text);
}

namespace {

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Sorted by start, overlapping spans joined (the words of one run of an original text share
// their run's span). What comes out depends on the spans alone, not on their order.
std::vector<Span> Joined(std::vector<Span> hits) {
    std::sort(hits.begin(), hits.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::size_t kept = 0;
    for (const Span& s : hits) {
        if (kept > 0 && s.begin <= hits[kept - 1].end)
            hits[kept - 1].end = std::max(hits[kept - 1].end, s.end);
        else
            hits[kept++] = s;
    }
    hits.resize(kept);
    return hits;
}

// FindHits(TextWords(text), test) without the words' vector: each word is tested as it is
// read, a phrase where its last word is read, against the words kept in a ring behind it.
// Every verse of --kwic and of a coloured --text comes here.
std::vector<Span> StreamedHits(std::string_view text, const HitTest& test) {
    struct Kept {
        Span at;
        std::uint8_t length = 0;
        char word[booktext::kMaxWordLength];
        std::string_view View() const { return {word, length}; }
    };
    std::size_t longest = 0;
    for (const std::vector<std::string>& phrase : test.phrases)
        longest = std::max(longest, phrase.size());
    constexpr std::size_t kInline = 8;
    Kept inline_ring[kInline];
    std::vector<Kept> big;
    if (longest > kInline) big.resize(longest);
    Kept* const ring = longest > kInline ? big.data() : inline_ring;
    std::vector<Span> hits;
    std::size_t count = 0;  // words read so far
    ForEachTextWord(text, [&](Span shown, std::string_view word) {
        for (const auto& matches : test.words) {
            if (matches(word)) {
                hits.push_back(shown);
                break;
            }
        }
        if (longest == 0) return;
        if (longest > 1) {  // a phrase of one word (an excluded word) needs no ring
            Kept& k = ring[count % longest];
            k.at = shown;
            k.length = static_cast<std::uint8_t>(word.size());
            std::memcpy(k.word, word.data(), sizeof k.word);  // the word's whole buffer
        }
        ++count;
        for (const std::vector<std::string>& phrase : test.phrases) {
            const std::size_t n = phrase.size();
            if (n == 0 || n > count || phrase.back() != word) continue;
            bool all = true;
            for (std::size_t i = 0; i + 1 < n && all; ++i)
                all = ring[(count - n + i) % longest].View() == phrase[i];
            if (all)
                hits.push_back(
                    {n == 1 ? shown.begin : ring[(count - n) % longest].at.begin, shown.end});
        }
    });
    return Joined(std::move(hits));
}

}  // namespace

std::vector<Span> FindHits(const std::vector<TextWord>& words, const HitTest& test) {
    std::vector<Span> hits;
    for (const TextWord& w : words) {
        for (const auto& matches : test.words) {
            if (matches(w.word)) {
                hits.push_back(w.at);
                break;
            }
        }
    }
    for (const std::vector<std::string>& phrase : test.phrases) {
        if (phrase.empty() || phrase.size() > words.size()) continue;
        for (std::size_t i = 0; i + phrase.size() <= words.size(); ++i) {
            bool all = true;
            for (std::size_t k = 0; k < phrase.size() && all; ++k)
                all = words[i + k].word == phrase[k];
            if (all) hits.push_back({words[i].at.begin, words[i + phrase.size() - 1].at.end});
        }
    }
    return Joined(std::move(hits));
}

std::vector<Span> VerseHits(const Verse& verse, std::string_view text, const HitTest& test) {
    std::vector<TextWord> words;
    std::vector<Span> hits;
    if (test.words.empty() && test.phrases.empty()) {
        // nothing to read: the hits are the words that carry a number, if any
    } else if (!test.fold || IsAscii(text)) {
        hits = StreamedHits(text, test);  // ShownWords would read it as TextWords
    } else {
        words = OriginalTextWords(text, test.fold);
        hits = FindHits(words, test);
    }
    if (!test.carried) return hits;
    std::vector<int> carried = test.carried(verse);
    if (carried.empty()) return hits;
    std::vector<Span> at;
    if (IsAscii(text) || !test.fold) {
        for (const strongs::WordSpan& w : strongs::WordSpans(text)) at.push_back({w.begin, w.end});
    } else {
        if (words.empty()) words = OriginalTextWords(text, test.fold);
        for (const TextWord& w : words) at.push_back(w.at);
    }
    for (int w : carried) {
        if (w >= 1 && static_cast<std::size_t>(w) <= at.size())
            hits.push_back(at[static_cast<std::size_t>(w - 1)]);
    }
    return Joined(std::move(hits));
}

}  // namespace zd::finder
