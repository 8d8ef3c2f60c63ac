// The entry a merge pass holds between its steps: a master entry (where it stands in the block
// the master is read ahead in, or copied out) or one begun from a run record; the master entry
// set aside while a smaller run word's entry is held; and the run references taken to it and not
// yet put in. Add is the step that takes a run reference, with its accelerator: the references
// that all fall between the same two of the entry's own are gathered and put in at once (under
// the test switch each is searched for from the start and put in as it comes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/merge.h"
#include "concordance/layout.h"
#include "concordance/record.h"
#include "platform/block_reader.h"

namespace zd::builder {

// Run references gathered for one place of an entry's ordered references, between the two
// around byte at() of them, in the order they came, some perhaps twice.
class GatheredReferences {
  public:
    GatheredReferences() {
        keys_.reserve(concordance::kEntryBufferSize / concordance::kReferenceSize);
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const {
        return keys_.size() * concordance::kReferenceSize;
    }  // as they stand
    std::size_t at() const { return at_; }
    void Start(std::size_t at, const std::uint8_t* ref) {
        at_ = at;
        keys_.push_back(Key(ref));
    }
    void Add(const std::uint8_t* ref) { keys_.push_back(Key(ref)); }
    // The references gathered, ascending, once each: as putting them in one by one leaves them.
    std::string_view Sorted();
    void Clear() { keys_.clear(); }

  private:
    // A reference as a number that sorts as it does.
    static std::uint32_t Key(const std::uint8_t* ref) {
        return std::uint32_t{ref[0]} << 16 | std::uint32_t{ref[1]} << 8 | ref[2];
    }
    std::vector<std::uint32_t> keys_;
    std::size_t at_ = 0;
    std::string bytes_;  // Sorted's
};

class HeldEntry {
  public:
    HeldEntry(MergeMemory& memory, bool by_step)
        : by_step_(by_step), held_(memory.held), aside_(memory.set_aside) {}

    bool holding() const { return holding_; }
    bool aside_present() const { return aside_present_; }
    // The held entry's word; its references, without those taken and not yet put in.
    std::string_view Word() const { return in_block_ ? block_word_ : std::string_view(held_.word); }
    std::string_view References() const {
        return in_block_ ? block_entry_.substr(block_word_.size() + 1)
                         : std::string_view(held_.references);
    }
    // Its size in the entry buffer: with its marker when begun from a run record.
    std::size_t Length() const {
        return (with_marker_ ? 1 : 0) +
               (in_block_ ? block_entry_.size() : held_.word.size() + 1 + held_.references.size()) +
               pending_refs_.size() + tail_.size();
    }

    // The master side. Takes up the entry set aside, when there is one; otherwise nothing is
    // held until the next master entry is.
    bool TakeUpAside();
    // The next master entry, when it stands whole in the block read ahead and ends there at a
    // 255 or a 0, is held where it stands: most entries are written out unchanged, and this
    // spares copying them twice. It is the entry ReadEntry would give (the same word and
    // references, the same limit); anything else is left to ReadEntry, into entry().
    bool HoldInBlock(platform::BlockReader& master);
    concordance::ConcordanceEntry& entry() { return held_; }
    // The master entry just read (in the block or into entry()) is held.
    void HoldRead() {
        holding_ = true;
        with_marker_ = false;
    }

    // The run side. Begins an entry from the run record; the held master entry is set aside
    // (swapped, not copied) until a greater run word comes.
    void Begin(std::string_view word, const std::uint8_t* ref);
    enum class Taken { kTaken, kTooManyTimes, kOverflow };
    // The run word equals the held word: the run reference goes at its place in the held
    // entry's ascending list, or nowhere when the verse is listed already. kTooManyTimes and
    // kOverflow are the merge's two stops.
    Taken Add(const std::uint8_t* ref);

    // The entry as it is written: its word and references with the references taken put in
    // between `before` and `after`, as `added`. Done() once written.
    struct Pieces {
        std::string_view word, before, added, after;
        bool in_block;  // read from the master's bytes as they stand
    };
    Pieces ToWrite();
    void Done() {
        pending_at_.clear();
        pending_refs_.clear();
        tail_.Clear();
    }

  private:
    // The held entry copied out of the block, before it is changed or set aside.
    void TakeOut();
    // Add as the reference has it, under the test switch.
    Taken AddByStep(const std::uint8_t* ref);
    // The references gathered go to the references taken, as Add would have taken them one by
    // one.
    void SettleTail();
    // Puts the references taken into the held entry, each before the reference it was found
    // below (in the order they came where several go to one place).
    void PutPending();

    const bool by_step_;  // the test switch: every run reference searched for from the start
    concordance::ConcordanceEntry& held_;   // the entry held, when not in the block
    concordance::ConcordanceEntry& aside_;  // the master entry set aside
    bool holding_ = false;
    bool with_marker_ = false;  // begun from a run record: counts its 255 in the buffer
    bool aside_present_ = false;
    bool aside_with_marker_ = false;
    bool in_block_ = false;         // the held entry is block_entry_ in the master's block
    std::string_view block_word_;   // its word
    std::string_view block_entry_;  // its word, 254 and references
    // The run reference Add last took and where it went in the held references.
    bool added_valid_ = false;
    std::size_t added_at_ = 0;
    std::uint8_t added_ref_[concordance::kReferenceSize] = {};
    // Run references taken and not yet put in, each with the place in held_.references before
    // which it goes (ascending); they count in Length.
    std::vector<std::size_t> pending_at_;
    std::string pending_refs_;
    // While there are any of these, pending_at_ is empty; they count in Length as they stand.
    GatheredReferences tail_;
};

}  // namespace zd::builder
