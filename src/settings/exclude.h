// The exclusion list: words zdbuild never indexes.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace zd {

inline constexpr int kMaxExclude = 100;

// Reads Settings.ExcludeName, one entry per line (first 16 characters, A-Z lowered, nothing
// trimmed). A missing file leaves the list empty. Past 100 lines: a stop with "Only 100 words
// can be excluded."; a file that cannot be opened or read: a run-time error naming it. The list
// is empty after either.
Status LoadExcludeList();

// True when `word` equals one of the entries exactly (same length, same characters).
bool IsExcluded(std::string_view word);

// How many entries are loaded.
int ExcludeCount();

}  // namespace zd
