// One pass of one run over the master, MergeRun's: the merge taken step by step (Step: show the
// two words, then write the held entry, begin an entry or add a run reference), with its two
// accelerators, each held equal to the steps by the tests under ZANDORE_MERGE_BY_STEP: the
// pass-over (pass_over.cpp: stretches of master entries a step would only copy, found through the
// index of the master the run wrote before) and the held entry's run references gathered and put
// in at once (AddReference). Row 3 is WordRow's (word_row.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/merge.h"
#include "builder/word_row.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "platform/status.h"
#include "scanner/scanner.h"

namespace zd {

inline constexpr int kFirstWordByte = 97;  // every word begins with 'a' or a greater byte
inline constexpr char kWordEndChar = static_cast<char>(kWordEnd);
inline constexpr std::string_view kWordEndByte(&kWordEndChar, 1);

// An entry that would pass the 32,761 bytes of the entry buffer: the merge stops before it, with
// a key wait, rather than cut the entry.
Status BufferOverflow();
// The four words the merge says "Whats wrong" behind.
bool IsWatchedWord(std::string_view word);
// The lines that refuse a master: where it is wrong, why, and that it was left as it is.
Status RefuseMaster(const std::string& heading, const std::string& reason);

// One pass of one run over the master. Holds the merge's state between its steps.
class MergePass {
  public:
    // `index` is the master's own when it may be used (a master this run wrote, unchanged),
    // else null; the index of the new master is built in `next`.
    MergePass(MergeMemory& memory, File& run, File* master, std::string_view master_name,
              ReplaceFile& out, bool check_master, const MasterIndex* index, MasterIndex& next,
              bool by_step)
        : by_step_(by_step),
          memory_(memory),
          run_(run, scanner::kWordRecordSize * 2048),
          master_name_(master_name),
          check_master_(check_master),
          out_(out),
          index_(index),
          next_(next) {
        if (master != nullptr) {
            master_.emplace(*master);
        } else {
            master_exhausted_ = true;
        }
        if (check_master_ || master == nullptr) index_ = nullptr;
        next_.entries.clear();
        next_.valid = !by_step_;  // under the test switch no pass uses an index
        tail_.reserve(kEntryBufferSize / kReferenceSize);
    }

    // The whole pass; a failing step ends it with the status to end on.
    Status Merge();

    std::uint64_t passed_over() const { return passed_over_; }
    // The new master as written: its size and checksum.
    MasterState written() const { return {writer_.total(), writer_.checksum()}; }

  private:
    bool failed() const { return !status_.ok(); }
    // Ends the pass: the steps after a failure do nothing, as the program stops there.
    void Fail(Status status) {
        row_.Flush();
        status_ = std::move(status);
    }

    // The merge step: show the two words, then act on their order.
    void Step();

    // The master word: the held entry's, or empty when nothing is held.
    std::string_view HeldWord() const {
        return held_in_block_ ? block_word_ : std::string_view(held_.word);
    }
    std::string_view MasterWord() const { return holding_ ? HeldWord() : std::string_view(); }

    // The run word, and what the steps that show it need of it, made once.
    void SetRunWord(std::string_view word);

    void ReadRunRecord();

    void ReadMasterEntry();

    // The next master entry, when it stands whole in the block read ahead and ends there at a
    // 255 or a 0, is held where it stands: most entries are written out unchanged, and this
    // spares copying them twice. It is the entry ReadEntry would give (the same word and
    // references, the same limit); anything else is left to ReadEntry.
    bool HoldEntryInBlock();

    // The held entry copied out of the block, before it is changed or set aside.
    void TakeHeldEntry();

    static bool FailsWordTest(std::string_view word) {
        return word.empty() || static_cast<std::uint8_t>(word[0]) < kFirstWordByte;
    }

    // The held entry's size in the entry buffer: with its marker when begun from a run record.
    std::size_t HeldLength() const {
        return (held_with_marker_ ? 1 : 0) +
               (held_in_block_ ? block_entry_.size()
                               : held_.word.size() + 1 + held_.references.size()) +
               pending_refs_.size() + tail_.size() * kReferenceSize;
    }

    // The held entry's references, without those taken and not yet put in.
    std::string_view HeldReferences() const {
        return held_in_block_ ? block_entry_.substr(block_word_.size() + 1)
                              : std::string_view(held_.references);
    }

    // The merge's form of WriteEntry: 255, the word, 254, the references.
    void WriteHeldEntry();

    // The entry just written, as the next pass reads it: its step stops a pass-over when the
    // step would flag or report its word, or ReadMasterEntry would not hold it in the block.
    void IndexEntry(std::string_view word, std::size_t size);

    // Passes over the master entries that follow, while each one's step would only show the
    // two words, find the run word greater (`bounded`; or no run word left) and write the
    // entry out: those that stand whole in the block read ahead, their end in it too, as
    // HoldEntryInBlock would hold them. Their bytes go to the writer in the pieces that
    // writing them one by one would make, so that every write is the same; row 3 is kept as
    // the last step, or a failing one, would have left it. Reads nothing.
    void PassOver(bool bounded);

    // The write of the entry at `at` failed in a pass-over: reported as at its step.
    void FailInPassOver(const char* at, const MasterIndex::Entry& entry, const WriteResult& r) {
        row_.Keep(std::string_view(at + 1, entry.word_size));
        status_ = WriteFailed(r);
    }

    // The master stays as it is, and the unfinished new one goes.
    void Damaged(const Damage& damage);

    Status WriteFailed(const WriteResult& r);

    // Begins an entry from the run record; the held master entry is set aside (swapped, not
    // copied) until a greater run word comes.
    void BeginEntry();

    // The run word equals the master word: put the run reference at its place in the held
    // entry's ascending list, or nowhere when the verse is listed already.
    void AddReference();

    // The place of the first of `size` bytes of ordered references that is not below the run
    // reference: the end when the last is below it (the usual case, books come in order), the
    // last when it is the run reference (a word twice in a verse).
    std::size_t FirstNotBelow(std::string_view held_refs) const {
        const auto* refs = reinterpret_cast<const std::uint8_t*>(held_refs.data());
        const std::size_t size = held_refs.size();
        std::size_t n = size / kReferenceSize;
        if (n == 0) return size;
        std::size_t high = n - 1;  // the place is one of low..high
        if (int order = CompareReferences(refs + high * kReferenceSize, run_ref_); order <= 0) {
            return order < 0 ? size : size - kReferenceSize;
        }
        std::size_t low = 0;
        while (low < high) {
            std::size_t mid = low + (high - low) / 2;
            if (CompareReferences(refs + mid * kReferenceSize, run_ref_) < 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low * kReferenceSize;
    }

    // The merge step as the reference has it, under the test switch: the run reference searched
    // for from the start of the held entry's references and put in at once.
    void AddReferenceByStep();

    // The references gathered, as AddReference would have put them in one by one: ascending,
    // once each, at their place; then taken like any other run reference.
    void SettleTail();

    // The run reference as a number that sorts as it does.
    std::uint32_t RunKey() const {
        return std::uint32_t{run_ref_[0]} << 16 | std::uint32_t{run_ref_[1]} << 8 | run_ref_[2];
    }

    // The references gathered ascending, once each, in tail_bytes_.
    void SortTail();

    // Puts the run references AddReference took into the held entry, each before the
    // reference it was found below (in the order they came where several go to one place).
    void PutPending();

    const bool by_step_;  // the test switch: every run reference searched for from the start
    MergeMemory& memory_;
    BlockReader run_;
    std::optional<BlockReader> master_;
    const std::string master_name_;
    const bool check_master_;
    LayoutCheck check_;
    ReplaceFile& out_;
    const MasterIndex* index_;       // the master's, or null: every entry goes through a step
    std::size_t read_ = 0;           // master entries read, counted in index_
    std::uint64_t read_end_ = 0;     // the offset where the next of them begins
    MasterIndex& next_;              // the new master's
    std::uint64_t passed_over_ = 0;  // master entries copied without a step
    ConcordanceWriter writer_{out_.file()};
    Status status_;  // the failure that ended the pass

    ConcordanceEntry& held_ = memory_.held;        // the entry held; its word is the master word
    ConcordanceEntry& aside_ = memory_.set_aside;  // the master entry set aside
    bool holding_ = false;
    bool held_with_marker_ = false;  // begun from a run record: counts its 255 in the buffer
    bool aside_present_ = false;
    bool aside_with_marker_ = false;
    char run_word_bytes_[scanner::kWordFieldSize] = {};
    std::string_view run_word_;  // in run_word_bytes_
    WordRow row_;                // row 3
    bool run_watched_ = false;   // the run word is one of the four watched
    std::uint8_t run_ref_[kReferenceSize] = {};
    // The run reference AddReference last took to the held entry and where it went there.
    bool added_valid_ = false;
    std::size_t added_at_ = 0;
    std::uint8_t added_ref_[kReferenceSize] = {};
    // Run references taken to the held entry and not yet put in, each with the place in
    // held_.references before which it goes (ascending); they count in HeldLength.
    std::vector<std::size_t> pending_at_;
    std::string pending_refs_;
    // Run references (as RunKey) gathered for the held entry's ordered references, each between
    // the two around byte tail_at_ of them, in the order they came, some perhaps twice; while
    // there are any, pending_at_ is empty. They count in HeldLength as they stand.
    std::vector<std::uint32_t> tail_;
    std::size_t tail_at_ = 0;
    std::string tail_bytes_;  // SortTail's
    bool has_run_ = false;    // a run record is current (its word is run_word_)
    bool run_exhausted_ = false;
    bool held_in_block_ = false;    // the held entry is block_entry_ in the master's block
    std::string_view block_word_;   // its word
    std::string_view block_entry_;  // its word, 254 and references
    bool master_exhausted_ = false;
};

}  // namespace zd
