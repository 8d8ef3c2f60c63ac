// Writing the master concordance: one entry at a time (WriteEntry) or batched into large writes
// (ConcordanceWriter), both in the layout of concordance/layout.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "concordance/layout.h"
#include "concordance/record.h"
#include "platform/file.h"

namespace zd::concordance {

// Appends the entry's file form to `out`: 255, the word, 254, the references.
void AppendEntry(std::string& out, const ConcordanceEntry& entry);

// Result of a write to a concordance file.
struct WriteResult {
    int error = 0;      // DOS error number of a failed write
    bool full = false;  // fewer bytes were written than asked for, error 0: the disk is full
    bool ok() const { return error == 0 && !full; }
};

// Writes one entry with one request directly behind what was written before.
WriteResult WriteEntry(platform::File& file, const ConcordanceEntry& entry);

// Collects entries (or raw bytes) and writes them to `file` in large requests. A failure is
// seen at the write that meets it (a WriteEntry that fills the buffer, or Flush): the entry
// then being written is the one the failure is reported with; everything before it is either
// written or in the same failed request, and the file is not to be used either way.
class ConcordanceWriter {
  public:
    explicit ConcordanceWriter(platform::File& file, std::size_t buffer_size = 256 * 1024);
    ConcordanceWriter(const ConcordanceWriter&) = delete;
    ConcordanceWriter& operator=(const ConcordanceWriter&) = delete;

    WriteResult WriteEntry(const ConcordanceEntry& entry);
    // Bytes already in file form (the merge writes its held entry this way).
    WriteResult WriteBytes(std::string_view bytes);
    // An entry given as its bytes from the word to the end of its references (254 included), as
    // they stand in a file, or as pieces that follow each other so: written as WriteEntry
    // writes the same entry, 255 first.
    WriteResult WriteEntryBytes(std::string_view word_to_references);
    WriteResult WriteEntryBytes(std::initializer_list<std::string_view> pieces);
    // Writes out everything collected. Call before Sync and Close.
    WriteResult Flush();
    // Bytes that can be collected before a write must drain the buffer first.
    std::size_t room() const { return capacity_ - std::min(buffer_.size(), capacity_); }
    // Bytes handed over so far (written or collected).
    std::uint64_t total() const { return total_; }
    // The checksum of the bytes handed over, once flushed (the master's record holds it).
    std::uint64_t checksum() const { return checksum_.Value(); }

  private:
    WriteResult Drain();
    // Drains first when `size` more bytes would not fit; then counts them and drains a full buffer.
    WriteResult MakeRoom(std::size_t size);
    WriteResult Added(std::size_t size);

    platform::File& file_;
    std::string buffer_;
    std::size_t capacity_;
    std::uint64_t total_ = 0;
    Checksum checksum_;  // of the bytes drained
};

}  // namespace zd::concordance
