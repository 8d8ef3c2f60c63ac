// The reading forms that list words rather than verses, wired as run.cpp wires a search:
// --words and --list (the words with their verse counts) and --book (the whole concordance,
// or a part, in keyword-in-context form as text or one web page).
#pragma once

#include <string>

#include "finder/folder.h"
#include "finder/print/color.h"
#include "finder/query/options.h"
#include "settings/exclude.h"

namespace zd::finder {

// --words [PATTERN...] and --list WORD...: one folder's words; `label` is the folder when
// several are asked. The exit status.
int RunWords(const Options& options, const ShownNames& shown, const std::string* label,
             const settings::ExcludeList& excluded, const Colors& colors);

// --book [FROM-TO | PATTERN...]: one folder's concordance as a book of `width` columns.
int RunBook(const Options& options, const ShownNames& shown, const std::string* label,
            const settings::ExcludeList& excluded, std::size_t width);

}  // namespace zd::finder
