#include "builder/merge_pass.h"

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

using scanner::kWordRecordSize;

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

// The lines that refuse a master: where it is wrong, why, and that it was left as it is.
Status RefuseMaster(const std::string& heading, const std::string& reason) {
    if (console::WhereX() != 1) console::WriteLine();
    console::WriteLine(heading);
    console::WriteLine(reason + ".");
    return Status::Stop("Nothing was merged; the concordance is unchanged.");
}

Status MergePass::Merge() {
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

void MergePass::Step() {
    row_.Show(MasterWord());
    if (run_watched_ || IsWatchedWord(MasterWord())) {
        row_.Flush();
        console::Write("Whats wrong");
    }

    // The run is empty when no record is current and the master when no entry is held.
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

void MergePass::SetRunWord(std::string_view word) {
    std::copy(word.begin(), word.end(), run_word_bytes_);
    run_word_ = std::string_view(run_word_bytes_, word.size());
    run_watched_ = IsWatchedWord(word);
    row_.SetRunWord(word);
}

void MergePass::ReadRunRecord() {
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
        std::memcpy(run_ref_, record + scanner::kWordFieldSize, kReferenceSize);
        const char* word = reinterpret_cast<const char*>(record);
        SetRunWord(
            std::string_view(word, std::find(word, word + scanner::kWordFieldSize, '\0') - word));
        // An empty word would read as the end of the run; the run sort lets none through.
        if (!run_word_.empty()) {
            has_run_ = true;
            return;
        }
    }
}

void MergePass::ReadMasterEntry() {
    added_valid_ = false;
    row_.MasterChanged();
    if (aside_present_) {
        std::swap(held_, aside_);
        held_in_block_ = false;
        holding_ = true;
        held_with_marker_ = aside_with_marker_;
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
    if (master_exhausted_) return;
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
        std::optional<Damage> damage = check_.After(*master_, status, HeldWord(), HeldReferences());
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
        read_end_ += index_->entries[read_].size;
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

bool MergePass::HoldEntryInBlock() {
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

void MergePass::TakeHeldEntry() {
    if (!held_in_block_) return;
    held_.word.assign(block_word_);
    held_.references.assign(HeldReferences());
    held_in_block_ = false;
}

void MergePass::WriteHeldEntry() {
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
    WriteResult r = held_in_block_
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
        IndexEntry(block_word_, block_entry_.size() + 1 + added.size());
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
        IndexEntry(word, word.size() + refs.size() + added.size() + 2);
    }
    pending_at_.clear();
    pending_refs_.clear();
    tail_.clear();
}

void MergePass::Damaged(const Damage& damage) {
    row_.Flush();
    out_.Discard();
    status_ =
        RefuseMaster(master_name_ + " is damaged at offset " + std::to_string(damage.offset) + ":",
                     damage.reason);
}

Status MergePass::WriteFailed(const WriteResult& r) {
    row_.Flush();
    if (r.error != 0) return Status::RuntimeError(r.error, "MergeRun write ZanDore.new");
    return Status::Stop("Disaster writing Master output");
}

void MergePass::BeginEntry() {
    added_valid_ = false;
    row_.MasterChanged();
    if (holding_) {
        SettleTail();
        PutPending();
        TakeHeldEntry();
        std::swap(held_, aside_);
        aside_present_ = true;
        aside_with_marker_ = held_with_marker_;
    }
    // 255, the word, 254 and one reference: far below the buffer, so no guard trips.
    held_.word.assign(run_word_);
    held_.references.assign(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
    holding_ = true;
    held_with_marker_ = true;
    SetRunWord({});
    has_run_ = false;
}

void MergePass::AddReference() {
    if (by_step_) {
        TakeHeldEntry();
        AddReferenceByStep();
        return;
    }
    // The held entry's references stand in order, whole: a master found at the start of the
    // build is checked entry by entry (LayoutCheck refuses references out of order or cut),
    // one this run wrote holds only such entries with run references put in at their place,
    // and an entry begun from a run record starts with one reference.
    std::string_view refs = HeldReferences();
    // A run's references of one word come in no order, but a book is merged once: in the
    // held entry they all fall between the same two of its references.
    // Put in one by one they end up there ascending, once each, whatever their order; so
    // they are gathered and put in at the end, while no limit can trip even if none were
    // there twice. One the entry lists is not between two of its references.
    if (pending_at_.empty() &&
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
                   (tail_at_ == refs.size() || CompareReferences(run_ref_, bytes + tail_at_) < 0)) {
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
        // Those before the first one not below the run reference are below it: the walk from
        // the start would pass them.
        from = FirstNotBelow(refs);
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

void MergePass::AddReferenceByStep() {
    std::string& refs = held_.references;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
    for (std::size_t pos = 0; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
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

void MergePass::SettleTail() {
    if (tail_.empty()) return;
    // Held in the block, an entry only takes references behind its own.
    if (tail_at_ != HeldReferences().size()) TakeHeldEntry();
    SortTail();
    pending_at_.insert(pending_at_.end(), tail_bytes_.size() / kReferenceSize, tail_at_);
    pending_refs_.append(tail_bytes_);
    tail_.clear();
    added_valid_ = false;
}

void MergePass::SortTail() {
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

void MergePass::PutPending() {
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

}  // namespace zd
