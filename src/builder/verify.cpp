#include "builder/verify.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "concordance/layout.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/file.h"
#include "scanner/work_files.h"

namespace zd::builder {
namespace {

namespace console = platform::console;
using concordance::Checksum;
using concordance::ConcordanceEntry;
using concordance::Damage;
using concordance::EntryReader;
using concordance::MasterState;
using concordance::ReadStatus;
using platform::BlockReader;
using platform::File;
using platform::FileStamp;
using platform::IoResult;
using platform::OpenFailure;
using platform::Status;
using scanner::kBadWordName;

Status Close(File& file, const char* what) {
    if (int error = file.Close(); error != 0) {
        return Status::RuntimeError(error, std::string("VerifyConcordance close ") + what);
    }
    return Status::Ok();
}

void AddToSum(void* sum, std::string_view block) { static_cast<Checksum*>(sum)->Add(block); }

// One pass over the master, read with the checking reader: every entry it gives is counted; a
// word out of order is the legacy sort error, any other break of the layout is named as the
// merge and zdfind name it.
class Verification {
  public:
    Verification(const std::string& master_name, VerifyResult& result,
                 const std::optional<FileStamp>& written)
        : master_name_(master_name), result_(result), written_(written) {}

    Status Run() {
        result_.word_count = 0;
        console::ClearWindow();
        if (master_.OpenRead(master_name_) != 0) {
            return Status::Stop(master_name_ + " Not found.", false);
        }
        if (int error = bad_word_.Create(kBadWordName, File::AtLink::kRefuse); error != 0) {
            return OpenFailure(error, kBadWordName, "VerifyConcordance create BadWord");
        }
        result_.highest_count = 0;
        // A master with a record is read whole and held to it: one cut at an entry's end reads
        // as a shorter concordance in order. The checking reader reads to the file's end. The
        // master the merge has just put in place, unchanged since, is the one its record names.
        const bool merged = written_ && master_.Stamp() == written_;
        const std::optional<MasterState> recorded =
            merged ? std::nullopt : concordance::ReadRecord(master_name_);
        Checksum sum;
        BlockReader source(master_, kVerifyBlock);
        if (recorded) source.WatchBlocks(AddToSum, &sum);
        EntryReader<BlockReader> reader(source);
        watched_ = console::Watched();
        for (;;) {
            ReadStatus status = reader.Next(entries_[current_], [](std::string_view) {
                return false;  // only counted
            });
            if (status == ReadStatus::kEnd) break;
            if (status == ReadStatus::kDamaged) return Damaged(reader.damage());
            current_ = (current_ + 1) % 4;
            Counted(static_cast<std::int64_t>(reader.reference_count()));
        }
        if (recorded) {
            const concordance::MasterState found{sum.size(), sum.Value()};
            if (found != *recorded) {
                ShowRow1();
                console::GotoXY(1, 12);
                console::WriteLine(master_name_ + " does not match its record:");
                return Status::Stop(concordance::RecordMismatch(found, *recorded) + ".");
            }
        }
        return Summary();
    }

  private:
    // The word of the entry n before the current one (n = 1 to 3, empty before the first);
    // Before(0) is the word being read.
    const std::string& Before(unsigned n) const { return entries_[(current_ - n) % 4].word; }

    // The current entry, its word now Before(1), had `references` references.
    void Counted(std::int64_t references) {
        row1_references_ = references;
        row1_pending_ = true;
        if (watched_) ShowRow1();
        // On a tie the earlier, smaller word stays.
        if (references > result_.highest_count) {
            result_.highest_count = references;
            result_.most_referenced = Before(1);
        }
        ++result_.word_count;
    }

    Status Damaged(const Damage& damage) {
        // A failed read ends the data early: the figures would be those of a shorter file.
        if (damage.read_error != 0) {
            ShowRow1();
            return Status::RuntimeError(damage.read_error, "VerifyConcordance read master");
        }
        if (damage.word_order) return SortError();
        ShowRow1();
        console::GotoXY(1, 12);
        console::WriteLine(master_name_ + " is damaged at offset " + std::to_string(damage.offset) +
                           ":");
        return Status::Stop(damage.reason + ".");
    }

    // A word that does not sort after the one before it: the four words in "BadWord", the last
    // two on row 12, and a stop.
    Status SortError() {
        ShowRow1();
        const std::string& word = Before(0);
        std::string line = Before(3) + "," + Before(2) + "," + Before(1) + "," + word + "\r\n";
        IoResult written = bad_word_.Write(line.data(), line.size());
        if (written.error != 0 || written.count < line.size()) {
            return Status::RuntimeError(written.error, "VerifyConcordance write BadWord");
        }
        console::GotoXY(1, 12);
        console::Write(Before(1) + "," + word);
        if (Status closed = Close(bad_word_, kBadWordName.data()); !closed.ok()) return closed;
        return Status::Stop(" sort error");
    }

    Status Summary() {
        ShowRow1();
        console::GotoXY(1, 3);
        console::Write(result_.most_referenced + " " + std::to_string(result_.highest_count) + " ");
        if (Status closed = Close(master_, "master"); !closed.ok()) return closed;
        if (Status closed = Close(bad_word_, kBadWordName.data()); !closed.ok()) return closed;
        console::WriteLine("Word count is " + std::to_string(result_.word_count));
        return Status::Ok();
    }

    // Row 1 shows the word of the last entry counted and its count. While the screen is not
    // watched only the last entry's is written, before anything else is written and at the
    // end: the same screen.
    void ShowRow1() {
        if (!row1_pending_) return;
        row1_pending_ = false;
        // 41 blanks, then the word and its count from column 1. Written as the text filled out
        // with blanks over what the entry before left (the rest of the 41 columns is blank
        // already, nothing else writes to row 1 during the pass), the cursor put back behind
        // the figures: the same screen for a fraction of the writes.
        shown_.assign(Before(1));
        shown_ += ' ';
        shown_ += std::to_string(row1_references_);
        shown_ += ' ';
        std::size_t shown_length = shown_.size();
        if (shown_.size() < row1_used_) shown_.resize(row1_used_, ' ');
        row1_used_ = std::min<std::size_t>(shown_length, 41);
        console::GotoXY(1, 1);
        console::Write(shown_);
        console::GotoXY(static_cast<int>(shown_length) + 1, 1);
    }

    const std::string master_name_;
    VerifyResult& result_;
    const std::optional<FileStamp> written_;
    File master_, bad_word_;
    // The entry being read and the entries of the one, two and three before, in turn: the
    // current one is entries_[current_]. At the start the three before have empty words.
    std::array<ConcordanceEntry, 4> entries_{};
    unsigned current_ = 0;  // 0 to 3; unsigned, so that current_ - n wraps to a multiple of 4
    std::string shown_;
    std::size_t row1_used_ = 0;  // columns of row 1 the entry before wrote (the window is clear)
    std::int64_t row1_references_ = 0;
    bool row1_pending_ = false;
    bool watched_ = false;  // asked once a pass: the answer does not change during it
};

}  // namespace

Status VerifyConcordance(const std::string& master_name, VerifyResult& result,
                         const std::optional<FileStamp>& written) {
    return Verification(master_name, result, written).Run();
}

}  // namespace zd::builder
