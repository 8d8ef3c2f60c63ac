#include "builder/verify.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "concordance/layout.h"
#include "platform/console.h"
#include "platform/file.h"

namespace zd {
namespace {

constexpr char kBadWord[] = "BadWord";
constexpr std::size_t kMaxCollected = 18;  // word bytes collected before giving up on a 254

// The master read in blocks of 32,000 bytes into a buffer that is zero-filled before every
// read, so that every position behind the bytes read holds 0: the end of the data.
class BlockCursor {
  public:
    explicit BlockCursor(File& file) : file_(file), buffer_(kVerifyBlock + 1, 0) {
        pos_ = kVerifyBlock + 1;
        Advance();
    }
    std::uint8_t Byte() const { return buffer_[pos_]; }
    void Advance() {
        if (++pos_ > kVerifyBlock) {
            // Zeros behind the bytes read end the data; a failed read delivers nothing.
            IoResult got = file_.Read(buffer_.data() + 1, kVerifyBlock);
            std::size_t kept = got.error != 0 ? 0 : std::min<std::size_t>(got.count, kVerifyBlock);
            std::fill(buffer_.begin() + 1 + kept, buffer_.end(), 0);
            pos_ = 1;
        }
    }
    // Steps three bytes at a time from the current byte until it is a 255 or a 0, as Advance
    // would, and returns the number of steps. Inside a block the first 255 or 0 is found with
    // memchr: when it stands on the stride it is where the steps stop; otherwise (a damaged
    // file) the steps are taken one by one.
    std::int64_t CountReferences() {
        std::int64_t steps = 0;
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
    std::vector<std::uint8_t> buffer_;  // positions 1 to 32,000 receive the file
    std::size_t pos_;
};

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
        if (int error = bad_word_.Create(kBadWord, File::AtLink::kRefuse); error != 0) {
            return Status::RuntimeError(error, "VerifyConcordance create BadWord");
        }
        result_.highest_count = 0;
        BlockCursor at(master_);
        watched_ = console::Watched();
        for (;;) {
            while (at.Byte() == kEntryMarker) at.Advance();
            if (at.Byte() == kDataEnd) break;
            if (!CollectWord(at)) {
                ++result_.word_count;
                continue;
            }
            if (WordLess(word_, previous_[0]) || WordLess(word_, previous_[1]) ||
                WordLess(word_, previous_[2])) {
                return SortError();
            }
            previous_[2] = std::move(previous_[1]);
            previous_[1] = std::move(previous_[0]);
            previous_[0] = word_;
            // Count the references: past the 254, three bytes at a time until a 255 or a 0.
            at.Advance();
            Counted(at.CountReferences());
        }
        return Summary();
    }

  private:
    // Collects the word; a 255 inside it is passed over without being collected. False for a
    // word without a 254 within 18 bytes: a longer word than this system writes (a converted
    // file). Its remaining bytes and its references are then passed over and the entry is
    // counted without the order test, rather than its tail read as a word.
    bool CollectWord(BlockCursor& at) {
        word_.clear();
        while (at.Byte() != kWordEnd && word_.size() < kMaxCollected) {
            if (at.Byte() != kEntryMarker) word_.push_back(static_cast<char>(at.Byte()));
            at.Advance();
        }
        if (at.Byte() == kWordEnd) return true;
        while (at.Byte() != kWordEnd && at.Byte() != kDataEnd) at.Advance();
        while (at.Byte() != kEntryMarker && at.Byte() != kDataEnd) at.Advance();
        return false;
    }

    void Counted(std::int64_t references) {
        row1_references_ = references;
        row1_pending_ = true;
        if (watched_) ShowRow1();
        // On a tie the earlier, smaller word stays.
        if (references > result_.highest_count) {
            result_.highest_count = references;
            result_.most_referenced = word_;
        }
        ++result_.word_count;
    }

    // A word smaller than one of the three before it: the four words in "BadWord", the last two
    // on row 12, and a stop.
    Status SortError() {
        ShowRow1();
        std::string line =
            previous_[2] + "," + previous_[1] + "," + previous_[0] + "," + word_ + "\r\n";
        IoResult written = bad_word_.Write(line.data(), line.size());
        if (written.error != 0 || written.count < line.size()) {
            return Status::RuntimeError(written.error, "VerifyConcordance write BadWord");
        }
        console::GotoXY(1, 12);
        console::Write(previous_[0] + "," + word_);
        if (Status closed = Close(bad_word_, kBadWord); !closed.ok()) return closed;
        return Status::Stop(" sort error");
    }

    Status Summary() {
        ShowRow1();
        console::GotoXY(1, 3);
        console::Write(result_.most_referenced + " " + std::to_string(result_.highest_count) + " ");
        if (Status closed = Close(master_, "master"); !closed.ok()) return closed;
        if (Status closed = Close(bad_word_, kBadWord); !closed.ok()) return closed;
        console::WriteLine("Word count is " + std::to_string(result_.word_count));
        return Status::Ok();
    }

    // Row 1 shows the word and its count. While the screen is not watched only the last entry's
    // is written, before anything else is written and at the end: the same screen.
    void ShowRow1() {
        if (!row1_pending_) return;
        row1_pending_ = false;
        // 41 blanks, then the word and its count from column 1. Written as the text filled out
        // with blanks over what the entry before left (the rest of the 41 columns is blank
        // already, nothing else writes to row 1 during the pass), the cursor put back behind
        // the figures: the same screen for a fraction of the writes.
        shown_.assign(previous_[0]);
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
    std::string previous_[3];  // the words of the one, two and three entries before
    std::string word_, shown_;
    std::size_t row1_used_ = 0;  // columns of row 1 the entry before wrote (the window is clear)
    std::int64_t row1_references_ = 0;
    bool row1_pending_ = false;
    bool watched_ = false;  // asked once a pass: the answer does not change during it
};

}  // namespace

Status VerifyConcordance(const std::string& master_name, VerifyResult& result) {
    return Verification(master_name, result).Run();
}

}  // namespace zd
