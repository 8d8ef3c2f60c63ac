// The run sort: "TempCord.txt" cut into slices of at most 3,120 word records, each slice sorted
// by its 16-byte word field and written to a run file of its own, ASort.txt, BSort.txt, ...
//
// Invariants: a run file holds 1 to 3,120 records, sorted by the word field as unsigned bytes
// (a word before every longer word that begins with it); records of one word stand together in
// no particular order of their references. The run files stay on disk after the merge.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "scanner/work_files.h"

namespace zd::builder {

inline constexpr int kMaxSliceRecords = 3120;
inline constexpr int kSortReadBlock = 32760;  // "TempCord.txt" is read in requests of this size
inline constexpr int kMaxRuns = 26;           // A to Z
inline constexpr std::int64_t kMaxBookRecords = std::int64_t{kMaxRuns} * kMaxSliceRecords;
inline constexpr int kSlotSize = 21;  // a length byte and up to 20 bytes

// One slot of the record table: byte 0 the length, bytes 1 to 19 the record when it holds one.
using RecordSlot = std::array<std::uint8_t, kSlotSize>;

// The run sort's working memory, reserved once per book by MergeBook: the input buffer
// (32,761 bytes, filled by reads of 32,760) and the record table (3,120 x 21 = 65,520 bytes).
struct SortMemory {
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(kSortReadBlock + 1, 0);
    std::vector<RecordSlot> table = std::vector<RecordSlot>(kMaxSliceRecords, RecordSlot{});
};

// "Book too large: ..." on the status row, and the stop to end on: more records than 26 runs
// can hold.
[[nodiscard]] platform::Status TooLargeBook();

// Row 1 of the current window: 62 blanks, then `text` at column 1, no line end.
void ShowStatus(std::string_view text);

// Sorts slots 1 to n (table[0] to table[n - 1]) in place by the first 16 bytes of their records,
// compared as unsigned bytes: a gap insertion sort with the gaps 2^k - 1 below n, down to 1. Not
// stable; the run files' contents are exactly what this order gives.
void SortSlice(std::span<RecordSlot> table, int n);

// Reads "TempCord.txt" to its end and writes the run files; `runs` receives their number, 0 to
// 26. A stop when "TempCord.txt" is missing, a record write fails or is short, a record holds a
// byte that cannot go into the concordance, or the book needs more than 26 runs (each with its
// message), and a run-time error when a run file cannot be created or closed or a read of
// "TempCord.txt" fails. Every failure here comes before the master file is touched.
[[nodiscard]] platform::Status WriteSortedRuns(SortMemory& memory, int& runs);

}  // namespace zd::builder
