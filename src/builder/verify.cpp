#include "builder/verify.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "concordance/layout.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace zd {
namespace {

constexpr char kBadWord[] = "BadWord";
constexpr std::size_t kMaxCollected = 18;  // word bytes collected before giving up on a 254

VerifyResult g_result;  // most_referenced lives for the whole run of the program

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

void CheckClose(File& file, const char* what) {
    if (int error = file.Close(); error != 0) RuntimeError(error, std::string("VerifyConcordance close ") + what);
}

}  // namespace

const VerifyResult& LastVerifyResult() { return g_result; }

void VerifyConcordance() {
    std::string previous[3];  // the words of the one, two and three entries before
    g_result.word_count = 0;
    console::ClearWindow();

    File master;
    if (master.OpenRead(Settings.ConcordanceName) != 0) {
        console::Write(Settings.ConcordanceName + " Not found.");
        Stop();
    }
    File bad_word;
    if (int error = bad_word.Create(kBadWord, File::AtLink::kRefuse); error != 0) RuntimeError(error, "VerifyConcordance create BadWord");

    g_result.highest_count = 0;
    BlockCursor at(master);
    std::string word, shown;
    std::size_t row1_used = 0;  // columns of row 1 that the entry before wrote (the window is clear)
    // Row 1 shows the word and its count. While the screen is not watched only the last entry's
    // is written, before anything else is written and at the end: the same screen.
    std::int64_t row1_references = 0;
    bool row1_pending = false;
    const bool watched = console::Watched();
    auto show_row1 = [&] {
        if (!row1_pending) return;
        row1_pending = false;
        // 41 blanks, then the word and its count from column 1. Written as the text filled out
        // with blanks over what the entry before left (the rest of the 41 columns is blank
        // already, nothing else writes to row 1 during the pass), the cursor put back behind
        // the figures: the same screen for a fraction of the writes.
        shown.assign(previous[0]);
        shown += ' ';
        shown += std::to_string(row1_references);
        shown += ' ';
        std::size_t shown_length = shown.size();
        if (shown.size() < row1_used) shown.resize(row1_used, ' ');
        row1_used = std::min<std::size_t>(shown_length, 41);
        console::GotoXY(1, 1);
        console::Write(shown);
        console::GotoXY(static_cast<int>(shown_length) + 1, 1);
    };
    for (;;) {
        while (at.Byte() == kEntryMarker) at.Advance();
        if (at.Byte() == kDataEnd) break;

        // Collect the word; a 255 inside it is passed over without being collected.
        word.clear();
        while (at.Byte() != kWordEnd && word.size() < kMaxCollected) {
            if (at.Byte() != kEntryMarker) word.push_back(static_cast<char>(at.Byte()));
            at.Advance();
        }
        if (at.Byte() != kWordEnd) {
            // No 254 within 18 bytes: a longer word than this system writes (a converted
            // file). Its remaining bytes and its references are passed over and the entry is
            // counted once without the order test, rather than its tail read as a word.
            while (at.Byte() != kWordEnd && at.Byte() != kDataEnd) at.Advance();
            while (at.Byte() != kEntryMarker && at.Byte() != kDataEnd) at.Advance();
            ++g_result.word_count;
            continue;
        }

        if (WordLess(word, previous[0]) || WordLess(word, previous[1]) ||
            WordLess(word, previous[2])) {
            show_row1();
            std::string line = previous[2] + "," + previous[1] + "," + previous[0] + "," + word + "\r\n";
            IoResult written = bad_word.Write(line.data(), line.size());
            if (written.error != 0 || written.count < line.size()) {
                RuntimeError(written.error, "VerifyConcordance write BadWord");
            }
            console::GotoXY(1, 12);
            console::Write(previous[0] + "," + word);
            CheckClose(bad_word, kBadWord);
            console::WriteLine(" sort error");
            Stop();
        }
        previous[2] = std::move(previous[1]);
        previous[1] = std::move(previous[0]);
        previous[0] = word;

        // Count the references: past the 254, three bytes at a time until a 255 or a 0.
        at.Advance();
        std::int64_t references = at.CountReferences();

        row1_references = references;
        row1_pending = true;
        if (watched) show_row1();
        // On a tie the earlier, smaller word stays.
        if (references > g_result.highest_count) {
            g_result.highest_count = references;
            g_result.most_referenced = word;
        }
        ++g_result.word_count;
    }
    show_row1();
    console::GotoXY(1, 3);
    console::Write(g_result.most_referenced + " " + std::to_string(g_result.highest_count) + " ");

    CheckClose(master, "master");
    CheckClose(bad_word, kBadWord);
    console::WriteLine("Word count is " + std::to_string(g_result.word_count));
}

}  // namespace zd
