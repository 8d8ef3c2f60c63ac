#include "builder/merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/word_row.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "scanner/scanner.h"
#include "scanner/work_files.h"

namespace zd {
namespace {

constexpr int kFirstWordByte = 97;  // every word begins with 'a' or a greater byte
constexpr char kWordEndChar = static_cast<char>(kWordEnd);
constexpr std::string_view kWordEndByte(&kWordEndChar, 1);

// An entry that would pass the 32,761 bytes of the entry buffer: the merge stops before it, with
// a key wait, rather than cut the entry.
Status BufferOverflow() { return Status::Stop("Buffer overflow averted").WaitingForKey(); }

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

// The test switch that turns the pass-over off, and AddReference's shortcuts, so that the tests
// can hold them to the merge taken step by step, each run reference searched for from the start:
// ZANDORE_MERGE_BY_STEP set (compiled in with the file fault switch).
bool StepByStep() {
#if ZD_FAULT_INJECTION
    return std::getenv("ZANDORE_MERGE_BY_STEP") != nullptr;
#else
    return false;
#endif
}

// The lines that refuse a master: where it is wrong, why, and that it was left as it is.
Status RefuseMaster(const std::string& heading, const std::string& reason) {
    if (console::WhereX() != 1) console::WriteLine();
    console::WriteLine(heading);
    console::WriteLine(reason + ".");
    return Status::Stop("Nothing was merged; the concordance is unchanged.");
}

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
          run_(run, kWordRecordSize * 2048),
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
    Status Merge() {
        ReadRunRecord();
        if (!failed()) ReadMasterEntry();
        while ((has_run_ || holding_) && !failed()) Step();
        if (failed()) return status_;
        row_.Flush();
        if (WriteResult r = writer_.Flush(); !r.ok()) return WriteFailed(r);
        // A master that could not be read to its end must not be replaced by a shorter file.
        if (master_ && master_->error() != 0) {
            return Status::RuntimeError(master_->error(), "MergeRun read master");
        }
        return Status::Ok();
    }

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
    void Step() {
        row_.Show(MasterWord());
        if (run_watched_ || IsWatchedWord(MasterWord())) {
            row_.Flush();
            console::Write("Whats wrong");
        }

        // The run is empty when no record is current and the master when no entry is held (not
        // when a word is empty): a damaged master entry without a word is then carried over
        // instead of ending the merge.
        if (!has_run_) {
            WriteHeldEntry();
            if (!failed()) PassOver(false);
            if (!failed()) ReadMasterEntry();
        } else if (!holding_) {
            BeginEntry();
            ReadRunRecord();
        } else if (int order = CompareWords(run_word_, HeldWord()); order > 0) {
            WriteHeldEntry();
            if (!failed()) PassOver(true);
            if (!failed()) ReadMasterEntry();
        } else if (order < 0) {
            BeginEntry();
            ReadRunRecord();
        } else {
            AddReference();
            if (!failed()) ReadRunRecord();
        }
    }

    // The master word: the held entry's, or empty when nothing is held.
    std::string_view HeldWord() const {
        return held_in_block_ ? block_word_ : std::string_view(held_.word);
    }
    std::string_view MasterWord() const { return holding_ ? HeldWord() : std::string_view(); }

    // The run word, and what the steps that show it need of it, made once.
    void SetRunWord(std::string_view word) {
        std::copy(word.begin(), word.end(), run_word_bytes_);
        run_word_ = std::string_view(run_word_bytes_, word.size());
        run_watched_ = IsWatchedWord(word);
        row_.SetRunWord(word);
    }

    void ReadRunRecord() {
        SetRunWord({});
        has_run_ = false;
        while (!run_exhausted_) {
            // Taken where it stands in the block read ahead, or copied out when it is not whole
            // there; read as Read reads it either way.
            std::uint8_t copy[kWordRecordSize];
            const std::uint8_t* record = copy;
            std::size_t got;
            if (std::string_view block = run_.Buffered(); block.size() >= kWordRecordSize) {
                record = reinterpret_cast<const std::uint8_t*>(block.data());
                run_.Consume(kWordRecordSize);
                got = kWordRecordSize;
            } else {
                got = run_.Read(copy, kWordRecordSize);
            }
            if (run_.error() != 0) {
                Fail(Status::RuntimeError(run_.error(), "MergeRun read run"));
                return;
            }
            if (got < kWordRecordSize) {
                run_exhausted_ = true;
                return;
            }
            std::memcpy(run_ref_, record + kWordFieldSize, kReferenceSize);
            const char* word = reinterpret_cast<const char*>(record);
            SetRunWord(std::string_view(word, std::find(word, word + kWordFieldSize, '\0') - word));
            // An empty word would read as the end of the run; the run sort lets none through.
            if (!run_word_.empty()) {
                has_run_ = true;
                return;
            }
        }
    }

    void ReadMasterEntry() {
        added_valid_ = false;
        row_.MasterChanged();
        if (aside_present_) {
            std::swap(held_, aside_);
            held_in_block_ = false;
            holding_ = true;
            held_with_marker_ = aside_with_marker_;
            held_sorted_ = aside_sorted_;
            aside_present_ = false;
            if (FailsWordTest(held_.word)) {
                row_.Flush();
                // Spelled so on purpose, as the screens have always shown it.
                console::WriteLine("Found a bugg");
            }
            return;
        }
        holding_ = false;
        held_in_block_ = false;
        held_sorted_ = false;
        if (master_exhausted_) return;
        const std::uint64_t start = master_->offset();
        // Held without its marker: the word, 254, the references, within the entry buffer's
        // 32,761 bytes.
        if (check_master_) check_.Begin(*master_);
        EntryStatus status = EntryStatus::kEntry;
        if (!HoldEntryInBlock()) {
            status = ReadEntry(*master_, held_, kEntryBufferSize);
            if (status == EntryStatus::kTooLong) {
                Fail(BufferOverflow());
                return;
            }
        }
        // Merged on, a damaged master would pass its damage (or lose what stands behind it)
        // into the new one, which then replaces it.
        if (check_master_) {
            std::optional<Damage> damage =
                check_.After(*master_, status, HeldWord(), HeldReferences());
            if (damage) {
                Damaged(*damage);
                return;
            }
        }
        if (status == EntryStatus::kEnd) {
            master_exhausted_ = true;
            return;
        }
        if (index_ != nullptr && read_ < index_->entries.size()) {
            const MasterIndex::Entry& e = index_->entries[read_];
            // Taken on trust only for an entry read where and as long as the index says.
            held_sorted_ = e.sorted && start == read_end_ && master_->offset() == start + e.size;
            read_end_ += e.size;
            ++read_;
        }
        holding_ = true;
        held_with_marker_ = false;
        // Carried over unchanged like every other entry; the verification judges the order.
        if (FailsWordTest(HeldWord())) {
            row_.Flush();
            console::WriteLine("found another bug");
        }
    }

    // The next master entry, when it stands whole in the block read ahead and ends there at a
    // 255 or a 0, is held where it stands: most entries are written out unchanged, and this
    // spares copying them twice. It is the entry ReadEntry would give (the same word and
    // references, the same limit); anything else is left to ReadEntry.
    bool HoldEntryInBlock() {
        while (master_->Peek() == kEntryMarker) master_->Get();
        std::string_view block = master_->Buffered();
        if (block.empty() || static_cast<std::uint8_t>(block[0]) == kDataEnd) return false;
        std::size_t word_end = block.find(static_cast<char>(kWordEnd));
        if (word_end == std::string_view::npos) return false;
        std::size_t stop = block.find(static_cast<char>(kEntryMarker), word_end + 1);
        if (stop == std::string_view::npos) return false;
        const void* zero = std::memchr(block.data() + word_end + 1, kDataEnd, stop - word_end - 1);
        if (zero != nullptr)
            stop = static_cast<std::size_t>(static_cast<const char*>(zero) - block.data());
        if (stop > static_cast<std::size_t>(kEntryBufferSize)) return false;
        block_word_ = block.substr(0, word_end);
        block_entry_ = block.substr(0, stop);
        master_->Consume(stop);
        held_in_block_ = true;
        return true;
    }

    // The held entry copied out of the block, before it is changed or set aside.
    void TakeHeldEntry() {
        if (!held_in_block_) return;
        held_.word.assign(block_word_);
        held_.references.assign(HeldReferences());
        held_in_block_ = false;
    }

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
    void WriteHeldEntry() {
        if (!holding_) return;
        // The references gathered go in as the entry is written, at their place; those taken
        // one by one are put in first, or (held in the block) all go behind its own.
        std::string_view added;
        std::size_t split = HeldReferences().size();
        if (!tail_.empty()) {
            SortTail();
            added = tail_bytes_;
            split = tail_at_;
        } else if (held_in_block_) {
            added = pending_refs_;
        } else {
            PutPending();
        }
        const std::string_view refs = HeldReferences();
        const std::string_view before = refs.substr(0, split), after = refs.substr(split);
        WriteResult r =
            held_in_block_
                ? writer_.WriteEntryBytes({block_word_, kWordEndByte, before, added, after})
                : writer_.WriteEntryBytes({held_.word, kWordEndByte, before, added, after});
        if (!r.ok()) {
            status_ = WriteFailed(r);
            return;
        }
        // Read back, the references put in must give the same references: they hold neither a
        // 255 nor a 0.
        if (!added.empty() && (std::memchr(added.data(), kEntryMarker, added.size()) != nullptr ||
                               std::memchr(added.data(), kDataEnd, added.size()) != nullptr)) {
            next_.valid = false;
        }
        if (held_in_block_) {
            IndexEntry(block_word_, block_entry_.size() + 1 + added.size(), before, added, after);
        } else {
            // Read back, an entry taken apart from its bytes must give the same entry: the
            // word neither begins with a 255 or a 0 nor holds a 254, the references hold
            // neither a 255 nor a 0. (One held in the block was read from its bytes.)
            const std::string& word = held_.word;
            const std::string& refs = held_.references;
            if ((!word.empty() && (static_cast<std::uint8_t>(word[0]) == kEntryMarker ||
                                   static_cast<std::uint8_t>(word[0]) == kDataEnd)) ||
                word.find(static_cast<char>(kWordEnd)) != std::string::npos ||
                std::memchr(refs.data(), kEntryMarker, refs.size()) != nullptr ||
                std::memchr(refs.data(), kDataEnd, refs.size()) != nullptr) {
                next_.valid = false;
            }
            IndexEntry(word, word.size() + refs.size() + added.size() + 2, before, added, after);
        }
        pending_at_.clear();
        pending_refs_.clear();
        tail_.clear();
    }

    // The entry just written, as the next pass reads it: its step stops a pass-over when the
    // step would flag or report its word, or ReadMasterEntry would not hold it in the block.
    void IndexEntry(std::string_view word, std::size_t size, std::string_view refs,
                    std::string_view more_refs = {}, std::string_view last_refs = {}) {
        if (!next_.valid) return;
        if (size > UINT16_MAX) {
            next_.valid = false;
            return;
        }
        bool stops = IsWatchedWord(word) || FailsWordTest(word) || word.size() > UINT8_MAX ||
                     size - 1 > static_cast<std::size_t>(kEntryBufferSize);
        next_.entries.push_back({static_cast<std::uint16_t>(size),
                                 static_cast<std::uint8_t>(stops ? 0 : word.size()), stops,
                                 held_sorted_ || InOrder(refs, more_refs, last_refs)});
    }

    // Whole references, each not below the one before, in `refs` followed by `more` and `last`.
    static bool InOrder(std::string_view refs, std::string_view more, std::string_view last) {
        if (refs.size() % kReferenceSize != 0 || more.size() % kReferenceSize != 0 ||
            last.size() % kReferenceSize != 0) {
            return InOrderJoined(refs, more, last);
        }
        // Walked where they stand.
        const std::uint8_t* previous = nullptr;
        for (std::string_view piece : {refs, more, last}) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
            for (std::size_t pos = 0; pos < piece.size(); pos += kReferenceSize) {
                if (previous != nullptr && CompareReferences(previous, bytes + pos) > 0) {
                    return false;
                }
                previous = bytes + pos;
            }
        }
        return true;
    }
    // A reference lies across two pieces (a damaged entry): they are joined first.
    [[gnu::noinline]] static bool InOrderJoined(std::string_view refs, std::string_view more,
                                                std::string_view last) {
        std::string joined(refs);
        joined.append(more).append(last);
        return joined.size() % kReferenceSize == 0 && InOrder(joined, {}, {});
    }

    // Passes over the master entries that follow, while each one's step would only show the
    // two words, find the run word greater (`bounded`; or no run word left) and write the
    // entry out: those that stand whole in the block read ahead, their end in it too, as
    // HoldEntryInBlock would hold them. Their bytes go to the writer in the pieces that
    // writing them one by one would make, so that every write is the same; row 3 is kept as
    // the last step, or a failing one, would have left it. Reads nothing.
    void PassOver(bool bounded) {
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
            next_.entries.insert(next_.entries.end(), entries.begin() + read_,
                                 entries.begin() + end);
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

    // The write of the entry at `at` failed in a pass-over: reported as at its step.
    void FailInPassOver(const char* at, const MasterIndex::Entry& entry, const WriteResult& r) {
        row_.Keep(std::string_view(at + 1, entry.word_size));
        status_ = WriteFailed(r);
    }

    // The master stays as it is, and the unfinished new one goes.
    void Damaged(const Damage& damage) {
        row_.Flush();
        out_.Discard();
        status_ = RefuseMaster(
            master_name_ + " is damaged at offset " + std::to_string(damage.offset) + ":",
            damage.reason);
    }

    Status WriteFailed(const WriteResult& r) {
        row_.Flush();
        if (r.error != 0) return Status::RuntimeError(r.error, "MergeRun write ZanDore.new");
        return Status::Stop("Disaster writing Master output");
    }

    // Begins an entry from the run record; the held master entry is set aside (swapped, not
    // copied) until a greater run word comes.
    void BeginEntry() {
        added_valid_ = false;
        row_.MasterChanged();
        if (holding_) {
            SettleTail();
            PutPending();
            TakeHeldEntry();
            std::swap(held_, aside_);
            aside_present_ = true;
            aside_with_marker_ = held_with_marker_;
            aside_sorted_ = held_sorted_;
        }
        // 255, the word, 254 and one reference: far below the buffer, so no guard trips.
        held_.word.assign(run_word_);
        held_.references.assign(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
        holding_ = true;
        held_with_marker_ = true;
        held_sorted_ = true;
        SetRunWord({});
        has_run_ = false;
    }

    // The run word equals the master word: put the run reference at its place in the held
    // entry's ascending list, or nowhere when the verse is listed already.
    void AddReference() {
        if (by_step_) {
            TakeHeldEntry();
            AddReferenceAt(0);
            return;
        }
        std::string_view refs = HeldReferences();
        if (refs.size() % kReferenceSize != 0) {  // a damaged entry: a reference cut short
            TakeHeldEntry();
            AddReferenceAt(0);
            return;
        }
        // A run's references of one word come in no order, but a book is merged once: in an
        // entry whose references stand in order they all fall between the same two of them.
        // Put in one by one they end up there ascending, once each, whatever their order; so
        // they are gathered and put in at the end, while no limit can trip even if none were
        // there twice. One the entry lists is not between two of its references.
        if (held_sorted_ && pending_at_.empty() &&
            HeldLength() + kReferenceSize <= static_cast<std::size_t>(kMaxEntryInsert)) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
            if (tail_.empty()) {
                std::size_t at = FirstNotBelow(refs);
                if (at == refs.size() || CompareReferences(bytes + at, run_ref_) != 0) {
                    tail_at_ = at;
                    tail_.push_back(RunKey());
                    return;
                }
            } else if ((tail_at_ == 0 ||
                        CompareReferences(bytes + tail_at_ - kReferenceSize, run_ref_) < 0) &&
                       (tail_at_ == refs.size() ||
                        CompareReferences(run_ref_, bytes + tail_at_) < 0)) {
                tail_.push_back(RunKey());
                return;
            }
        }
        SettleTail();
        // The run references of one entry come ascending: each is searched for from where the
        // one before went (those before it are below both), and they are put in together when
        // the entry is written or set aside, instead of moving its tail once for each. Whether
        // one is there already, or passes the limits, is decided as at once.
        std::size_t from = 0;
        bool consecutive = false;
        if (added_valid_) {
            int order = CompareReferences(run_ref_, added_ref_);
            // A word twice in a verse: the search from the start, after the references taken
            // are put in, finds the one before (every reference ahead of it is below it).
            if (order == 0) return;
            if (order > 0) {
                from = added_at_;
                consecutive = true;
            }
        }
        if (!consecutive) {
            PutPending();
            refs = HeldReferences();
            // In references that stand in order, those before the first one not below the run
            // reference are below it: the walk from the start would pass them.
            if (held_sorted_) from = FirstNotBelow(refs);
        }
        added_valid_ = true;
        std::memcpy(added_ref_, run_ref_, kReferenceSize);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
        std::size_t pos = from;
        for (; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
            int order = CompareReferences(run_ref_, bytes + pos);
            if (order == 0) {
                added_at_ = pos;
                return;
            }
            if (order < 0) break;
        }
        added_at_ = pos;
        bool appended = pos == refs.size();
        // An entry held in the block is written with the references appended to it behind its
        // own; one that takes a reference inside is copied out to be changed.
        if (!appended) TakeHeldEntry();
        if (!appended && HeldLength() + kReferenceSize > kMaxEntryInsert) {
            Fail(Status::Stop(held_.word + " occurs too many times, must be excluded."));
            return;
        }
        // Appended at the end: the entry may reach the buffer's 32,761 bytes, not pass it.
        if (appended && HeldLength() + kReferenceSize > kEntryBufferSize) {
            Fail(BufferOverflow());
            return;
        }
        pending_at_.push_back(pos);
        pending_refs_.append(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
    }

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

    // The search from `from` and the insertion at once, for an entry whose references are not
    // whole (and for every one under the test switch).
    void AddReferenceAt(std::size_t from) {
        std::string& refs = held_.references;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
        for (std::size_t pos = from; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
            int order = CompareReferences(run_ref_, bytes + pos);
            if (order == 0) return;
            if (order < 0) {
                if (HeldLength() + kReferenceSize > kMaxEntryInsert) {
                    Fail(Status::Stop(held_.word + " occurs too many times, must be excluded."));
                    return;
                }
                refs.insert(pos, reinterpret_cast<const char*>(run_ref_), kReferenceSize);
                return;
            }
        }
        // Appended at the end: the entry may reach the buffer's 32,761 bytes, not pass it.
        if (HeldLength() + kReferenceSize > kEntryBufferSize) {
            Fail(BufferOverflow());
            return;
        }
        refs.append(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
    }

    // The references gathered, as AddReference would have put them in one by one: ascending,
    // once each, at their place; then taken like any other run reference.
    void SettleTail() {
        if (tail_.empty()) return;
        // Held in the block, an entry only takes references behind its own.
        if (tail_at_ != HeldReferences().size()) TakeHeldEntry();
        SortTail();
        pending_at_.insert(pending_at_.end(), tail_bytes_.size() / kReferenceSize, tail_at_);
        pending_refs_.append(tail_bytes_);
        tail_.clear();
        added_valid_ = false;
    }

    // The run reference as a number that sorts as it does.
    std::uint32_t RunKey() const {
        return std::uint32_t{run_ref_[0]} << 16 | std::uint32_t{run_ref_[1]} << 8 | run_ref_[2];
    }

    // The references gathered ascending, once each, in tail_bytes_.
    void SortTail() {
        const std::size_t n = tail_.size();
        // A few at a time as a rule (the references of one word in one run).
        if (n <= 16) {
            for (std::size_t k = 1; k < n; ++k) {
                std::uint32_t key = tail_[k];
                std::size_t j = k;
                for (; j > 0 && tail_[j - 1] > key; --j) tail_[j] = tail_[j - 1];
                tail_[j] = key;
            }
        } else {
            std::sort(tail_.begin(), tail_.end());
        }
        const std::size_t kept = std::unique(tail_.begin(), tail_.end()) - tail_.begin();
        tail_bytes_.resize(kept * kReferenceSize);
        auto* bytes = reinterpret_cast<std::uint8_t*>(tail_bytes_.data());
        for (std::size_t k = 0; k < kept; ++k) {
            std::uint8_t* r = bytes + k * kReferenceSize;
            r[0] = static_cast<std::uint8_t>(tail_[k] >> 16);
            r[1] = static_cast<std::uint8_t>(tail_[k] >> 8);
            r[2] = static_cast<std::uint8_t>(tail_[k]);
        }
    }

    // Puts the run references AddReference took into the held entry, each before the
    // reference it was found below (in the order they came where several go to one place).
    void PutPending() {
        if (pending_at_.empty()) return;
        TakeHeldEntry();
        std::string& refs = held_.references;
        std::size_t from_end = refs.size();
        refs.resize(refs.size() + pending_refs_.size());
        char* d = refs.data();
        std::size_t to_end = refs.size();
        for (std::size_t k = pending_at_.size(); k-- > 0;) {
            std::size_t at = pending_at_[k];
            std::size_t tail = from_end - at;
            std::memmove(d + to_end - tail, d + at, tail);
            to_end -= tail + kReferenceSize;
            std::memcpy(d + to_end, pending_refs_.data() + k * kReferenceSize, kReferenceSize);
            from_end = at;
        }
        pending_at_.clear();
        pending_refs_.clear();
    }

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
    // The held (set-aside) entry's references, with those taken and not yet put in, are known
    // to stand in order (InOrder); unknown when false.
    bool held_sorted_ = false;
    bool aside_sorted_ = false;
    char run_word_bytes_[kWordFieldSize] = {};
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

// A master with a record must be what was written there.
Status MatchesRecord(const std::string& master_name) {
    std::optional<MasterState> recorded = ReadRecord(master_name);
    if (!recorded) return Status::Ok();
    File again;
    MasterState found;
    int error = again.OpenRead(master_name);
    if (error == 0) error = ReadState(again, found);
    if (error != 0) return Status::RuntimeError(error, "MergeRun read master");
    if (found == *recorded) return Status::Ok();
    return RefuseMaster(master_name + " does not match its record:",
                        RecordMismatch(found, *recorded));
}

}  // namespace

Status MergeRun(char letter, MergeMemory& memory, const std::string& master_name, MergeLog& log) {
    memory.held.word.clear();
    memory.held.references.clear();
    memory.set_aside.word.clear();
    memory.set_aside.references.clear();
    std::string name = RunFileName(letter);
    ShowStatus("Processing file " + name);

    File run;
    if (run.OpenRead(name) != 0) return Status::Stop("Lost a merge input file" + name);

    File master;
    int open_error = master.OpenRead(master_name);
    // Only a master that does not exist is an empty concordance; one that exists but cannot be
    // read (access denied, a directory) would otherwise be replaced by this run's words alone.
    if (open_error != kOk && open_error != kFileNotFound) {
        return Status::RuntimeError(open_error, "MergeRun open " + master_name);
    }

    // A master this run wrote, unchanged since, was checked as it was written: only the one
    // found at the start of the build (or changed meanwhile) is checked again, against its
    // record first: a master cut at an entry's end would pass every check of its layout.
    const bool check = open_error == kOk && (!log.written || master.Stamp() != log.written);
    if (check) {
        if (Status matched = MatchesRecord(master_name); !matched.ok()) return matched;
    }

    // Dropped uncommitted on a failure, the unfinished new master goes.
    ReplaceFile out;
    if (int error = out.Create(kNewMasterName, master_name); error != 0) {
        return OpenFailure(error, master_name, "MergeRun create ZanDore.new");
    }
    MasterState state;
    {
        const bool by_step = StepByStep();
        const MasterIndex* index = !check && log.index.valid && !by_step ? &log.index : nullptr;
        MergePass merge(memory, run, open_error == kOk ? &master : nullptr, master_name, out, check,
                        index, log.next, by_step);
        Status merged = merge.Merge();
        log.passed_over += merge.passed_over();
        if (!merged.ok()) return merged;
        state = merge.written();
    }
    if (int error = run.Close(); error != 0) {
        return Status::RuntimeError(error, "MergeRun close " + name);
    }
    if (open_error == kOk) {
        if (int error = master.Close(); error != 0) {
            return Status::RuntimeError(error, "MergeRun close master");
        }
    }
    // Taken before the commit closes it; the sync does not change it.
    std::optional<FileStamp> written = out.file().Stamp();
    log.written.reset();
    log.index.valid = false;
    // The record names the master at the name, never another: it is emptied before the master
    // is replaced and written again once the new one is in place (a kill in between leaves an
    // empty record, which is none, and the master is taken as it is).
    if (int error = log.record.Clear(master_name); error != 0) {
        return Status::RuntimeError(error, "MergeRun clear " + RecordName(master_name));
    }
    // The new master replaces the old one in one step, in place of deleting the master and
    // renaming: the name always holds a whole concordance. A failed rename leaves the old master,
    // so it is reported, not ignored (the book would otherwise count as merged).
    switch (ReplaceFile::Result done = out.Commit(); done.step) {
        case ReplaceFile::Step::kNone:
            break;
        case ReplaceFile::Step::kSync:
            return Status::RuntimeError(done.error, "MergeRun sync ZanDore.new");
        case ReplaceFile::Step::kClose:
            return Status::RuntimeError(done.error, "MergeRun close ZanDore.new");
        case ReplaceFile::Step::kRename:
            return OpenFailure(done.error, master_name, "MergeRun rename ZanDore.new");
        case ReplaceFile::Step::kSyncFolder:
            return Status::RuntimeError(done.error, "MergeRun sync directory");
    }
    log.written = written;
    std::swap(log.index, log.next);
    // Without a record the master is taken as it is: one that cannot be written is no failure
    // of the build.
    (void)log.record.Put(state);
    return Status::Ok();
}

Status MergeBook(const std::string& master_name, MergeLog& log) {
    console::ClearWindow();
    MergeMemory memory;
    int runs = 0;
    if (Status sorted = WriteSortedRuns(memory.sort, runs); !sorted.ok()) return sorted;
    for (int k = 0; k < runs; ++k) {
        if (Status merged = MergeRun(static_cast<char>('A' + k), memory, master_name, log);
            !merged.ok()) {
            return merged;
        }
    }
    return Status::Ok();
}

}  // namespace zd
