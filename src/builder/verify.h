// The verification pass: after every book the whole master file is read once more to test that
// its words stand in ascending order, and the most-referenced word and the word count are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/status.h"

namespace zd::builder {

inline constexpr int kVerifyBlock = 32000;  // the master is read in blocks of this size

// What a pass found. most_referenced is kept across the passes of one run: a pass over entries
// without references shows the word of the pass before.
struct VerifyResult {
    std::int64_t word_count = 0;
    std::int64_t highest_count = 0;
    std::string most_referenced;
};

// Reads the master file `master_name` from front to back in the current window, with the checking
// reader (concordance/reader.h): row 1 shows each entry's word and reference count, row 3 the
// most-referenced word, its count and "Word count is " with the number of entries. "BadWord" is
// created anew. Ok after a pass over a master that keeps the layout; a stop when the master
// cannot be opened (path + " Not found.", no line end), when a word does not sort after the one
// before it (the "BadWord" line of the three words before and it, the last two on row 12 and
// " sort error"), when the master breaks the layout otherwise (row 12: path + " is damaged at
// offset N:", then the reason, as the merge and zdfind say it) or does not match its record; a
// run-time error when a read, "BadWord" or a close fails. Counts are 64-bit: a concordance of
// more than 32,767 words is counted right.
// `written`: the stamp of the master the merge has just put in place; that master, unchanged
// since, is not held to its record again (the merge wrote both).
[[nodiscard]] platform::Status VerifyConcordance(
    const std::string& master_name, VerifyResult& result,
    const std::optional<platform::FileStamp>& written = std::nullopt);

}  // namespace zd::builder
