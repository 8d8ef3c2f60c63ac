// The merge: a book's sorted run files merged into the master concordance file, one run at a
// time in letter order, each run in one pass that reads the old master and the run side by side
// and writes a complete new master, "ZanDore.new", which then replaces the old one.
//
// The replacement is atomic: "ZanDore.new" is written in full, flushed, fsynced and closed, and
// then renamed over the master, and the master's directory is fsynced. The old master is never
// deleted first, so a kill or a power loss at any moment leaves at the master's name either the
// concordance before the run or the one after it. A failure before the rename leaves the master
// untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/run_sort.h"
#include "concordance/layout.h"
#include "concordance/record.h"
#include "platform/file.h"
#include "platform/status.h"

namespace zd::builder {

// The merge's working memory, reserved once per book with the run sort's: the held entry and
// the set-aside entry, each with room for the 32,761 bytes of the entry buffer.
//
// Invariants: the held entry's references stay strictly ascending with no verse twice; its size
// as the entry buffer holds it (its 255 when begun from a run record, the word, 254, the
// references) never passes 32,761 bytes, nor 32,760 by an insertion. The set-aside entry is the
// master entry that was held when a smaller run word came; it is taken up again before the next
// master entry is read.
struct MergeMemory {
    MergeMemory() {
        for (concordance::ConcordanceEntry* e : {&held, &set_aside})
            e->references.reserve(concordance::kEntryBufferSize);
    }
    SortMemory sort;
    concordance::ConcordanceEntry held;
    concordance::ConcordanceEntry set_aside;
};

// What the merge that wrote a master knows of its entries, in file order: each entry's size with
// its 255, its word's size, and whether a merge step would do more with it than pass it over (a
// word the step flags or reports, an entry past the entry buffer). The next pass copies the
// stretches of entries it only passes over without a step per entry.
struct MasterIndex {
    struct Entry {
        std::uint16_t size;
        std::uint8_t word_size;
        bool stops;
    };
    std::vector<Entry> entries;
    bool valid = false;  // every entry of the master is in `entries`, read back as written
};

// What the merges of one run have written: the master as the last of them left it. A master
// this run wrote, unchanged since, was checked as it was written and is not checked again, and
// its index serves the next pass.
struct MergeLog {
    std::optional<platform::FileStamp> written;
    MasterIndex index;                 // of the master `written`
    MasterIndex next;                  // built by the pass under way
    std::uint64_t passed_over = 0;     // master entries copied without a merge step
    concordance::RecordWriter record;  // of the master, NAME.zd-record
};

// Sorts "TempCord.txt" into runs and merges every run into the master file `master_name`. A book
// without records leaves the master untouched. Clears the current window first. The first failure
// (a stop with its message, or a run-time error) ends it and comes back to end the program on;
// every failure leaves the master file as the last completed run left it, and no unfinished
// "ZanDore.new".
[[nodiscard]] platform::Status MergeBook(const std::string& master_name, MergeLog& log);

// Merges the run file of `letter` into the master file and puts the result in its place. A
// missing master file is a concordance without entries. Fails as MergeBook does.
[[nodiscard]] platform::Status MergeRun(char letter, MergeMemory& memory,
                                        const std::string& master_name, MergeLog& log);

}  // namespace zd::builder
