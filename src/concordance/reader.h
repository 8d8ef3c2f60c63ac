// Reading the master concordance: two readers over the same byte sources.
//
// ReadEntry is the builder's reader (the merge, the verification's tests, zdconv's checks): it
// takes what the merge has always taken, any byte up to the 254 into the word, and ends the
// references silently at a 0. EntryReader is the checking reader (zdfind): it gives the same
// entries for every file it accepts, and for any other reports where and how the layout breaks.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "concordance/layout.h"

namespace zd {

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

// Where and how the layout breaks; `offset` counts bytes from the start of the file.
struct Damage {
    std::uint64_t offset = 0;
    std::string reason;
    int read_error = 0;  // a DOS error number when a read failed rather than the layout
};

enum class ReadStatus { kEntry, kEnd, kDamaged };

// No word written by this system comes near this; a file without separators could otherwise
// make one word of its whole size.
inline constexpr std::size_t kMaxEntryBytes = 16 * 1024 * 1024;

// Reads entries one after another and checks each against the layout: a word of 1 or more
// bytes, none of them 0, 254 or 255, closed by 254; at least one reference, every reference
// whole (three bytes of 1 to 253); words strictly ascending; a 0 byte ending the data only as
// the file's last byte. The first break is reported as Damage and ends the reading. References
// are not tested for order (the verification pass never did; lookups sort them).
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

  private:
    ReadStatus Fail(std::uint64_t offset, std::string reason) {
        damage_ = {offset, std::move(reason), 0};
        return ReadStatus::kDamaged;
    }
    ReadStatus EndOrReadError();

    Source& source_;
    Damage damage_;
    std::string previous_;
    bool have_previous_ = false;
};

template <OffsetSource Source>
ReadStatus EntryReader<Source>::EndOrReadError() {
    if (source_.error() != 0) {
        damage_ = {source_.offset(), "the file cannot be read on", source_.error()};
        return ReadStatus::kDamaged;
    }
    return ReadStatus::kEnd;
}

template <OffsetSource Source>
template <typename Keep>
ReadStatus EntryReader<Source>::Next(ConcordanceEntry& entry, Keep keep) {
    entry.word.clear();
    entry.references.clear();
    const std::uint64_t entry_offset = source_.offset();
    while (source_.Peek() == kEntryMarker) source_.Get();
    const std::uint64_t word_start = source_.offset();
    int first = source_.Peek();
    if (first < 0) {
        if (word_start > entry_offset) {
            return Fail(word_start, "the file ends after an entry marker, before any word");
        }
        return EndOrReadError();
    }
    if (first == kDataEnd) {
        // zdconv writes an empty concordance as 255, 0: a marker with no entry behind it.
        bool empty_conversion = word_start == entry_offset + 1 && entry_offset == 0;
        if (word_start > entry_offset && !empty_conversion) {
            return Fail(word_start, "byte 0 where a word begins");
        }
        source_.Get();
        // zdconv ends its files with one 0; anything behind it would be silently lost data.
        if (source_.Peek() >= 0) {
            return Fail(word_start, "byte 0 ends the data here, but the file goes on");
        }
        return EndOrReadError();
    }

    for (;;) {
        const std::uint64_t at = source_.offset();
        int byte = source_.Get();
        if (byte < 0) {
            if (source_.error() != 0) return EndOrReadError();
            return Fail(at, "the file ends inside the word that begins at offset " +
                                std::to_string(word_start));
        }
        if (byte == kWordEnd) break;
        if (byte == kDataEnd) return Fail(at, "byte 0 inside a word");
        if (byte == kEntryMarker) {
            return Fail(at, "an entry marker inside the word that begins at offset " +
                                std::to_string(word_start) + " (its 254 is missing)");
        }
        if (entry.word.size() >= kMaxEntryBytes) {
            return Fail(word_start, "a word longer than " + std::to_string(kMaxEntryBytes) +
                                        " bytes: its 254 is missing");
        }
        entry.word.push_back(static_cast<char>(byte));
    }
    if (entry.word.empty()) return Fail(word_start, "an entry without a word");
    if (have_previous_ && CompareWords(entry.word, previous_) <= 0) {
        return Fail(word_start, Quoted(entry.word) + " does not sort after " + Quoted(previous_) +
                                    " before it");
    }

    // The references: every byte of 1 to 253 up to the next 255, 0, 254 or the end.
    const bool keeping = keep(std::string_view(entry.word));
    const std::uint64_t refs_start = source_.offset();
    int stop = -1;
    for (std::string_view window = source_.Buffered(); !window.empty();
         window = source_.Buffered()) {
        std::size_t n = 0;
        while (n < window.size()) {
            if (!FitsReference(static_cast<std::uint8_t>(window[n]))) break;
            ++n;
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
    if (stop == kWordEnd) {
        return Fail(end, "byte 254 inside the references of " + Quoted(entry.word));
    }
    if (count == 0)
        return Fail(refs_start, "the entry of " + Quoted(entry.word) + " has no references");
    if (count % kReferenceSize != 0) {
        std::string what = stop < 0           ? "the file ends"
                           : stop == kDataEnd ? "byte 0 comes"
                                              : "an entry marker comes";
        return Fail(end, what + " inside a reference of " + Quoted(entry.word));
    }
    previous_ = entry.word;
    have_previous_ = true;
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
                if (after_marker)
                    return At(word_offset_, "the file ends after an entry marker, before any word");
                return std::nullopt;
            }
            // zdconv writes an empty concordance as 255, 0: a marker with no entry behind it.
            if (after_marker && !(entry_offset_ == 0 && word_offset_ == 1)) {
                return At(word_offset_, "byte 0 where a word begins");
            }
            source.Get();
            if (source.Peek() >= 0)
                return At(word_offset_, "byte 0 ends the data here, but the file goes on");
            return std::nullopt;
        }
        if (status != EntryStatus::kEntry) return std::nullopt;
        if (word.empty()) return At(word_offset_, "an entry without a word");
        if (std::size_t at = word.find(static_cast<char>(kDataEnd)); at != std::string_view::npos) {
            return At(word_offset_ + at, "byte 0 inside a word");
        }
        if (std::size_t at = word.find(static_cast<char>(kEntryMarker));
            at != std::string_view::npos) {
            return At(word_offset_ + at, "an entry marker inside the word that begins at offset " +
                                             std::to_string(word_offset_) +
                                             " (its 254 is missing)");
        }
        if (have_previous_ && CompareWords(word, previous_) <= 0) {
            return At(word_offset_,
                      Quoted(word) + " does not sort after " + Quoted(previous_) + " before it");
        }
        const std::uint64_t refs_offset = word_offset_ + word.size() + 1;
        if (std::size_t at = refs.find(static_cast<char>(kWordEnd)); at != std::string_view::npos) {
            return At(refs_offset + at, "byte 254 inside the references of " + Quoted(word));
        }
        if (refs.empty())
            return At(refs_offset, "the entry of " + Quoted(word) + " has no references");
        if (refs.size() % kReferenceSize != 0) {
            return At(refs_offset + refs.size(),
                      "a reference of " + Quoted(word) + " is cut short");
        }
        previous_.assign(word);
        have_previous_ = true;
        return std::nullopt;
    }

  private:
    static Damage At(std::uint64_t offset, std::string reason) {
        return {offset, std::move(reason), 0};
    }

    std::uint64_t entry_offset_ = 0, word_offset_ = 0;
    std::string previous_;
    bool have_previous_ = false;
};

}  // namespace zd
