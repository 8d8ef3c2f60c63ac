#include "builder/word_row.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace zd::builder {

namespace console = platform::console;

namespace {

constexpr int kWidth = WordRow::kWordWidth;
constexpr char kBlanks[kWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

std::uint64_t Chunk(const char* bytes, int index) {
    std::uint64_t v;
    std::memcpy(&v, bytes + 8 * index, 8);
    return v;
}

// The first and the last column (from 0) in which a and b (40 bytes each) differ, as a
// byte-by-byte walk from each end finds them, 8 bytes at a time: first = 34 and last = 33 when
// they are alike.
void FindChange(const char* a, const char* b, int& first, int& last) {
    constexpr int kChunks = 40 / 8;
    first = 2 * kWidth;
    last = first - 1;
    int k = 0;
    for (; k < kChunks; ++k) {
        if (std::uint64_t x = Chunk(a, k) ^ Chunk(b, k); x != 0) {
            first = 8 * k + (std::endian::native == std::endian::little ? std::countr_zero(x)
                                                                        : std::countl_zero(x)) /
                                8;
            break;
        }
    }
    if (k == kChunks) return;
    for (int m = kChunks - 1; m >= k; --m) {
        if (std::uint64_t x = Chunk(a, m) ^ Chunk(b, m); x != 0) {
            last = 8 * m + 7 -
                   (std::endian::native == std::endian::little ? std::countl_zero(x)
                                                               : std::countr_zero(x)) /
                       8;
            return;
        }
    }
}

}  // namespace

void WordRow::Columns(std::string_view word, char* columns) {
    std::string_view shown = word.substr(0, kWidth);
    std::memcpy(columns, kBlanks, kWidth);
    if (!shown.empty()) std::memcpy(columns, shown.data(), shown.size());
}

void WordRow::Show(std::string_view master_word) {
    if (!master_valid_) {
        Columns(master_word, master_);
        master_valid_ = true;
    }
    std::memcpy(line_, master_, kWidth);
    std::memcpy(line_ + kWidth, run_, kWidth);
    line_pending_ = true;
    if (watched_) Flush();
}

void WordRow::Keep(std::string_view master_word) {
    Columns(master_word, line_);
    std::memcpy(line_ + kWidth, run_, kWidth);
    line_pending_ = true;
}

// Only the columns that differ from what was written last are written again: nothing else
// writes to columns 1 to 34 of row 3 during a run, so the screen is the same, and the model is
// spared most of its writes (neighbouring words share their start and their trailing blanks).
void WordRow::Flush() {
    if (!line_pending_) return;
    line_pending_ = false;
    constexpr int kRow = 2 * kWidth;
    int first = 0, last = kRow - 1;
    if (shown_valid_) FindChange(line_, shown_, first, last);
    bool written_to_end = false;
    if (first <= last) {
        console::GotoXY(first + 1, 3);
        console::Write(std::string_view(line_ + first, last - first + 1));
        written_to_end = last == kRow - 1;
    }
    // The cursor behind the words, where the step's messages go, even when a message of an
    // earlier step moved it and nothing was written now.
    if (!written_to_end) console::GotoXY(kRow + 1, 3);
    std::copy(std::begin(line_), std::end(line_), shown_);
    shown_valid_ = true;
}

}  // namespace zd::builder
