#include "builder/pass_over.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "concordance/layout.h"

namespace zd::builder {

using concordance::WriteResult;
using platform::BlockReader;

// The four words the merge says "Whats wrong" behind. The words and the message's spelling are
// kept on purpose: the screens stay byte for byte what users and their tools know.
bool IsWatchedWord(std::string_view word) {
    switch (word.size()) {
        case 1:
            return word == "v";
        case 7:
            return word == "utterly" || word == "various";
        case 9:
            return word == "violently";
        default:
            return false;
    }
}

void PassOver::Index(std::string_view word, std::size_t size) {
    if (!next_.valid) return;
    if (size > UINT16_MAX) {
        next_.valid = false;
        return;
    }
    bool stops = IsWatchedWord(word) || FailsWordTest(word) || word.size() > UINT8_MAX ||
                 size - 1 > static_cast<std::size_t>(concordance::kEntryBufferSize);
    next_.entries.push_back({static_cast<std::uint16_t>(size),
                             static_cast<std::uint8_t>(stops ? 0 : word.size()), stops});
}

std::optional<WriteResult> PassOver::Run(BlockReader& master,
                                         concordance::ConcordanceWriter& writer, WordRow& row,
                                         bool bounded, std::string_view run_word) {
    if (index_ == nullptr) return std::nullopt;
    if (master.offset() != read_end_) {
        index_ = nullptr;  // the master is not read as its index says: every step is taken
        return std::nullopt;
    }
    const std::vector<MasterIndex::Entry>& entries = index_->entries;
    const std::string_view block = master.Ahead();
    const char* bytes = block.data();
    std::size_t end = read_;
    std::size_t used = 0;
    for (; end < entries.size(); ++end) {
        const MasterIndex::Entry& e = entries[end];
        if (e.stops || used + e.size >= block.size()) break;
        const char* at = bytes + used;
        if (static_cast<std::uint8_t>(at[0]) != concordance::kEntryMarker ||
            static_cast<std::uint8_t>(at[1 + e.word_size]) != concordance::kWordEnd) {
            index_ = nullptr;
            return std::nullopt;
        }
        if (bounded &&
            concordance::CompareWords(run_word, std::string_view(at + 1, e.word_size)) <= 0) {
            break;
        }
        used += e.size;
    }
    if (end == read_) return std::nullopt;

    // The write of the entry at `at` failed: row 3 as at its step.
    auto failed = [&row](const char* at, const MasterIndex::Entry& entry, const WriteResult& r) {
        row.Keep(std::string_view(at + 1, entry.word_size));
        return r;
    };
    // As WriteEntryBytes does per entry: drain before an entry that does not fit, and
    // when one fills the buffer. Between the drains the entries go in one piece.
    std::size_t room = writer.room();
    std::size_t group = 0, group_size = 0;  // offset and size of the entries not yet given
    std::size_t offset = 0;
    for (std::size_t k = read_; k < end; ++k) {
        const MasterIndex::Entry& e = entries[k];
        if (e.size > room) {
            // Collected only: the entries before this one fit without filling the buffer.
            if (WriteResult r = writer.WriteBytes({bytes + group, group_size}); !r.ok()) {
                return failed(bytes + offset, e, r);
            }
            if (WriteResult r = writer.Flush(); !r.ok()) return failed(bytes + offset, e, r);
            group = offset;
            group_size = 0;
            room = writer.room();
        }
        group_size += e.size;
        room -= std::min<std::size_t>(room, e.size);
        offset += e.size;
        if (room == 0) {  // filled (or larger than the whole buffer): drained as it is given
            if (WriteResult r = writer.WriteBytes({bytes + group, group_size}); !r.ok()) {
                return failed(bytes + offset - e.size, e, r);
            }
            group = offset;
            group_size = 0;
            room = writer.room();
        }
    }
    if (WriteResult r = writer.WriteBytes({bytes + group, group_size}); !r.ok()) {
        return failed(bytes + offset - entries[end - 1].size, entries[end - 1], r);
    }
    if (next_.valid) {
        next_.entries.insert(next_.entries.end(), entries.begin() + read_, entries.begin() + end);
    }
    // Row 3 as the last entry's step left it. A live screen is drawn from the screen's
    // state at a change, at most 20 times a second: it shows that step's row 3 as the next
    // change, never a row 3 no step showed.
    const MasterIndex::Entry& last = entries[end - 1];
    row.Keep(std::string_view(bytes + used - last.size + 1, last.word_size));
    if (row.watched()) row.Flush();
    master.Consume(used);
    passed_over_ += end - read_;
    read_ = end;
    read_end_ += used;
    return std::nullopt;
}

}  // namespace zd::builder
