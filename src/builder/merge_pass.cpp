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

namespace zd::builder {

namespace console = platform::console;
using concordance::EntryStatus;
using concordance::kDataEnd;
using concordance::kEntryMarker;
using platform::Status;
using scanner::kWordRecordSize;

// An entry that would pass the 32,761 bytes of the entry buffer: the merge stops before it, with
// a key wait, rather than cut the entry.
Status BufferOverflow() { return Status::Stop("Buffer overflow averted").WaitingForKey(); }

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
    while ((has_run_ || held_.holding()) && !failed()) Step();
    if (failed()) return status_;
    row_.Flush();
    if (concordance::WriteResult r = writer_.Flush(); !r.ok()) return WriteFailed(r);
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
        if (!failed()) PassOverEntries(false);
        if (!failed()) ReadMasterEntry();
    } else if (!held_.holding()) {
        BeginEntry();
        ReadRunRecord();
    } else if (int order = concordance::CompareWords(run_word_, held_.Word()); order > 0) {
        WriteHeldEntry();
        if (!failed()) PassOverEntries(true);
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
        std::memcpy(run_ref_, record + scanner::kWordFieldSize, concordance::kReferenceSize);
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
    row_.MasterChanged();
    if (held_.TakeUpAside()) {
        if (FailsWordTest(held_.Word())) {
            row_.Flush();
            // Spelled so on purpose, as the screens have always shown it.
            console::WriteLine("Found a bugg");
        }
        return;
    }
    if (master_exhausted_) return;
    // Held without its marker: the word, 254, the references, within the entry buffer's
    // 32,761 bytes.
    if (check_master_) check_.Begin(*master_);
    EntryStatus status = EntryStatus::kEntry;
    if (!held_.HoldInBlock(*master_)) {
        status = concordance::ReadEntry(*master_, held_.entry(), concordance::kEntryBufferSize);
        if (status == EntryStatus::kTooLong) {
            Fail(BufferOverflow());
            return;
        }
    }
    // Merged on, a damaged master would pass its damage (or lose what stands behind it)
    // into the new one, which then replaces it.
    if (check_master_) {
        std::optional<concordance::Damage> damage =
            check_.After(*master_, status, held_.Word(), held_.References());
        if (damage) {
            Damaged(*damage);
            return;
        }
    }
    if (status == EntryStatus::kEnd) {
        master_exhausted_ = true;
        return;
    }
    pass_over_.EntryRead();
    held_.HoldRead();
    // Carried over unchanged like every other entry; the verification judges the order.
    if (FailsWordTest(held_.Word())) {
        row_.Flush();
        console::WriteLine("found another bug");
    }
}

void MergePass::WriteHeldEntry() {
    if (!held_.holding()) return;
    const HeldEntry::Pieces p = held_.ToWrite();
    concordance::WriteResult r =
        writer_.WriteEntryBytes({p.word, kWordEndByte, p.before, p.added, p.after});
    if (!r.ok()) {
        status_ = WriteFailed(r);
        return;
    }
    auto holds = [](std::string_view bytes, std::uint8_t byte) {
        return !bytes.empty() && std::memchr(bytes.data(), byte, bytes.size()) != nullptr;
    };
    // Read back, the references put in must give the same references: they hold neither a
    // 255 nor a 0.
    if (holds(p.added, kEntryMarker) || holds(p.added, kDataEnd)) pass_over_.Invalidate();
    // Read back, an entry taken apart from its bytes must give the same entry: the word
    // neither begins with a 255 or a 0 nor holds a 254, the references hold neither a 255 nor
    // a 0. (One held in the block was read from its bytes.)
    if (!p.in_block) {
        const std::string_view word = p.word;
        if ((!word.empty() && (static_cast<std::uint8_t>(word[0]) == kEntryMarker ||
                               static_cast<std::uint8_t>(word[0]) == kDataEnd)) ||
            holds(word, concordance::kWordEnd) || holds(p.before, kEntryMarker) ||
            holds(p.before, kDataEnd) || holds(p.after, kEntryMarker) || holds(p.after, kDataEnd)) {
            pass_over_.Invalidate();
        }
    }
    pass_over_.Index(p.word, p.word.size() + p.before.size() + p.added.size() + p.after.size() + 2);
    held_.Done();
}

void MergePass::Damaged(const concordance::Damage& damage) {
    row_.Flush();
    out_.Discard();
    status_ =
        RefuseMaster(master_name_ + " is damaged at offset " + std::to_string(damage.offset) + ":",
                     damage.reason);
}

Status MergePass::WriteFailed(const concordance::WriteResult& r) {
    row_.Flush();
    if (r.error != 0) return Status::RuntimeError(r.error, "MergeRun write ZanDore.new");
    return Status::Stop("Disaster writing Master output");
}

void MergePass::BeginEntry() {
    row_.MasterChanged();
    held_.Begin(run_word_, run_ref_);
    SetRunWord({});
    has_run_ = false;
}

void MergePass::AddReference() {
    switch (held_.Add(run_ref_)) {
        case HeldEntry::Taken::kTaken:
            return;
        case HeldEntry::Taken::kTooManyTimes:
            Fail(Status::Stop(std::string(held_.Word()) +
                              " occurs too many times, must be excluded."));
            return;
        case HeldEntry::Taken::kOverflow:
            Fail(BufferOverflow());
            return;
    }
}

}  // namespace zd::builder
