#include "scanner/scanner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "booktext/verse_marker.h"
#include "booktext/words.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "scanner/work_files.h"
#include "settings/settings.h"

namespace zd::scanner {

namespace console = platform::console;
using platform::File;
using platform::IoResult;
using platform::IsRefusal;
using platform::kDiskFull;
using platform::OpenFailure;
using platform::Status;

namespace {

using booktext::IsBadByte;

// 16 bytes at a time (GCC and Clang vector types): the bytes lowered, and 1 for every byte that
// is not plain (booktext::IsPlainByte), else 0.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// booktext::kPlainMarks as runs of consecutive byte values, fewer compares than one per mark.
struct ByteRun {
    std::uint8_t first, count;
};
inline constexpr ByteRun kPlainMarkRuns[] = {{10, 1}, {13, 1}, {26, 1}, {31, 3},
                                             {41, 1}, {44, 3}, {58, 2}, {63, 1}};
static_assert([] {
    for (int b = 0; b < 256; ++b) {
        bool in_runs = false, is_mark = false;
        for (ByteRun run : kPlainMarkRuns) in_runs |= b >= run.first && b < run.first + run.count;
        for (std::uint8_t mark : booktext::kPlainMarks) is_mark |= b == mark;
        if (in_runs != is_mark) return false;
    }
    return true;
}());

void LowerAndMarkOdd(const std::uint8_t* in, std::size_t n, std::uint8_t* lowered,
                     std::uint8_t* odd) {
    std::size_t i = 0;
    for (; i + sizeof(Bytes16) <= n; i += sizeof(Bytes16)) {
        Bytes16 b;
        std::memcpy(&b, in + i, sizeof b);
        Bytes16 plain = reinterpret_cast<Bytes16>(static_cast<Bytes16>((b | 0x20) - 'a') < 26);
        for (ByteRun run : kPlainMarkRuns) {
            if (run.count == 1) {
                plain |= reinterpret_cast<Bytes16>(b == run.first);
            } else {
                plain |= reinterpret_cast<Bytes16>(static_cast<Bytes16>(b - run.first) < run.count);
            }
        }
        Bytes16 upper = reinterpret_cast<Bytes16>(static_cast<Bytes16>(b - 'A') < 26);
        Bytes16 low = b + (upper & 32);
        Bytes16 not_plain = ~plain & 1;
        std::memcpy(lowered + i, &low, sizeof low);
        std::memcpy(odd + i, &not_plain, sizeof not_plain);
    }
    for (; i < n; ++i) {
        lowered[i] = booktext::Lower(in[i]);
        odd[i] = !booktext::IsPlainByte(in[i]);
    }
}
// kKeepFirst[n]: 255 in the first n bytes, 0 behind them.
inline constexpr auto kKeepFirst = [] {
    std::array<std::array<std::uint8_t, 16>, 17> masks{};
    for (std::size_t n = 0; n < masks.size(); ++n) {
        for (std::size_t i = 0; i < n; ++i) masks[n][i] = 255;
    }
    return masks;
}();

using booktext::kBlank;
using booktext::kVerseMarker;

// The state of one ScanBook call. Positions count from 1 to kBlockSize, and the next block is
// read only when the position passes kBlockSize: the last byte of a block is looked at with the
// block it came in, which decides where a bad byte is let through (see Run).
class Scan final : public ScanControl {
  public:
    Scan(int book, std::string_view path, WordStep& step, VerseState& verse)
        : book_(static_cast<std::uint8_t>(book)),
          path_(path),
          step_(step),
          verse_(verse),
          block_(new std::uint8_t[kBlockSize + sizeof(Bytes16)]),
          only_word_(step.OnlyWord()) {
        std::fill_n(block_.get() + kBlockSize, sizeof(Bytes16), 0);
    }

    File& file() { return file_; }
    int read_error() const { return read_error_; }
    const Status& status() const { return status_; }

    void Run() {
        for (;;) {
            ReadBlock();
            if (failed_ || bytes_read_ == 0) return;
            pos_ = 1;
            while (pos_ <= bytes_read_) {
                std::uint8_t b = At();
                // The last byte of a block read is let through untested; it then counts as what
                // its value says below (a control byte as a blank, 128 and up as other text).
                if (IsBadByte(b) && pos_ != bytes_read_) {
                    status_ = BadByteStop(b);
                    return;
                }
                if (b == kVerseMarker) {
                    ParseVerseMarker();
                    if (!only_word_.empty()) PassVerseWithoutTheWord();
                } else if (b <= kBlank) {
                    Advance();
                    PassBlanks();
                } else {
                    ReadWord();
                }
            }
            if (failed_ || bytes_read_ == 0) return;
        }
    }

    void SkipToVerseMarker(AfterSkip after) override {
        // Ends: a 0-byte read leaves nothing but zero bytes up to the next block read, which
        // reads 0 again, so the loop always reaches a marker or a 0-byte read.
        // Within a block the next marker is found with memchr; the zero bytes behind a short
        // read are passed over the same way up to the next block read.
        while (At() != kVerseMarker && !(bytes_read_ == 0 || failed_)) {
            const std::uint8_t* rest = block_.get() + pos_;
            const void* marker =
                std::memchr(rest, kVerseMarker, static_cast<std::size_t>(kBlockSize - pos_));
            if (marker != nullptr) {
                pos_ += static_cast<int>(static_cast<const std::uint8_t*>(marker) - rest) + 1;
                break;
            }
            pos_ = kBlockSize;
            Advance();
        }
        if (after == AfterSkip::kParseMarker) resume_on_marker_ = true;
    }

    // The main loop ends at its test of the position against the bytes read, which comes next
    // after every step call (the Advance behind a word does not reach the block's end from 1),
    // so that the words and verses pay nothing for it.
    void Halt() override {
        bytes_read_ = 0;
        pos_ = 1;
        resume_on_marker_ = false;
    }

    // The cursor the book text rules read through: the zero bytes behind the text's end are read
    // as they stand, as blanks.
    std::uint8_t At() const { return block_[static_cast<std::size_t>(pos_ - 1)]; }
    void Advance() {
        if (++pos_ > kBlockSize) {
            ReadBlock();
            pos_ = 1;
        }
    }
    int Get() {
        std::uint8_t b = At();
        Advance();
        return b;
    }

  private:
    // A failed read keeps what it got; the main loop ends the scan after that block, and
    // ScanBook reports the error.
    void ReadBlock() {
        looked_at_ = false;
        IoResult got = file_.Read(block_.get(), kBlockSize);
        bytes_read_ = static_cast<int>(got.count);
        // Behind the bytes read the block holds zeros, which the scan reads as blanks.
        std::fill(block_.get() + std::min<std::size_t>(got.count, kBlockSize),
                  block_.get() + kBlockSize, 0);
        failed_ = got.error != 0;
        if (failed_) read_error_ = got.error;
    }

    void ParseVerseMarker() {
        Advance();  // the marker byte
        booktext::MarkerText marker = booktext::ReadMarkerText(*this);
        verse_.ref.book = book_;
        verse_.ref.chapter = booktext::MarkerNumber(marker.chapter);
        verse_.ref.verse = booktext::MarkerNumber(marker.verse);
        verse_.text.assign(marker.chapter).append(1, ':').append(marker.verse);
        verse_.marker_in_book = true;

        step_.NextVerse(verse_.text);
    }

    // Behind a marker: when the verse ends at the next marker within this block and holds plain
    // bytes only (IsPlainByte), the scan would find no bad byte in it and hand over only words
    // that are not the step's word up to the first word that holds it in any case: it moves on
    // to that word, or when there is none, to the next marker, which it would read next.
    void PassVerseWithoutTheWord() {
        if (pos_ > bytes_read_) return;
        const std::uint8_t* text = block_.get();
        std::size_t from = static_cast<std::size_t>(pos_ - 1);
        const void* next =
            std::memchr(text + from, kVerseMarker, static_cast<std::size_t>(bytes_read_) - from);
        if (next == nullptr) return;
        std::size_t to = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - text);
        // A marker right behind a letter ends that word and is stepped over with it.
        if (to > from && booktext::IsLetter(text[to - 1])) return;
        LookAtBlock();
        if (std::memchr(odd_.get() + from, 1, to - from) != nullptr) return;
        std::string_view verse(reinterpret_cast<const char*>(lowered_.get()) + from, to - from);
        if (std::size_t found = verse.find(only_word_); found != std::string_view::npos) {
            // The words before the one the word stands in cannot be it: the scan goes on from
            // the start of that one (its letters follow a byte that ends a word, or the marker).
            std::size_t start = from + found;
            while (start > from && booktext::IsLetter(text[start - 1])) --start;
            pos_ = static_cast<int>(start) + 1;
            return;
        }
        pos_ = static_cast<int>(to) + 1;
    }

    // Once per block read: the block in lower case, and a 1 for every byte that is not plain.
    void LookAtBlock() {
        if (looked_at_) return;
        looked_at_ = true;
        const std::size_t n = static_cast<std::size_t>(bytes_read_);
        if (!lowered_) {
            lowered_.reset(new std::uint8_t[kBlockSize]);
            odd_.reset(new std::uint8_t[kBlockSize]);
        }
        LowerAndMarkOdd(block_.get(), n, lowered_.get(), odd_.get());
    }

    // The blanks and line ends that follow, short of the block's last byte: the main loop would
    // pass each of them with one Advance, which reads no block before that byte.
    void PassBlanks() {
        const std::uint8_t* text = block_.get();
        int pos = pos_;
        while (pos < bytes_read_ && IsQuietBlank(text[pos - 1])) ++pos;
        pos_ = pos;
    }
    static bool IsQuietBlank(std::uint8_t b) { return b == kBlank || b == 10 || b == 13; }

    // The scan position as a pointer, for ReadWord: the word's bytes are read from the block
    // directly, and the next block is read where Advance would read it.
    struct WordCursor {
        Scan& scan;
        const std::uint8_t* at;
        const std::uint8_t* end;  // the block's end (kBlockSize bytes)
        std::uint8_t At() const { return *at; }
        void Advance() {
            if (++at == end) {
                scan.pos_ = kBlockSize;
                scan.Advance();
                at = scan.block_.get();
            }
        }
    };

    void ReadWord() {
        WordRecord record;
        std::uint8_t* field = record.bytes.data();
        const std::uint8_t* text = block_.get();
        const std::uint8_t* end = text + kBlockSize;
        // Most words are letters up to the byte that ends them: the leading letters are found
        // and stored lowered 16 bytes at a time (the zero bytes behind the block stop the
        // search and pad the load); the word rules take over from the first other byte.
        const std::uint8_t* start = text + (pos_ - 1);
        const std::uint8_t* at = booktext::SkipLetters(start);
        int stored = static_cast<int>(std::min<std::ptrdiff_t>(at - start, kWordFieldSize));
        Bytes16 letters, keep;
        std::memcpy(&letters, start, sizeof letters);
        std::memcpy(&keep, kKeepFirst[static_cast<std::size_t>(stored)].data(), sizeof keep);
        letters = (letters | 0x20) & keep;
        std::memcpy(field, &letters, sizeof letters);
        if (at == end || booktext::kWordBytes[*at] != booktext::WordByte::kEnd) {
            WordCursor cursor{*this, at, end};
            if (at == end) {
                cursor.at = end - 1;
                cursor.Advance();
            }
            booktext::ReadWord(cursor, [&](std::uint8_t c) {
                if (stored < kWordFieldSize) field[stored++] = c;
            });
            at = cursor.at;
        }
        pos_ = static_cast<int>(at - text) + 1;
        // The unused rest of the field is still zero: the record starts empty.
        record.bytes[16] = verse_.ref.book;
        record.bytes[17] = verse_.ref.chapter;
        record.bytes[18] = verse_.ref.verse;
        step_.Word(record);
        if (resume_on_marker_) {
            resume_on_marker_ = false;
            return;
        }
        Advance();
    }

    // The book path and verse in "Garbage", and a stop whose message is that line; standard
    // error says it too, with the byte, since the screen does not.
    Status BadByteStop(std::uint8_t bad) {
        step_.Flush();
        if (!step_.failure().ok()) return Status::Ok();  // the step's own stop comes first
        File garbage;
        int error = garbage.OpenAppend(kGarbageName, File::AtLink::kRefuse);
        // One refused stays refused, not emptied and made anew.
        if (error != 0 && !IsRefusal(error))
            error = garbage.Create(kGarbageName, File::AtLink::kRefuse);
        if (error != 0) return OpenFailure(error, kGarbageName, std::string(kGarbageName));
        std::string line = path_ + " " + std::to_string(verse_.ref.chapter) + ":" +
                           std::to_string(verse_.ref.verse) + "\r\n";
        IoResult put = garbage.Write(line.data(), line.size());
        if (put.error != 0) return Status::RuntimeError(put.error, std::string(kGarbageName));
        // A short write: the disk is full.
        if (put.count < line.size())
            return Status::RuntimeError(kDiskFull, std::string(kGarbageName));
        error = garbage.Close();
        if (error != 0) return Status::RuntimeError(error, std::string(kGarbageName));
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", bad);
        return Status::Stop().Because(
            path_ + " " + std::to_string(verse_.ref.chapter) + ":" +
            std::to_string(verse_.ref.verse) + ": byte " + byte +
            " is not text the scanner takes (the place is added to Garbage); mend the text, or "
            "import it again with zdimport, then run again");
    }

    const std::uint8_t book_;
    const std::string path_;
    WordStep& step_;
    VerseState& verse_;
    File file_;
    // kBlockSize bytes, each written by ReadBlock before it is read, then 16 zero bytes for
    // ReadWord's loads.
    std::unique_ptr<std::uint8_t[]> block_;
    int pos_ = 1;
    int bytes_read_ = 0;
    bool failed_ = false;
    int read_error_ = 0;
    bool resume_on_marker_ = false;
    Status status_;  // what ended the scan before the end of the text
    // The pass-over of verses for a step with one word (PassVerseWithoutTheWord).
    const std::string only_word_;
    bool looked_at_ = false;                   // the two below describe the current block
    std::unique_ptr<std::uint8_t[]> lowered_;  // the block in lower case
    std::unique_ptr<std::uint8_t[]> odd_;      // 1 where the block's byte is not plain, else 0
};

// Hands the scan to the step for as long as it runs, also when a harness's exit trap throws out
// of a stop.
struct ActiveScan {
    ActiveScan(ScanControl*& slot, ScanControl& scan) : slot_(slot) { slot_ = &scan; }
    ~ActiveScan() { slot_ = nullptr; }
    ActiveScan(const ActiveScan&) = delete;
    ActiveScan& operator=(const ActiveScan&) = delete;
    ScanControl*& slot_;
};

}  // namespace

void ShowVerse(std::string_view text) {
    console::GotoXY(1, 2);
    console::Write("       ");
    console::GotoXY(1, 2);
    console::Write(text);
}

Status ScanBook(int book, std::string_view path, WordStep& step, VerseState& verse) {
    step.failure_ = Status::Ok();
    step.BeginBook();
    if (step.failed()) return step.failure();
    Scan scan(book, path, step, verse);
    if (scan.file().OpenRead(path) != 0)
        return Status::Stop(std::string(path) + " - file not found");
    // A FIFO or a device has no end the scan could trust (and one with no writer never ends).
    if (!scan.file().IsRegular()) {
        return Status::Stop(std::string(path) + " - not a regular file");
    }
    verse.marker_in_book = false;
    step.verse_ = &verse;
    {
        ActiveScan active(step.scan_, scan);
        scan.Run();
    }
    if (step.failed()) return step.failure();
    if (!scan.status().ok()) return scan.status();
    // The rest of the book was never read: counting it as scanned would give a concordance or
    // a count without its words, reported as done.
    if (scan.read_error() != 0) {
        step.EndOnReadError();
        if (step.failed()) return step.failure();
        return Status::RuntimeError(scan.read_error(), std::string(path));
    }
    step.EndBook();
    if (step.failed()) return step.failure();
    int error = scan.file().Close();
    if (error != 0) return Status::RuntimeError(error, std::string(path));
    return Status::Ok();
}

}  // namespace zd::scanner
