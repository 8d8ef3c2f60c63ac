#include "builder/file_word.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "builder/run_sort.h"
#include "concordance/layout.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "settings/exclude.h"

namespace zd::builder {

namespace console = platform::console;
using concordance::FitsReference;
using platform::File;
using platform::IoResult;
using platform::kDiskFull;
using platform::OneWritePerFlush;
using platform::OpenFailure;
using platform::Status;
using scanner::kBadWordName;
using scanner::kTempCordName;
using scanner::kWordRecordSize;

namespace {

Status Written(File& file, std::string_view text, std::string_view name) {
    IoResult put = file.Write(text.data(), text.size());
    if (put.error != 0) return Status::RuntimeError(put.error, std::string(name));
    if (put.count < text.size()) return Status::RuntimeError(kDiskFull, std::string(name));
    return Status::Ok();
}

Status Closed(File& file, std::string_view name) {
    if (int error = file.Close(); error != 0) return Status::RuntimeError(error, std::string(name));
    return Status::Ok();
}

// A text written at column 1 of row 2 that stays within columns 1 to 7 and leaves the cursor
// behind it: a verse shown after it covers all it wrote.
bool IsPlainRow(std::string_view text) {
    return text.size() <= 7 && text.find_first_of("\r\n\a\b") == std::string_view::npos;
}

}  // namespace

FileWord::FileWord(std::string_view book_path, const settings::ExcludeList& excluded)
    : book_path_(book_path),
      excluded_(excluded),
      together_(!OneWritePerFlush()),
      watched_(console::Watched()) {
    held_capacity_ = kRecordsPerWrite * kWordRecordSize + (together_ ? kHeldBytes : 0);
    held_ = std::make_unique_for_overwrite<unsigned char[]>(held_capacity_);
}

void FileWord::BeginBook() {
    held_end_ = 0;
    writes_.clear();
    open_from_ = 0;
    row_ = {};
    records_ = 0;
    if (int error = bad_word_.Create(kBadWordName, File::AtLink::kRefuse); error != 0) {
        Fail(OpenFailure(error, kBadWordName, std::string(kBadWordName)));
        return;
    }
    if (int error = temp_cord_.Create(kTempCordName, File::AtLink::kRefuse); error != 0) {
        Fail(OpenFailure(error, kTempCordName, std::string(kTempCordName)));
    }
}

void FileWord::Word(const scanner::WordRecord& record) {
    std::string_view word = record.Word();
    if (excluded_.IsExcludedField(word)) return;
    // The usual word passes every test below and only joins the held records: taken here, so
    // that the rest (messages, stops, an ended write) stays out of this path's registers.
    const scanner::VerseRef ref = record.Ref();
    if (!word.empty() && word[0] >= 'a' && CurrentVerse().marker_in_book &&
        FitsReference(ref.chapter) && FitsReference(ref.verse) && records_ < kMaxBookRecords &&
        held_end_ - open_from_ != kRecordsPerWrite * kWordRecordSize &&
        held_capacity_ - held_end_ >= kWordRecordSize) {
        ++records_;
        std::memcpy(held_.get() + held_end_, record.bytes.data(), kWordRecordSize);
        held_end_ += kWordRecordSize;
        return;
    }
    WordTested(record, word);
}

// Word's own steps in their order, for a word that is not excluded.
void FileWord::WordTested(const scanner::WordRecord& record, std::string_view word) {
    if (word.empty() || word[0] < 'a') {
        Flush();  // the records before this word go out first, as they came first
        if (failed()) return;
        std::string line(word);
        line += "\r\n";
        if (Status put = Written(bad_word_, line, kBadWordName); !put.ok()) Fail(std::move(put));
        return;
    }
    if (!CurrentVerse().marker_in_book) {
        RefuseReference({}, "word before the first verse marker");
        return;
    }
    scanner::VerseRef ref = record.Ref();
    if (!FitsReference(ref.chapter) || !FitsReference(ref.verse)) {
        RefuseReference(CurrentVerse().text, "chapter or verse not 1 to 253");
        return;
    }
    // Past the limit the run sort would refuse the book anyway, after reading it all.
    if (++records_ > kMaxBookRecords) {
        WriteHeld();
        if (failed()) return;
        ShowRow();
        Fail(TooLargeBook());
        return;
    }
    if (held_end_ - open_from_ == kRecordsPerWrite * kWordRecordSize) {
        EndWrite();
        if (failed()) return;
    }
    if (held_capacity_ - held_end_ < kWordRecordSize) {
        auto more = std::make_unique_for_overwrite<unsigned char[]>(2 * held_capacity_);
        std::memcpy(more.get(), held_.get(), held_end_);
        held_ = std::move(more);
        held_capacity_ *= 2;
    }
    std::memcpy(held_.get() + held_end_, record.bytes.data(), kWordRecordSize);
    held_end_ += kWordRecordSize;
}

void FileWord::Flush() {
    EndWrite();
    if (failed()) return;
    WriteHeld();
    if (failed()) return;
    ShowRow();
}

void FileWord::NextVerse(std::string_view text) {
    EndWrite();
    if (failed()) return;
    if (together_ && IsPlainRow(text)) {
        std::copy(text.begin(), text.end(), row_.text.begin());
        row_.size = static_cast<std::uint8_t>(text.size());
        return;
    }
    WriteHeld();
    if (failed()) return;
    ShowRow();
    scanner::ShowVerse(text);
}

void FileWord::EndBook() {
    Flush();
    if (failed()) return;
    if (Status closed = Closed(temp_cord_, kTempCordName); !closed.ok()) {
        Fail(std::move(closed));
        return;
    }
    if (Status closed = Closed(bad_word_, kBadWordName); !closed.ok()) Fail(std::move(closed));
}

void FileWord::EndOnReadError() {
    WriteHeld();
    if (failed()) return;
    ShowRow();
}

// Where the records went out one write per flush, the records since the last flush make one
// write here, at once; otherwise it waits for the others until kHeldBytes are held. No write
// when nothing came since the last flush.
void FileWord::EndWrite() {
    if (held_end_ == open_from_) return;
    writes_.push_back({held_end_, row_});
    open_from_ = held_end_;
    if (!together_) {
        WriteHeld();
    } else if (held_end_ >= kHeldBytes) {
        WriteHeld();
        if (failed()) return;
        // A live screen shows the verse reached whenever the records go out: a verse row 2
        // showed after that write when written one write per flush.
        if (watched_) ShowRow();
    }
}

// Writes the ended writes in one request. A request that comes back short stopped inside one
// of them, which then failed as its own write would have, at the same byte; one that stopped
// where one of them begins says nothing of that one, which is then written on its own to learn
// how it ends. Either way the file and the screen are left as one write per flush leaves them.
void FileWord::WriteHeld() {
    const std::size_t end = open_from_;
    std::size_t done = 0, at = 0;  // bytes written; the held write they have reached
    bool alone = false;            // the next request is writes_[at] on its own
    while (done < end) {
        const std::size_t from = done;
        const std::size_t to = alone ? writes_[at].end : end;
        IoResult put = temp_cord_.Write(held_.get() + from, to - from);
        done += put.count;
        while (at < writes_.size() && writes_[at].end <= done) ++at;
        if (done == to) {
            alone = false;
            continue;
        }
        const std::size_t begin = at == 0 ? 0 : writes_[at - 1].end;
        if (done == begin && (from < begin || writes_[at].end < to)) {
            alone = true;
            continue;
        }
        WriteFailed(put.error, writes_[at].row);
        return;
    }
    std::memmove(held_.get(), held_.get() + end, held_end_ - end);
    held_end_ -= end;
    writes_.clear();
    open_from_ = 0;
}

void FileWord::ShowRow() {
    if (row_.size == 0) return;
    scanner::ShowVerse(std::string_view(row_.text.data(), row_.size));
    row_.size = 0;
}

void FileWord::WriteFailed(int error, const Row& row) {
    row_ = row;
    ShowRow();
    console::Write("Write error ");
    console::Write(error);
    console::Write(" on ");
    console::WriteLine(kTempCordName);
    Fail(Status::Stop());
}

// A word the concordance cannot place: said on a line of its own in the status window, since a
// reference byte of 0, 254 or 255 would read as a separator in the master file, and a word
// before its book's first marker would carry the previous book's reference.
void FileWord::RefuseReference(std::string_view verse_text, std::string_view why) {
    Flush();
    if (failed()) return;
    if (console::WhereX() != 1) console::WriteLine();
    console::Write(book_path_);
    if (!verse_text.empty()) {
        console::Write(" ");
        console::Write(verse_text);
    }
    console::Write(" - ");
    console::WriteLine(why);
    Fail(Status::Stop());
}

}  // namespace zd::builder
