// Reading the master concordance: two readers over the same byte sources, and one set of rules.
//
// ReadEntry is the merge's reader (and zdconv's checks): it takes what the merge has always
// taken, any byte up to the 254 into the word, and ends the references silently at a 0.
// EntryReader is the checking reader (zdfind, zdbuild's verification): it gives the same entries
// for every file it accepts, and for any other reports where and how the layout breaks.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "concordance/layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zd::concordance {

// A source of bytes: Get() consumes and returns the next byte, Peek() returns it without
// consuming; both give -1 at the end of the data (or after a read error). BlockReader and
// MemoryReader (platform/block_reader.h) are the two the programs use.
template <typename S>
concept ByteSource = requires(S s) {
    { s.Get() } -> std::convertible_to<int>;
    { s.Peek() } -> std::convertible_to<int>;
};

// A ByteSource that also lends its read-ahead bytes, so that ReadEntry scans them in runs
// instead of one call per byte. The entries read are the same either way.
template <typename S>
concept BlockByteSource = ByteSource<S> && requires(S s, std::size_t n) {
    { s.Buffered() } -> std::convertible_to<std::string_view>;
    s.Consume(n);
};

enum class EntryStatus {
    kEntry,    // an entry was read into the result
    kEnd,      // the data has ended (end of the source, or a 0 byte where an entry begins)
    kTooLong,  // the entry's word, 254 and references would pass the caller's limit
};

// Reads the next entry from `source`, positioned at the start of the file or just behind the
// previous entry:
//   1. every 255 is skipped (no marker is required before the first entry);
//   2. the end of the source, or a 0 byte, is the end of the data;
//   3. the bytes up to the next 254 are the word (the 254 is consumed);
//   4. the bytes behind it are the references, up to the next 255 (left for the next call),
//      a 0 (the end of the data; zdconv's files end with one) or the end of the source.
// A source that ends inside the word gives the word with no references.
// `limit` bounds the entry's size counted as the merge holds it (word, the 254, references):
// past it the result is kTooLong and the source stands somewhere inside the entry. The
// default never trips, for readers that take any entry.
template <ByteSource Source>
EntryStatus ReadEntry(Source& source, ConcordanceEntry& entry,
                      std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    entry.word.clear();
    entry.references.clear();
    int byte = source.Peek();
    while (byte == kEntryMarker) {
        source.Get();
        byte = source.Peek();
    }
    if (byte < 0 || byte == kDataEnd) return EntryStatus::kEnd;
    std::size_t size = 0;
    if constexpr (BlockByteSource<Source>) {
        // The word: up to the 254, block by block.
        for (;;) {
            std::string_view block = source.Buffered();
            if (block.empty()) return EntryStatus::kEntry;
            std::size_t end = block.find(static_cast<char>(kWordEnd));
            std::size_t take = end == std::string_view::npos ? block.size() : end;
            if (size + take + (end == std::string_view::npos ? 0 : 1) > limit) {
                return EntryStatus::kTooLong;
            }
            entry.word.append(block.substr(0, take));
            size += take;
            if (end != std::string_view::npos) {
                source.Consume(take + 1);
                ++size;
                break;
            }
            source.Consume(take);
        }
        // The references: up to a 255 or a 0, which stay for the next call.
        for (;;) {
            std::string_view block = source.Buffered();
            if (block.empty()) return EntryStatus::kEntry;
            // The first 255 or 0, found with two vectorised searches instead of a byte loop.
            std::size_t take = block.find(static_cast<char>(kEntryMarker));
            if (take == std::string_view::npos) take = block.size();
            std::size_t zero = block.substr(0, take).find(static_cast<char>(kDataEnd));
            if (zero != std::string_view::npos) take = zero;
            if (size + take > limit) return EntryStatus::kTooLong;
            entry.references.append(block.substr(0, take));
            size += take;
            source.Consume(take);
            if (take < block.size()) return EntryStatus::kEntry;
        }
    }
    for (;;) {
        byte = source.Get();
        if (byte < 0) return EntryStatus::kEntry;
        if (++size > limit) return EntryStatus::kTooLong;
        if (byte == kWordEnd) break;
        entry.word.push_back(static_cast<char>(byte));
    }
    for (;;) {
        byte = source.Peek();
        if (byte < 0 || byte == kEntryMarker) return EntryStatus::kEntry;
        // The 0 is left in place, so that the next call reports the end of the data.
        if (byte == kDataEnd) return EntryStatus::kEntry;
        if (++size > limit) return EntryStatus::kTooLong;
        entry.references.push_back(static_cast<char>(source.Get()));
    }
}

// A BlockByteSource that knows the offset of its next byte and keeps the DOS error of a failed
// read: what the checking reader needs to say where a file breaks.
template <typename S>
concept OffsetSource = BlockByteSource<S> && requires(S s) {
    { s.offset() } -> std::convertible_to<std::uint64_t>;
    { s.error() } -> std::convertible_to<int>;
};

namespace reading {
// The position of the first 0, 254 or 255 in `bytes`, or its size when none: sixteen bytes at a
// time where the machine has SSE2, else eight.
[[gnu::always_inline]] inline std::size_t FirstSeparator(std::string_view bytes) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i two = _mm_set1_epi8(2);
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        // A byte is 0, 254 or 255 exactly when it plus 2 (mod 256) is at most 2.
        const __m128i t = _mm_add_epi8(v, two);
        if (int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, two), t))) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        for (; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t v;
            std::memcpy(&v, bytes.data() + at, 8);
            // The lowest mark of either test is exact, so the lowest of both is.
            if (std::uint64_t found = HighSeparators(v) | ((v - kOnes) & ~v & kHighs)) {
                return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            }
        }
    }
    while (at < bytes.size() && FitsReference(static_cast<std::uint8_t>(bytes[at]))) ++at;
    return at;
}
// A reference as a number that sorts as it does (book << 16 | chapter << 8 | verse).
inline std::uint32_t Key(const std::uint8_t* r) {
    return std::uint32_t{r[0]} << 16 | std::uint32_t{r[1]} << 8 | r[2];
}
// True when the `size` / 3 whole references at `bytes` (size > 0) each sort after the one before,
// the first after `previous` (0: none before; every reference is above it). `readable` bytes
// from `bytes` may be read (at least `size`). One test at the end, no branch per reference;
// where the machine has SSE2, five pairs at a time.
[[gnu::always_inline]] inline bool Ascending(std::uint32_t previous, const std::uint8_t* bytes,
                                             std::size_t size, std::size_t readable) {
    bool out_of_order = Key(bytes) <= previous;
    std::size_t at = 0;  // the pairs from the reference at `at` on are still to be tested
#if defined(__SSE2__)
    // Byte j of a reference against byte j of the next, in the lanes of `mask` (at most 15):
    // per reference three bits of "below" and of "above"; it sorts before the next when its
    // first differing byte is below. Reads bytes from to from + 18.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    std::uint32_t bad = 0;
    auto five_pairs = [&](std::size_t from, std::uint32_t mask) {
        const __m128i a =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from)), flip);
        const __m128i b = _mm_xor_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from + 3)), flip);
        const std::uint32_t below =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(b, a))) & mask;
        const std::uint32_t above =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(a, b))) & mask;
        constexpr std::uint32_t kFirst = 0x1249, kSecond = kFirst << 1;  // bits 3g and 3g + 1
        const std::uint32_t differ = below | above;
        // The first differing byte of each reference, the shifts kept within it.
        const std::uint32_t first =
            differ & ~((differ << 1) & ~kFirst) & ~((differ << 2) & ~(kFirst | kSecond));
        const std::uint32_t any = (differ | differ >> 1 | differ >> 2) & kFirst;
        bad |= ((first & above) | (kFirst & ~any)) & mask;
    };
    if (size >= 2 * kReferenceSize && readable >= 19) {
        if (size <= 18) {
            five_pairs(0, (1u << (size - kReferenceSize)) - 1);
            at = size - kReferenceSize;
        } else {
            for (; at + 18 <= size && at + 19 <= readable; at += 15) five_pairs(at, 0x7fff);
            // The last pairs in one more step back from the end (pairs tested twice test alike).
            if (at + kReferenceSize < size && size + 1 <= readable) {
                five_pairs(size - 18, 0x7fff);
                at = size - kReferenceSize;
            }
        }
    }
    out_of_order |= bad != 0;
#endif
    previous = Key(bytes + at);
    for (at += kReferenceSize; at < size; at += kReferenceSize) {
        const std::uint32_t reference = Key(bytes + at);
        out_of_order |= reference <= previous;
        previous = reference;
    }
    return !out_of_order;
}
// The word before, kept for the next comparison: copied into a buffer that only grows, without
// a call for the usual short word.
class KeptWord {
  public:
    void Keep(std::string_view word) {
        if (word.size() > bytes_.size()) bytes_.resize(std::max(word.size(), 2 * bytes_.size()));
        std::memcpy(bytes_.data(), word.data(), word.size());
        size_ = word.size();
    }
    std::string_view view() const { return {bytes_.data(), size_}; }

  private:
    std::vector<char> bytes_ = std::vector<char>(32);
    std::size_t size_ = 0;
};
}  // namespace reading

// Where and how the layout breaks; `offset` counts bytes from the start of the file.
struct Damage {
    std::uint64_t offset = 0;
    std::string reason;
    int read_error = 0;       // a DOS error number when a read failed rather than the layout
    bool word_order = false;  // a word that does not sort after the one before (OutOfOrder)
};

enum class ReadStatus { kEntry, kEnd, kDamaged };

// The ways a master breaks the layout, each said in one text wherever it is found (zdfind's
// reader, the merge's check): `stop` is the byte that ends a cut reference (-1: the file's end).
namespace damage {
std::string EndsAfterMarker();
std::string ZeroWhereWordBegins();
std::string ZeroEndsButFileGoesOn();
std::string EndsInsideWord(std::uint64_t word_start);
std::string ZeroInsideWord();
std::string MarkerInsideWord(std::uint64_t word_start);
std::string NoWord();
std::string OutOfOrder(std::string_view word, std::string_view previous);
std::string WordEndInReferences(std::string_view word);
std::string NoReferences(std::string_view word);
std::string CutReference(std::string_view word, int stop);
// References as numbers that sort as they do (book << 16 | chapter << 8 | verse).
std::string ReferenceOutOfOrder(std::string_view word, std::uint32_t reference,
                                std::uint32_t previous);
// An entry past the entry buffer: its word whole (`word`), or its 254 not within the limit.
std::string TooLong(std::string_view word, bool word_whole);
std::string ReadFailed();
}  // namespace damage

// Reads entries one after another and checks each against the layout: a word of 1 or more
// bytes, none of them 0, 254 or 255, closed by 254; at least one reference, every reference
// whole (three bytes of 1 to 253) and strictly ascending; the word, its 254 and its references
// within the entry buffer's 32,761 bytes (so that memory stays bounded whatever the file); words
// strictly ascending; a 0 byte ending the data only as the file's last byte. The first break is
// reported as Damage and ends the reading; so is a failed read, never taken for the end of the
// data. A word out of order is marked as such (Damage::word_order), the entry's word holding it.
//
// It gives the same entries as ReadEntry for every file it accepts (a test holds them to that).
// It is its own code because ReadEntry takes any byte up to the 254 into the word and ends the
// references silently at a 0, so where a file breaks would have to be worked out afterwards.
// The references are scanned a block at a time and copied only for the entries asked for.
template <OffsetSource Source>
class EntryReader {
  public:
    explicit EntryReader(Source& source) : source_(source) {}

    // The next entry, with its references.
    ReadStatus Next(ConcordanceEntry& entry) {
        return Next(entry, [](std::string_view) { return true; });
    }
    // The next entry; its references are kept only when keep(word) is true (they are checked
    // either way), so that a lookup does not copy the entries it passes over.
    template <typename Keep>
    ReadStatus Next(ConcordanceEntry& entry, Keep keep);

    const Damage& damage() const { return damage_; }
    // The references of the last entry read, kept or not.
    std::uint64_t reference_count() const { return reference_count_; }

  private:
    ReadStatus Fail(std::uint64_t offset, std::string reason) {
        damage_ = {offset, std::move(reason), 0};
        return ReadStatus::kDamaged;
    }
    ReadStatus EndOrReadError();

    Source& source_;
    Damage damage_;
    reading::KeptWord previous_;
    bool have_previous_ = false;
    std::uint64_t reference_count_ = 0;
};

template <OffsetSource Source>
ReadStatus EntryReader<Source>::EndOrReadError() {
    if (source_.error() != 0) {
        damage_ = {source_.offset(), damage::ReadFailed(), source_.error()};
        return ReadStatus::kDamaged;
    }
    return ReadStatus::kEnd;
}

template <OffsetSource Source>
template <typename Keep>
ReadStatus EntryReader<Source>::Next(ConcordanceEntry& entry, Keep keep) {
    entry.word.clear();
    entry.references.clear();
    // The usual entry stands whole in the bytes read ahead, a 255 behind it: it is checked and
    // taken there at once. Any other (one across two blocks, the last, a damaged one) is read
    // step by step below, which names where it breaks.
    if (const std::string_view ahead = source_.Buffered(); !ahead.empty()) {
        std::size_t at = 0;
        while (at < ahead.size() && static_cast<std::uint8_t>(ahead[at]) == kEntryMarker) ++at;
        const std::string_view rest = ahead.substr(at);
        const std::size_t word_size = reading::FirstSeparator(rest);
        if (word_size > 0 && word_size < rest.size() &&
            static_cast<std::uint8_t>(rest[word_size]) == kWordEnd) {
            const std::string_view word = rest.substr(0, word_size);
            const std::string_view after = rest.substr(word_size + 1);
            const std::size_t size = reading::FirstSeparator(after);
            if (size < after.size() && static_cast<std::uint8_t>(after[size]) == kEntryMarker &&
                size > 0 && size % kReferenceSize == 0 &&
                word_size + 1 + size <= static_cast<std::size_t>(kEntryBufferSize) &&
                (!have_previous_ || CompareWords(word, previous_.view()) > 0) &&
                reading::Ascending(0, reinterpret_cast<const std::uint8_t*>(after.data()), size,
                                   after.size())) {
                entry.word.assign(word);
                if (keep(std::string_view(entry.word))) entry.references.assign(after.data(), size);
                previous_.Keep(word);
                have_previous_ = true;
                reference_count_ = size / kReferenceSize;
                source_.Consume(at + word_size + 1 + size);
                return ReadStatus::kEntry;
            }
        }
    }
    const std::uint64_t entry_offset = source_.offset();
    while (source_.Peek() == kEntryMarker) source_.Get();
    const std::uint64_t word_start = source_.offset();
    int first = source_.Peek();
    if (first < 0) {
        if (source_.error() != 0) return EndOrReadError();
        if (word_start > entry_offset) return Fail(word_start, damage::EndsAfterMarker());
        return ReadStatus::kEnd;
    }
    if (first == kDataEnd) {
        // zdconv writes an empty concordance as 255, 0: a marker with no entry behind it.
        bool empty_conversion = word_start == entry_offset + 1 && entry_offset == 0;
        if (word_start > entry_offset && !empty_conversion) {
            return Fail(word_start, damage::ZeroWhereWordBegins());
        }
        source_.Get();
        // zdconv ends its files with one 0; anything behind it would be silently lost data.
        if (source_.Peek() >= 0) return Fail(word_start, damage::ZeroEndsButFileGoesOn());
        return EndOrReadError();
    }

    // The entry as the entry buffer holds it: the word, its 254, the references.
    constexpr std::uint64_t kLimit = kEntryBufferSize;
    for (;;) {
        const std::uint64_t at = source_.offset();
        int byte = source_.Get();
        if (byte < 0) {
            if (source_.error() != 0) return EndOrReadError();
            return Fail(at, damage::EndsInsideWord(word_start));
        }
        if (byte == kWordEnd) break;
        if (byte == kDataEnd) return Fail(at, damage::ZeroInsideWord());
        if (byte == kEntryMarker) return Fail(at, damage::MarkerInsideWord(word_start));
        if (at - word_start + 1 >= kLimit) return Fail(word_start, damage::TooLong({}, false));
        entry.word.push_back(static_cast<char>(byte));
    }
    if (entry.word.empty()) return Fail(word_start, damage::NoWord());
    if (have_previous_ && CompareWords(entry.word, previous_.view()) <= 0) {
        Fail(word_start, damage::OutOfOrder(entry.word, previous_.view()));
        damage_.word_order = true;
        return ReadStatus::kDamaged;
    }

    // The references: every byte of 1 to 253 up to the next 255, 0, 254 or the end.
    const bool keeping = keep(std::string_view(entry.word));
    const std::uint64_t refs_start = source_.offset();
    const std::uint64_t refs_room = kLimit - (refs_start - word_start);
    int stop = -1;
    // Each whole reference as a number that sorts as it does, against the one before it; a
    // reference may lie across two windows.
    std::uint32_t reference = 0, previous = 0;
    int taken = 0;  // bytes of `reference` so far
    bool have_previous = false;
    for (std::string_view window = source_.Buffered(); !window.empty();
         window = source_.Buffered()) {
        const std::size_t n = reading::FirstSeparator(window);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(window.data());
        std::size_t k = 0;
        // The whole references the window begins with are checked at once; the loop below takes
        // the rest, and finds the one out of order when there is one.
        if (taken == 0 && n >= kReferenceSize) {
            const std::size_t whole = n - n % kReferenceSize;
            if (reading::Ascending(have_previous ? previous : 0, bytes, whole, window.size())) {
                previous = reading::Key(bytes + whole - kReferenceSize);
                have_previous = true;
                k = whole;
            }
        }
        for (;;) {
            if (taken == 0 && k + kReferenceSize <= n) {
                reference =
                    std::uint32_t{bytes[k]} << 16 | std::uint32_t{bytes[k + 1]} << 8 | bytes[k + 2];
                k += kReferenceSize;
            } else if (k < n) {
                reference = reference << 8 | bytes[k++];
                if (++taken < kReferenceSize) continue;
                reference &= 0xffffff;
                taken = 0;
            } else {
                break;
            }
            if (have_previous && reference <= previous) {
                return Fail(source_.offset() + k - kReferenceSize,
                            damage::ReferenceOutOfOrder(entry.word, reference, previous));
            }
            previous = reference;
            have_previous = true;
        }
        if (source_.offset() - refs_start + n > refs_room) {
            return Fail(word_start, damage::TooLong(entry.word, true));
        }
        if (keeping) entry.references.append(window.data(), n);
        source_.Consume(n);
        if (n < window.size()) {
            stop = static_cast<unsigned char>(window[n]);
            break;
        }
    }
    if (source_.error() != 0) return EndOrReadError();
    const std::uint64_t end = source_.offset();
    const std::uint64_t count = end - refs_start;
    if (stop == kWordEnd) return Fail(end, damage::WordEndInReferences(entry.word));
    if (count == 0) return Fail(refs_start, damage::NoReferences(entry.word));
    if (count % kReferenceSize != 0) return Fail(end, damage::CutReference(entry.word, stop));
    previous_.Keep(entry.word);
    have_previous_ = true;
    reference_count_ = count / kReferenceSize;
    return ReadStatus::kEntry;
}

// The checking reader's rules for the entries ReadEntry gives, for a reader that must stay on
// ReadEntry's fast path (the merge reads the whole master for every run): the same files are
// called damaged, each entry checked with a few block searches as it comes. Use: Begin() before
// each ReadEntry, then After() with its result; a Damage stops the reading.
class LayoutCheck {
  public:
    // Skips the entry markers itself, so that the word's offset is known.
    template <OffsetSource Source>
    void Begin(Source& source) {
        entry_offset_ = source.offset();
        while (source.Peek() == kEntryMarker) source.Get();
        word_offset_ = source.offset();
    }

    template <OffsetSource Source>
    std::optional<Damage> After(Source& source, EntryStatus status, std::string_view word,
                                std::string_view refs) {
        if (source.error() != 0) return std::nullopt;  // the caller reports a failed read
        const bool after_marker = word_offset_ > entry_offset_;
        if (status == EntryStatus::kEnd) {
            if (source.Peek() < 0) {
                if (source.error() != 0) return std::nullopt;
                if (after_marker) return At(word_offset_, damage::EndsAfterMarker());
                return std::nullopt;
            }
            // zdconv writes an empty concordance as 255, 0: a marker with no entry behind it.
            if (after_marker && !(entry_offset_ == 0 && word_offset_ == 1)) {
                return At(word_offset_, damage::ZeroWhereWordBegins());
            }
            source.Get();
            if (source.Peek() >= 0) return At(word_offset_, damage::ZeroEndsButFileGoesOn());
            return std::nullopt;
        }
        if (status != EntryStatus::kEntry) return std::nullopt;
        // The first 0 or 255 of the word, as a reader taking it byte by byte meets it.
        constexpr char kWordBreakers[] = {static_cast<char>(kDataEnd),
                                          static_cast<char>(kEntryMarker)};
        if (std::size_t at = word.find_first_of(std::string_view(kWordBreakers, 2));
            at != std::string_view::npos) {
            if (static_cast<std::uint8_t>(word[at]) == kDataEnd) {
                return At(word_offset_ + at, damage::ZeroInsideWord());
            }
            return At(word_offset_ + at, damage::MarkerInsideWord(word_offset_));
        }
        // ReadEntry gives the word of a file that ends inside it: its 254 was not consumed.
        const std::uint64_t refs_offset = word_offset_ + word.size() + 1;
        if (source.offset() < refs_offset) {
            return At(word_offset_ + word.size(), damage::EndsInsideWord(word_offset_));
        }
        if (word.empty()) return At(word_offset_, damage::NoWord());
        if (have_previous_ && CompareWords(word, previous_) <= 0) {
            Damage out_of_order = At(word_offset_, damage::OutOfOrder(word, previous_));
            out_of_order.word_order = true;
            return out_of_order;
        }
        // The references up to a 254 in them, in order, each above the one before: a reader
        // taking them byte by byte meets a reference out of order before what follows it.
        const std::size_t word_end = refs.find(static_cast<char>(kWordEnd));
        const std::size_t whole = word_end == std::string_view::npos ? refs.size() : word_end;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
        for (std::size_t at = kReferenceSize; at + kReferenceSize <= whole; at += kReferenceSize) {
            if (CompareReferences(bytes + at - kReferenceSize, bytes + at) >= 0) {
                return At(refs_offset + at,
                          damage::ReferenceOutOfOrder(word, Key(bytes + at),
                                                      Key(bytes + at - kReferenceSize)));
            }
        }
        if (word_end != std::string_view::npos) {
            return At(refs_offset + word_end, damage::WordEndInReferences(word));
        }
        if (refs.empty()) return At(refs_offset, damage::NoReferences(word));
        if (refs.size() % kReferenceSize != 0) {
            const int stop = source.Peek();
            if (source.error() != 0) return std::nullopt;
            return At(refs_offset + refs.size(), damage::CutReference(word, stop));
        }
        previous_.assign(word);
        have_previous_ = true;
        return std::nullopt;
    }

  private:
    static std::uint32_t Key(const std::uint8_t* r) {
        return std::uint32_t{r[0]} << 16 | std::uint32_t{r[1]} << 8 | r[2];
    }
    static Damage At(std::uint64_t offset, std::string reason) {
        return {offset, std::move(reason), 0};
    }

    std::uint64_t entry_offset_ = 0, word_offset_ = 0;
    std::string previous_;
    bool have_previous_ = false;
};

}  // namespace zd::concordance
