// The verification pass: after every book the whole master file is read once more to test that
// its words stand in ascending order, and the most-referenced word and the word count are shown.
#pragma once

#include <cstdint>
#include <string>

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

// Reads the master file `master_name` from front to back in the current window: row 1 shows each
// entry's word and reference count, row 3 the most-referenced word, its count and "Word count
// is " with the number of entries. "BadWord" is created anew. Ok after a pass in order; a stop
// when the master cannot be opened (path + " Not found.", no line end) or a word is smaller than
// one of the three before it (the "BadWord" line, the two words on row 12 and " sort error");
// a run-time error when "BadWord" or a close fails. Counts are 64-bit: a concordance of more
// than 32,767 words is counted right.
[[nodiscard]] platform::Status VerifyConcordance(const std::string& master_name,
                                                 VerifyResult& result);

}  // namespace zd::builder
