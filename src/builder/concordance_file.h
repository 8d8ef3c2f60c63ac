// The master concordance file, version 3 layout: per word the byte 255, the word's bytes, the
// byte 254 and its 3-byte references, entries and references strictly ascending; no header.
//
// Readers (the merge, the verification, zdconv, zdfind) go through ReadEntry over any byte
// source with Get/Peek, so a file of any size is read in blocks and never loaded whole. Writers
// go through WriteEntry or a ConcordanceWriter, which batches entries into large writes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace zd {

inline constexpr std::uint8_t kEntryMarker = 255;  // opens an entry
inline constexpr std::uint8_t kWordEnd = 254;      // closes the word
inline constexpr std::uint8_t kDataEnd = 0;        // where an entry may begin: the data has ended
inline constexpr int kReferenceSize = 3;
inline constexpr int kMaxEntryInsert = 32760;  // an insertion may not bring an entry past this
inline constexpr int kEntryBufferSize = 32761; // the merge's entry buffer

// One entry as it is handed over: the word's bytes (without 255 and 254) and the reference
// bytes in file order, three per verse (book, chapter, verse). In a well-formed file
// references.size() is a positive multiple of 3; a damaged file may give any count.
struct ConcordanceEntry {
    std::string word;
    std::string references;
};

// The order of words: byte by byte as unsigned values, a proper prefix being the smaller.
// Negative, 0 or positive as a is smaller than, equal to or greater than b.
int CompareWords(std::string_view a, std::string_view b);
inline bool WordLess(std::string_view a, std::string_view b) { return CompareWords(a, b) < 0; }

// The order of references: 3-byte unsigned strings, book, then chapter, then verse.
inline int CompareReferences(const std::uint8_t* a, const std::uint8_t* b) {
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
    if (a[2] != b[2]) return a[2] < b[2] ? -1 : 1;
    return 0;
}

// A source of bytes for ReadEntry: Get() consumes and returns the next byte, Peek() returns it
// without consuming; both give -1 at the end of the data (or after a read error).
// BufferedReader (platform/file.h) is one; MemorySource below is another.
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

// Bytes already in memory (a test fixture, a mapped or copied block) as a ByteSource.
class MemorySource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    int Get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    int Peek() const { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1; }
    std::string_view Buffered() const { return bytes_.substr(pos_); }
    void Consume(std::size_t n) { pos_ += n; }
    std::size_t position() const { return pos_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A file read in blocks as a ByteSource, with Get and Peek inline: the merge and the other
// readers look at every byte of the master, so the call per byte matters. The bytes and the end
// seen are those of reading the file one byte per request; a read error ends the data and is
// kept in error().
class FileSource {
public:
    explicit FileSource(File& file, std::size_t block_size = 64 * 1024)
        : file_(file), block_(block_size) {}
    int Get() { return pos_ < end_ || Fill() ? block_[pos_++] : -1; }
    int Peek() { return pos_ < end_ || Fill() ? block_[pos_] : -1; }
    // The bytes read ahead and not yet consumed (reading the next block when none are left);
    // empty at the end. Consume(n) passes over n of them.
    std::string_view Buffered() {
        if (pos_ >= end_ && !Fill()) return {};
        return {reinterpret_cast<const char*>(block_.data()) + pos_, end_ - pos_};
    }
    void Consume(std::size_t n) { pos_ += n; }
    int error() const { return error_; }

private:
    bool Fill();
    File& file_;
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0, end_ = 0;
    int error_ = 0;
    bool ended_ = false;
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

// Appends the entry's file form to `out`: 255, the word, 254, the references.
void AppendEntry(std::string& out, const ConcordanceEntry& entry);

// Result of a write to a concordance file.
struct WriteResult {
    int error = 0;      // DOS error number of a failed write
    bool full = false;  // fewer bytes were written than asked for, error 0: the disk is full
    bool ok() const { return error == 0 && !full; }
};

// Writes one entry with one request directly behind what was written before.
WriteResult WriteEntry(File& file, const ConcordanceEntry& entry);

// Collects entries (or raw bytes) and writes them to `file` in large requests. A failure is
// seen at the write that meets it (a WriteEntry that fills the buffer, or Flush): the entry
// then being written is the one the failure is reported with; everything before it is either
// written or in the same failed request, and the file is not to be used either way.
class ConcordanceWriter {
public:
    explicit ConcordanceWriter(File& file, std::size_t buffer_size = 256 * 1024);
    ConcordanceWriter(const ConcordanceWriter&) = delete;
    ConcordanceWriter& operator=(const ConcordanceWriter&) = delete;

    WriteResult WriteEntry(const ConcordanceEntry& entry);
    // Bytes already in file form (the merge writes its held entry this way).
    WriteResult WriteBytes(std::string_view bytes);
    // Writes out everything collected. Call before Sync and Close.
    WriteResult Flush();
    // Bytes handed over so far (written or collected).
    std::uint64_t total() const { return total_; }

private:
    WriteResult Drain();

    File& file_;
    std::string buffer_;
    std::size_t capacity_;
    std::uint64_t total_ = 0;
};

}  // namespace zd
