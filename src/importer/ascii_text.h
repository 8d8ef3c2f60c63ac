// Verse text as the scanner can take it: printable ASCII only.
//
// The scanner stops the whole build ("Garbage") at a control byte or a byte of 128 or more where
// a word may start, and byte 31 would start a verse. So every imported verse is folded to the
// bytes 32 to 126 by the folding that zdfind applies to queries (folding/fold.h): accents off,
// quotes and dashes to ASCII, other scripts transliterated, quotes that are no apostrophes kept
// out of the words. Control bytes and bytes that are not UTF-8 become blanks (and are counted,
// so the report can ask whether the text is in another encoding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folding/fold.h"

namespace zd::importer {

using TextChanges = folding::FoldCounts;

// Appends `utf8` to `out` in the scanner's bytes (32 to 126) and adds what it changed to
// `changes`. Plain printable ASCII is copied as it is. The trouble, when the text holds a
// character that is not Unicode or a script that cannot be transliterated.
std::optional<folding::FoldError> AppendScannerText(folding::Folder& folder, std::string_view utf8,
                                                    std::string& out, TextChanges& changes);

// The same with a folder of its own, kept for the program's run (its buffers, and ICU's
// transliterators where they are needed, are made once), for callers that fold pieces of a verse to
// count its words; what cannot be folded is left out.
void AppendScannerText(std::string_view utf8, std::string& out, TextChanges& changes);

// `text` with every run of blanks (space, tab, CR, LF) made one space and none at either end:
// line ends and dropped markup leave such runs, and a verse is stored as one line.
std::string CollapseBlanks(std::string_view text);

}  // namespace zd::importer
