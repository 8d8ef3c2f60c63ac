#include "builder/verify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concordance/layout.h"
#include "concordance/record.h"
#include "platform/console.h"
#include "platform/file.h"
#include "scanner/work_files.h"

namespace zd::builder {

namespace console = platform::console;
using concordance::kDataEnd;
using concordance::kEntryMarker;
using concordance::kWordEnd;
using platform::File;
using platform::IoResult;
using platform::OpenFailure;
using platform::Status;
using scanner::kBadWordName;

namespace {

constexpr std::size_t kMaxCollected = 18;  // word bytes collected before giving up on a 254

constexpr std::size_t kWordRoom = 24;        // a word slot: 18 bytes and room for a whole-slot copy
constexpr std::size_t kPadding = kWordRoom;  // behind the block, so that a copy never leaves it
constexpr int kInlineSteps = 8;  // reference steps tried before memchr: most words have few

// The master read in blocks of 32,000 bytes into a buffer that is zero-filled before every
// read, so that every position behind the bytes read holds 0: the end of the data. A failed
// read delivers nothing and is kept (error()): the pass reports it instead of taking the zeros
// for the end.
class BlockCursor {
  public:
    // `sum`, when given, takes every byte read.
    BlockCursor(File& file, concordance::Checksum* sum)
        : file_(file), sum_(sum), buffer_(kVerifyBlock + 1 + kPadding, 0) {
        pos_ = kVerifyBlock + 1;
        Advance();
    }
    std::uint8_t Byte() const { return buffer_[pos_]; }
    void Advance() {
        if (++pos_ > kVerifyBlock) {
            // Zeros behind the bytes read end the data; a failed read delivers nothing.
            IoResult got = error_ != 0 ? IoResult{} : file_.Read(buffer_.data() + 1, kVerifyBlock);
            if (got.error != 0) error_ = got.error;
            std::size_t kept = got.error != 0 ? 0 : std::min<std::size_t>(got.count, kVerifyBlock);
            read_ += kept;
            if (got.error == 0 && got.count < kVerifyBlock) ended_ = true;
            if (sum_ != nullptr) sum_->Add(buffer_.data() + 1, kept);
            std::fill(buffer_.begin() + 1 + kept, buffer_.begin() + kVerifyBlock + 1, 0);
            pos_ = 1;
        }
    }
    // The current byte and the ones behind it in this block; positions up to kPadding past the
    // block's end can be read (they hold 0) but are not the file's.
    const std::uint8_t* Here() const { return buffer_.data() + pos_; }
    // Reads the rest of the file behind the data's end (a 0 ends the data before the file's
    // end only in a damaged file), for the checksum; the block is left as it is.
    void ReadToEnd() {
        std::vector<std::uint8_t> rest(kVerifyBlock);
        while (!ended_ && error_ == 0) {
            IoResult got = file_.Read(rest.data(), kVerifyBlock);
            if (got.error != 0) {
                error_ = got.error;
                break;
            }
            read_ += got.count;
            if (sum_ != nullptr) sum_->Add(rest.data(), got.count);
            ended_ = got.count < kVerifyBlock;
        }
    }
    // The DOS error of the first failed read, 0 when none failed.
    int error() const { return error_; }
    // The bytes read from the file so far.
    std::uint64_t read() const { return read_; }
    // The bytes of this block from the current one on.
    std::size_t Left() const { return kVerifyBlock + 1 - pos_; }
    // Moves n bytes on within the block: n < Left().
    void Skip(std::size_t n) { pos_ += n; }
    // Steps three bytes at a time from the current byte until it is a 255 or a 0, as Advance
    // would, and returns the number of steps. The first steps are taken here; after them, the
    // first 255 or 0 of the block is found with memchr: when it stands on the stride it is where
    // the steps stop; otherwise (a damaged file) the steps are taken one by one.
    std::int64_t CountReferences() {
        std::int64_t steps = 0;
        std::size_t at = pos_;
        std::size_t end = std::min<std::size_t>(pos_ + 3 * kInlineSteps, kVerifyBlock + 1);
        for (; at < end; at += 3, ++steps) {
            // 255 and 0 are the bytes that 1 added makes 0 or 1.
            if (static_cast<std::uint8_t>(buffer_[at] + 1) <= 1) {
                pos_ = at;
                return steps;
            }
        }
        if (at > kVerifyBlock) {
            // The steps left the block: on into the next one.
            pos_ = kVerifyBlock;
            Advance();
            pos_ = at - kVerifyBlock;
        } else {
            pos_ = at;
        }
        for (;;) {
            const std::uint8_t* start = buffer_.data() + pos_;
            std::size_t left = kVerifyBlock + 1 - pos_;
            const void* marker = std::memchr(start, kEntryMarker, left);
            std::size_t stop = marker ? static_cast<const std::uint8_t*>(marker) - start : left;
            if (const void* zero = std::memchr(start, kDataEnd, stop)) {
                stop = static_cast<const std::uint8_t*>(zero) - start;
            }
            if (stop < left) {
                if (stop % 3 != 0) break;
                pos_ += stop;
                return steps + static_cast<std::int64_t>(stop / 3);
            }
            // No stop in the rest of the block: the steps pass its end into the next one.
            std::size_t in_block = (left + 2) / 3;
            steps += static_cast<std::int64_t>(in_block);
            std::size_t next = pos_ + 3 * in_block - kVerifyBlock;
            pos_ = kVerifyBlock;
            Advance();
            pos_ = next;
        }
        while (Byte() != kEntryMarker && Byte() != kDataEnd) {
            Advance();
            Advance();
            Advance();
            ++steps;
        }
        return steps;
    }

  private:
    File& file_;
    concordance::Checksum* sum_;
    bool ended_ = false;                // a read delivered less than a block: the file's end
    std::vector<std::uint8_t> buffer_;  // positions 1 to 32,000 receive the file
    std::size_t pos_;
    int error_ = 0;
    std::uint64_t read_ = 0;
};

// A collected word: at most 18 bytes, held as three 8-byte numbers in memory order with zeros
// behind the word, so that two words are compared a number at a time.
struct Word {
    std::array<std::uint64_t, kWordRoom / 8> chunks{};
    std::size_t size = 0;
    std::string_view View() const { return {reinterpret_cast<const char*>(chunks.data()), size}; }
    std::string Text() const { return std::string(View()); }
    // Takes the n bytes at p; the kWordRoom bytes from p must be readable.
    void Take(const std::uint8_t* p, std::size_t n) {
        // 24 bytes of 0xff, then 24 of 0: the 8 bytes from 24 - n + 8c keep the first n - 8c
        // bytes of chunk c and clear the rest, in either byte order.
        static constexpr std::array<std::uint8_t, 2 * kWordRoom> kKeep = [] {
            std::array<std::uint8_t, 2 * kWordRoom> keep{};
            for (std::size_t i = 0; i < kWordRoom; ++i) keep[i] = 0xff;
            return keep;
        }();
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            std::uint64_t bytes, keep;
            std::memcpy(&bytes, p + 8 * c, 8);
            std::memcpy(&keep, kKeep.data() + kWordRoom - n + 8 * c, 8);
            chunks[c] = bytes & keep;
        }
        size = n;
    }
};

// The order of WordLess: with zeros behind both words, the first number that differs decides at
// its first differing byte (a word that ends there is the one with the 0, the smaller, as a prefix
// is); when none differs one is the other with zeros added, and the shorter is the smaller.
bool Less(const Word& a, const Word& b) {
    for (std::size_t c = 0; c < a.chunks.size(); ++c) {
        std::uint64_t x = a.chunks[c], y = b.chunks[c];
        if (x == y) continue;
        if constexpr (std::endian::native == std::endian::little) {
            int shift = std::countr_zero(x ^ y) & ~7;  // the first differing byte, lowest in x
            return (x >> shift & 0xff) < (y >> shift & 0xff);
        } else {
            return x < y;
        }
    }
    return a.size < b.size;
}

// The position in p[0..23] of the first byte that is 254 or 255, or 24: eight bytes at a time.
std::size_t FirstHighByte(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t at = 0; at < kWordRoom; at += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + at, 8);
            if (std::uint64_t found = concordance::HighSeparators(v); found != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            }
        }
        return kWordRoom;
    } else {
        std::size_t n = 0;
        while (n < kWordRoom && p[n] < kWordEnd) ++n;
        return n;
    }
}

Status Close(File& file, const char* what) {
    if (int error = file.Close(); error != 0) {
        return Status::RuntimeError(error, std::string("VerifyConcordance close ") + what);
    }
    return Status::Ok();
}

// One pass over the master.
class Verification {
  public:
    Verification(const std::string& master_name, VerifyResult& result)
        : master_name_(master_name), result_(result) {}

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
        // as a shorter concordance in order.
        const std::optional<concordance::MasterState> recorded =
            concordance::ReadRecord(master_name_);
        concordance::Checksum sum;
        BlockCursor at(master_, recorded ? &sum : nullptr);
        watched_ = console::Watched();
        for (;;) {
            while (at.Byte() == kEntryMarker) at.Advance();
            if (at.Byte() == kDataEnd) break;
            Word& word = words_[current_];
            if (!TakeWord(at, word)) {
                ++result_.word_count;
                continue;
            }
            // The three words before stand in order, the last the greatest: each passed this test
            // against the one before it, and the start holds empty words. So a word smaller than
            // the second or third before is smaller than the one before too.
            if (Less(word, Before(1))) return SortError();
            current_ = (current_ + 1) % 4;
            // Count the references: past the 254, three bytes at a time until a 255 or a 0.
            at.Advance();
            Counted(at.CountReferences());
        }
        if (recorded) at.ReadToEnd();
        // A failed read ends the data early: the figures would be those of a shorter file.
        if (at.error() != 0) {
            ShowRow1();
            return Status::RuntimeError(at.error(), "VerifyConcordance read master");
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
    // The word of the entry n before the current one (n = 1 to 3); Before(0) is the current
    // word, which becomes Before(1) once it has passed the order test.
    const Word& Before(unsigned n) const { return words_[(current_ - n) % 4]; }

    // Takes the word at the current byte (not a 255 or a 0) up to its 254. A word that stands
    // whole in the block and holds no 255 is taken from there at once; any other one byte by
    // byte, the same bytes.
    bool TakeWord(BlockCursor& at, Word& word) {
        if (at.Left() > kMaxCollected) {
            const std::uint8_t* p = at.Here();
            std::size_t n = FirstHighByte(p);
            if (n <= kMaxCollected && p[n] == kWordEnd) {
                word.Take(p, n);
                at.Skip(n);
                return true;
            }
        }
        return CollectWord(at, word);
    }

    // Collects the word; a 255 inside it is passed over without being collected. False for a
    // word without a 254 within 18 bytes: a longer word than this system writes (a converted
    // file). Its remaining bytes and its references are then passed over and the entry is
    // counted without the order test, rather than its tail read as a word.
    static bool CollectWord(BlockCursor& at, Word& word) {
        std::array<std::uint8_t, kWordRoom> bytes{};
        std::size_t size = 0;
        while (at.Byte() != kWordEnd && size < kMaxCollected) {
            if (at.Byte() != kEntryMarker) bytes[size++] = at.Byte();
            at.Advance();
        }
        word.Take(bytes.data(), size);
        if (at.Byte() == kWordEnd) return true;
        while (at.Byte() != kWordEnd && at.Byte() != kDataEnd) at.Advance();
        while (at.Byte() != kEntryMarker && at.Byte() != kDataEnd) at.Advance();
        return false;
    }

    // The current entry, its word now Before(1), had `references` references.
    void Counted(std::int64_t references) {
        row1_references_ = references;
        row1_pending_ = true;
        if (watched_) ShowRow1();
        // On a tie the earlier, smaller word stays.
        if (references > result_.highest_count) {
            result_.highest_count = references;
            result_.most_referenced = Before(1).Text();
        }
        ++result_.word_count;
    }

    // A word smaller than one of the three before it: the four words in "BadWord", the last two
    // on row 12, and a stop.
    Status SortError() {
        ShowRow1();
        std::string word = Before(0).Text();
        std::string line = Before(3).Text() + "," + Before(2).Text() + "," + Before(1).Text() +
                           "," + word + "\r\n";
        IoResult written = bad_word_.Write(line.data(), line.size());
        if (written.error != 0 || written.count < line.size()) {
            return Status::RuntimeError(written.error, "VerifyConcordance write BadWord");
        }
        console::GotoXY(1, 12);
        console::Write(Before(1).Text() + "," + word);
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
        shown_.assign(Before(1).View());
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
    File master_, bad_word_;
    // The current word and the words of the one, two and three entries before, in turn: the
    // current one is words_[current_]. At the start the three before are empty.
    std::array<Word, 4> words_{};
    unsigned current_ = 0;  // 0 to 3; unsigned, so that current_ - n wraps to a multiple of 4
    std::string shown_;
    std::size_t row1_used_ = 0;  // columns of row 1 the entry before wrote (the window is clear)
    std::int64_t row1_references_ = 0;
    bool row1_pending_ = false;
    bool watched_ = false;  // asked once a pass: the answer does not change during it
};

}  // namespace

Status VerifyConcordance(const std::string& master_name, VerifyResult& result) {
    return Verification(master_name, result).Run();
}

}  // namespace zd::builder
