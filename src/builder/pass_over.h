// The pass-over, the merge pass's other accelerator: the stretches of master entries that a step
// would only copy, found through the index of the master this run wrote before (MasterIndex) and
// copied in the pieces the steps would write. It also builds the index of the new master for the
// next pass, from the entries as they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "builder/merge.h"
#include "builder/word_row.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"

namespace zd::builder {

inline constexpr int kFirstWordByte = 97;  // every word begins with 'a' or a greater byte

// What makes a merge step do more with an entry than copy it: a word it flags, one below the
// first word byte ("found another bug"), or one of the four it says "Whats wrong" behind.
inline bool FailsWordTest(std::string_view word) {
    return word.empty() || static_cast<std::uint8_t>(word[0]) < kFirstWordByte;
}
bool IsWatchedWord(std::string_view word);

class PassOver {
  public:
    // `index` is the master's own when it may be used (a master this run wrote, unchanged),
    // else null; the index of the new master is built in `next`, unless `by_step` (the test
    // switch: no pass uses an index).
    PassOver(const MasterIndex* index, MasterIndex& next, bool by_step)
        : index_(index), next_(next) {
        next_.entries.clear();
        next_.valid = !by_step;
    }

    // A master entry read for a step: counted against the index.
    void EntryRead() {
        if (index_ != nullptr && read_ < index_->entries.size()) {
            read_end_ += index_->entries[read_].size;
            ++read_;
        }
    }
    // The entry just written, as the next pass reads it: its step stops a pass-over when the
    // step would flag or report its word, or the merge would not hold it in the block.
    void Index(std::string_view word, std::size_t size);
    // What was written would not read back as it was given: no index for the next pass.
    void Invalidate() { next_.valid = false; }

    // Passes over the master entries that follow, while each one's step would only show the
    // two words, find the run word greater (`bounded`; or no run word left) and write the
    // entry out: those that stand whole in the block read ahead, their end in it too, as
    // HeldEntry::HoldInBlock would hold them. Their bytes go to the writer in the pieces that
    // writing them one by one would make, so that every write is the same; row 3 is kept as
    // the last step, or a failing one, would have left it. Reads nothing. A write that fails
    // comes back, to be reported as at its step.
    std::optional<concordance::WriteResult> Run(platform::BlockReader& master,
                                                concordance::ConcordanceWriter& writer,
                                                WordRow& row, bool bounded,
                                                std::string_view run_word);

    std::uint64_t passed_over() const { return passed_over_; }

  private:
    const MasterIndex* index_;       // the master's, or null: every entry goes through a step
    std::size_t read_ = 0;           // master entries read, counted in index_
    std::uint64_t read_end_ = 0;     // the offset where the next of them begins
    MasterIndex& next_;              // the new master's
    std::uint64_t passed_over_ = 0;  // master entries copied without a step
};

}  // namespace zd::builder
