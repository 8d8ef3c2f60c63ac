/*
 * Turns concordance entries into their file bytes and writes them, either one request per entry or
 * gathered in a buffer. Each buffered write first makes room, then appends its bytes, then counts
 * them and drains a buffer that has become full. Draining also feeds the checksum, so checksum and
 * total agree only after a flush.
 */
#include "concordance/writer.h"

#include <algorithm>

namespace zd::concordance {

using platform::File;
using platform::IoResult;

void AppendEntry(std::string& out, const ConcordanceEntry& entry) {
    out.push_back(static_cast<char>(kEntryMarker));
    out.append(entry.word);
    out.push_back(static_cast<char>(kWordEnd));
    out.append(entry.references);
}

namespace {
WriteResult Outcome(const IoResult& written, std::size_t asked) {
    WriteResult result;
    result.error = written.error;
    // A short count means a full disk only when no error came with it: 7 of 10 bytes with error 0
    // sets it.
    result.full = written.error == 0 && written.count < asked;
    return result;
}
}  // namespace

WriteResult WriteEntry(File& file, const ConcordanceEntry& entry) {
    std::string bytes;
    bytes.reserve(entry.word.size() + entry.references.size() + 2);
    AppendEntry(bytes, entry);
    return Outcome(file.Write(bytes.data(), bytes.size()), bytes.size());
}

ConcordanceWriter::ConcordanceWriter(File& file, std::size_t buffer_size)
    : file_(file), capacity_(std::max<std::size_t>(buffer_size, 1)) {
    buffer_.reserve(capacity_);
}

WriteResult ConcordanceWriter::Drain() {
    if (buffer_.empty()) return {};
    checksum_.Add(buffer_);
    WriteResult result = Outcome(file_.Write(buffer_.data(), buffer_.size()), buffer_.size());
    // Cleared after a failed write too, so a later Flush finds nothing and reports success; the
    // caller must keep the first failure.
    buffer_.clear();
    return result;
}

WriteResult ConcordanceWriter::MakeRoom(std::size_t size) {
    // An exact fit stays: with capacity 10 and 6 held, 4 more are appended and Added drains all
    // 10. A piece larger than the capacity grows the buffer and goes out whole.
    if (buffer_.size() + size > capacity_) return Drain();
    return {};
}

WriteResult ConcordanceWriter::Added(std::size_t size) {
    total_ += size;
    if (buffer_.size() >= capacity_) return Drain();
    return {};
}

WriteResult ConcordanceWriter::WriteEntry(const ConcordanceEntry& entry) {
    std::size_t size = entry.word.size() + entry.references.size() + 2;
    // On failure this entry is neither appended nor counted.
    if (WriteResult room = MakeRoom(size); !room.ok()) return room;
    AppendEntry(buffer_, entry);
    return Added(size);
}

WriteResult ConcordanceWriter::WriteEntryBytes(std::string_view word_to_references) {
    std::size_t size = word_to_references.size() + 1;
    if (WriteResult room = MakeRoom(size); !room.ok()) return room;
    buffer_.push_back(static_cast<char>(kEntryMarker));
    buffer_.append(word_to_references);
    return Added(size);
}

WriteResult ConcordanceWriter::WriteEntryBytes(std::initializer_list<std::string_view> pieces) {
    // Starts at 1 for the 255; the 254 must already be in the pieces.
    std::size_t size = 1;
    for (std::string_view piece : pieces) size += piece.size();
    if (WriteResult room = MakeRoom(size); !room.ok()) return room;
    buffer_.push_back(static_cast<char>(kEntryMarker));
    for (std::string_view piece : pieces) {
        if (!piece.empty()) buffer_.append(piece);
    }
    return Added(size);
}

WriteResult ConcordanceWriter::WriteBytes(std::string_view bytes) {
    if (WriteResult room = MakeRoom(bytes.size()); !room.ok()) return room;
    buffer_.append(bytes);
    return Added(bytes.size());
}

WriteResult ConcordanceWriter::Flush() { return Drain(); }

}  // namespace zd::concordance
