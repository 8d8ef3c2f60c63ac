// The pass-over: the stretches of master entries that a step would only copy, found through the
// index of the master this run wrote before, copied in the pieces the steps would write.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "builder/merge_pass.h"

namespace zd {

void MergePass::IndexEntry(std::string_view word, std::size_t size) {
    if (!next_.valid) return;
    if (size > UINT16_MAX) {
        next_.valid = false;
        return;
    }
    bool stops = IsWatchedWord(word) || FailsWordTest(word) || word.size() > UINT8_MAX ||
                 size - 1 > static_cast<std::size_t>(kEntryBufferSize);
    next_.entries.push_back({static_cast<std::uint16_t>(size),
                             static_cast<std::uint8_t>(stops ? 0 : word.size()), stops});
}

void MergePass::PassOver(bool bounded) {
    if (index_ == nullptr || aside_present_ || master_exhausted_ || run_watched_) return;
    if (master_->offset() != read_end_) {
        index_ = nullptr;  // the master is not read as its index says: every step is taken
        return;
    }
    const std::vector<MasterIndex::Entry>& entries = index_->entries;
    const std::string_view block = master_->Ahead();
    const char* bytes = block.data();
    std::size_t end = read_;
    std::size_t used = 0;
    for (; end < entries.size(); ++end) {
        const MasterIndex::Entry& e = entries[end];
        if (e.stops || used + e.size >= block.size()) break;
        const char* at = bytes + used;
        if (static_cast<std::uint8_t>(at[0]) != kEntryMarker ||
            static_cast<std::uint8_t>(at[1 + e.word_size]) != kWordEnd) {
            index_ = nullptr;
            return;
        }
        if (bounded && CompareWords(run_word_, std::string_view(at + 1, e.word_size)) <= 0) {
            break;
        }
        used += e.size;
    }
    if (end == read_) return;

    // As WriteEntryBytes does per entry: drain before an entry that does not fit, and
    // when one fills the buffer. Between the drains the entries go in one piece.
    std::size_t room = writer_.room();
    std::size_t group = 0, group_size = 0;  // offset and size of the entries not yet given
    std::size_t offset = 0;
    for (std::size_t k = read_; k < end; ++k) {
        const MasterIndex::Entry& e = entries[k];
        if (e.size > room) {
            // Collected only: the entries before this one fit without filling the buffer.
            if (WriteResult r = writer_.WriteBytes({bytes + group, group_size}); !r.ok()) {
                FailInPassOver(bytes + offset, e, r);
                return;
            }
            if (WriteResult r = writer_.Flush(); !r.ok()) {
                FailInPassOver(bytes + offset, e, r);
                return;
            }
            group = offset;
            group_size = 0;
            room = writer_.room();
        }
        group_size += e.size;
        room -= std::min<std::size_t>(room, e.size);
        offset += e.size;
        if (room == 0) {  // filled (or larger than the whole buffer): drained as it is given
            if (WriteResult r = writer_.WriteBytes({bytes + group, group_size}); !r.ok()) {
                FailInPassOver(bytes + offset - e.size, e, r);
                return;
            }
            group = offset;
            group_size = 0;
            room = writer_.room();
        }
    }
    if (WriteResult r = writer_.WriteBytes({bytes + group, group_size}); !r.ok()) {
        FailInPassOver(bytes + offset - entries[end - 1].size, entries[end - 1], r);
        return;
    }
    if (next_.valid) {
        next_.entries.insert(next_.entries.end(), entries.begin() + read_, entries.begin() + end);
    }
    // Row 3 as the last entry's step left it. A live screen is drawn from the screen's
    // state at a change, at most 20 times a second: it shows that step's row 3 as the next
    // change, never a row 3 no step showed.
    const MasterIndex::Entry& last = entries[end - 1];
    row_.Keep(std::string_view(bytes + used - last.size + 1, last.word_size));
    if (row_.watched()) row_.Flush();
    master_->Consume(used);
    passed_over_ += end - read_;
    read_ = end;
    read_end_ += used;
}

}  // namespace zd
