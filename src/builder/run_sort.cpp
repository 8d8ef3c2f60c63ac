#include "builder/run_sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "concordance/layout.h"
#include "platform/console.h"
#include "platform/file.h"
#include "scanner/scanner.h"

namespace zd::builder {

namespace console = platform::console;
using platform::File;
using platform::IoResult;
using platform::OpenFailure;
using platform::Status;
using scanner::kTempCordName;
using scanner::kWordFieldSize;
using scanner::kWordRecordSize;

namespace {

// The 8 bytes at p as a number whose order is that of the bytes compared one by one, unsigned:
// a key of 16 bytes is compared as two such numbers, without a library call per comparison.
// (Written out byte by byte, the compiler makes it one load and a byte swap.)
std::uint64_t BigEndian64(const std::uint8_t* p) {
    return std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
           std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
           std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
}

// A refusal of this module's own: alone on the status row rather than behind a status text, the
// line ended by the stop.
Status Refuse(const std::string& message) {
    ShowStatus(message);
    return Status::Stop(std::string());
}

// A record whose word is empty or holds a separator byte, or whose reference holds 0, 254 or
// 255, would corrupt the master file (those bytes end words, entries and the data there).
[[gnu::always_inline]] inline bool RecordFits(const std::uint8_t* record) {
    // No byte of the word field at 254 or above (so none before its first 0): a word of bytes
    // that fit, told with two 8-byte tests.
    static_assert(kWordFieldSize == 16 && kWordRecordSize == 19);
    std::uint64_t first, second;
    std::memcpy(&first, record, 8);
    std::memcpy(&second, record + 8, 8);
    bool word_fits = record[0] != 0;
    if ((concordance::HighSeparators(first) | concordance::HighSeparators(second)) != 0) {
        for (int i = 0; i < kWordFieldSize && record[i] != 0; ++i) {
            if (concordance::IsSeparator(record[i])) word_fits = false;
        }
    }
    return word_fits && concordance::FitsReference(record[16]) &&
           concordance::FitsReference(record[17]) && concordance::FitsReference(record[18]);
}

// The stop for a record that does not fit, number `number` of "TempCord.txt": it ends the book
// here, before the master is touched.
Status RefuseRecord(const std::uint8_t* record, std::int64_t number) {
    std::string word(reinterpret_cast<const char*>(record),
                     std::find(record, record + kWordFieldSize, 0) - record);
    return Refuse(std::string(kTempCordName) + " record " + std::to_string(number) + " (" + word +
                  " " + std::to_string(record[16]) + ":" + std::to_string(record[17]) + ":" +
                  std::to_string(record[18]) + ") cannot go into the concordance.");
}

// The order the gap sort gives slots 1 to n (table[0] to table[n - 1]): the k-th record after
// the sort is table[order[k]].
std::vector<int> GapSortOrder(std::span<const RecordSlot> table, int n) {
    std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
    if (n < 2) {
        if (n == 1) order[0] = 0;
        return order;
    }
    // The gap sort runs on the keys, taken once, with the slot each came from: the same
    // comparisons and exchanges as on the slots themselves, so the same (unstable) order, but
    // no compare takes the bytes apart again. The slots are taken in that order.
    struct Key {
        std::uint64_t high, low;
        int from;
    };
    auto less = [](const Key& a, const Key& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    };
    // The gaps: 2^k - 1 below n, down to 1.
    int first_gap = 1;
    while (first_gap <= n) first_gap *= 2;
    first_gap = (first_gap - 1) / 2;
    // first_gap keys of zeros stand before slot 1: no key is smaller, so a move down stops at
    // them where the slots end, without a test of the position.
    // (Only they are set here: every other key is written before it is read.)
    std::unique_ptr<Key[]> keys(new Key[static_cast<std::size_t>(first_gap + n)]);
    std::fill_n(keys.get(), first_gap, Key{0, 0, 0});
    Key* slot = keys.get() + first_gap;  // slot k + 1 is slot[k]
    for (int k = 0; k < n; ++k) {
        slot[k] = {BigEndian64(table[k].data() + 1), BigEndian64(table[k].data() + 9), k};
    }
    // Slot i + gap is compared with slot i and exchanged while it is smaller, then with slot
    // i - gap, and so on: those exchanges move it down as one insertion.
    for (int gap = first_gap; gap > 0; gap = (gap - 1) / 2) {
        for (Key* p = slot + gap; p < slot + n; ++p) {
            if (!less(*p, p[-gap])) continue;
            Key moving = *p;
            Key* q = p;
            do {
                *q = q[-gap];
                q -= gap;
            } while (less(moving, q[-gap]));
            *q = moving;
        }
    }
    for (int k = 0; k < n; ++k) order[k] = slot[k].from;
    return order;
}

class RunWriter {
  public:
    explicit RunWriter(SortMemory& memory) : memory_(memory) {}

    // Sorts slots 1 to n and writes them as the next run file.
    Status WriteRun(int n) {
        // As SortSlice, but the records are taken in the sorted order straight into the run's
        // bytes rather than moved in the table first.
        ShowStatus("Sorting " + std::to_string(n) + " Records.");
        std::vector<int> order = GapSortOrder(memory_.table, n);
        ++run_counter_;
        // Checked before the records are taken (by the size of "TempCord.txt"); this guard
        // catches a file that grew meanwhile.
        if (run_counter_ > 'A' + kMaxRuns - 1) return TooLargeBook();
        std::string name = scanner::RunFileName(static_cast<char>(run_counter_));
        File run;
        if (int error = run.Create(name, File::AtLink::kRefuse); error != 0) {
            return OpenFailure(error, name, "WriteRun create " + name);
        }
        ShowStatus("Writing " + name + ".");
        // The records go out in one request instead of one per record: the same bytes, and a
        // full disk still ends the book with the same message.
        const std::size_t size = static_cast<std::size_t>(n) * kWordRecordSize;
        for (int slot = 0; slot < n; ++slot) {
            std::memcpy(out_.get() + static_cast<std::size_t>(slot) * kWordRecordSize,
                        memory_.table[order[slot]].data() + 1, kWordRecordSize);
        }
        IoResult written = run.Write(out_.get(), size);
        if (written.error != 0 || written.count < size) {
            return Status::Stop("Write error " + std::to_string(written.error) + " on " + name);
        }
        if (int error = run.Close(); error != 0) {
            return Status::RuntimeError(error, "WriteRun close " + name);
        }
        for (RecordSlot& s : memory_.table) s[0] = 0;
        ShowStatus("Reading input from buffer.");
        ++runs_;
        return Status::Ok();
    }

    int runs() const { return runs_; }

  private:
    SortMemory& memory_;
    int run_counter_ = 64;  // the letter before 'A'
    int runs_ = 0;
    // A run's bytes, every one written before the run goes out.
    std::unique_ptr<std::uint8_t[]> out_ = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(kMaxSliceRecords) * kWordRecordSize);
};

}  // namespace

Status TooLargeBook() {
    return Refuse("Book too large: more than " + std::to_string(kMaxBookRecords) +
                  " words, 26 runs of " + std::to_string(kMaxSliceRecords) + ".");
}

void ShowStatus(std::string_view text) {
    console::GotoXY(1, 1);
    console::Write(std::string(62, ' '));
    console::GotoXY(1, 1);
    console::Write(text);
}

void SortSlice(std::span<RecordSlot> table, int n) {
    ShowStatus("Sorting " + std::to_string(n) + " Records.");
    std::vector<int> order = GapSortOrder(table, n);
    std::vector<RecordSlot> sorted(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = table[order[k]];
    std::copy(sorted.begin(), sorted.end(), table.begin());
}

namespace {

// One pass over "TempCord.txt": records taken from its blocks into the table, each full table
// written as a run. A failing step leaves its status and ends the pass.
class RunSortPass {
  public:
    explicit RunSortPass(SortMemory& memory) : memory_(memory), writer_(memory) {}

    Status Run(int& runs) {
        if (input_.OpenRead(kTempCordName) != 0) {
            return Status::Stop(std::string(kTempCordName) + " - file not found");
        }
        // More than 26 slices cannot be named; refuse the book before any run file is written.
        if (std::int64_t size = input_.Size(); size > kMaxBookRecords * kWordRecordSize) {
            return TooLargeBook();
        }
        std::fill(memory_.input.begin(), memory_.input.end(), 0);
        for (RecordSlot& s : memory_.table) s[0] = 0;
        if (!ReadBlock()) return status_;
        while (got_ > 0 && !ended_) {
            pos_ = 1;
            while (pos_ <= got_ && !ended_) {
                TakeWholeRecords();
                if (!TakeRecord()) return status_;
            }
            if (!ended_ && !ReadBlock()) return status_;
        }
        if (next_free_ >= 2) {
            if (status_ = writer_.WriteRun(next_free_ - 1); !status_.ok()) return status_;
        }
        if (int error = input_.Close(); error != 0) {
            return Status::RuntimeError(error, "WriteSortedRuns close");
        }
        runs = writer_.runs();
        return Status::Ok();
    }

  private:
    // The next block of the input; false when the read failed. Taking a failed read as the end
    // of the input would merge part of the book and carry on as if it were whole; the master is
    // not touched yet, so the book stops here.
    bool ReadBlock() {
        ShowStatus("Reading input TempCord.txt.");
        IoResult r = input_.Read(memory_.input.data() + 1, kSortReadBlock);
        if (r.error != 0) {
            status_ = Status::RuntimeError(r.error, "WriteSortedRuns read TempCord.txt");
            return false;
        }
        got_ = r.count;
        return true;
    }

    // The records from pos_ on that TakeRecord would take whole with nothing else to do (no
    // next block to read, no full table, a record that fits), taken the same way in a row. It
    // stops before any other, and always short of the last record in the block, so that the
    // TakeRecord behind it is called where the loop would call it.
    void TakeWholeRecords() {
        const std::uint8_t* in = memory_.input.data();
        std::size_t pos = pos_;
        int next = next_free_;
        while (got_ - pos + 1 >= static_cast<std::size_t>(2 * kWordRecordSize) &&
               pos + kWordRecordSize <= static_cast<std::size_t>(kSortReadBlock) &&
               next < kMaxSliceRecords) {
            RecordSlot& s = memory_.table[static_cast<std::size_t>(next - 1)];
            std::memcpy(s.data() + 1, in + pos, kWordRecordSize);
            if (!RecordFits(s.data() + 1)) break;
            s[0] = kWordRecordSize;
            pos += kWordRecordSize;
            ++next;
        }
        record_number_ += next - next_free_;
        next_free_ = next;
        pos_ = pos;
    }

    // Takes a record: 19 bytes, the next block read as soon as the position passes the block; a
    // record that straddles two blocks is taken one byte at a time. A record the input ends
    // inside is no record. Writes a run when the table is full. False when a step failed.
    bool TakeRecord() {
        RecordSlot& s = memory_.table[next_free_ - 1];
        if (got_ - pos_ + 1 >= static_cast<std::size_t>(kWordRecordSize)) {
            // The whole record is in the block: the same bytes and the same next read.
            std::memcpy(s.data() + 1, memory_.input.data() + pos_, kWordRecordSize);
            pos_ += kWordRecordSize;
            if (pos_ > kSortReadBlock) {
                if (!ReadBlock()) return false;
                pos_ = 1;
            }
        } else {
            for (int taken = 0; taken < kWordRecordSize; ++taken) {
                if (pos_ > got_) {
                    ended_ = true;
                    return true;
                }
                s[1 + taken] = memory_.input[pos_++];
                if (pos_ > kSortReadBlock) {
                    if (!ReadBlock()) return false;
                    pos_ = 1;
                }
            }
        }
        s[0] = kWordRecordSize;
        ++record_number_;
        if (!RecordFits(s.data() + 1)) {
            status_ = RefuseRecord(s.data() + 1, record_number_);
            return false;
        }
        if (next_free_ == kMaxSliceRecords) {
            if (status_ = writer_.WriteRun(kMaxSliceRecords); !status_.ok()) return false;
            next_free_ = 1;
        } else {
            ++next_free_;
        }
        return true;
    }

    SortMemory& memory_;
    RunWriter writer_;
    File input_;
    Status status_;
    int next_free_ = 1;
    std::int64_t record_number_ = 0;
    std::size_t got_ = 0;  // the latest read's byte count; 0 once the input has ended
    std::size_t pos_ = 1;
    bool ended_ = false;  // the input ended inside a record: those bytes are no record
};

}  // namespace

Status WriteSortedRuns(SortMemory& memory, int& runs) {
    runs = 0;
    return RunSortPass(memory).Run(runs);
}

}  // namespace zd::builder
