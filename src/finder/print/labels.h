// The printers' labels: books, verses, counts and the blocks of several data folders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "concordance/reader.h"
#include "finder/verse.h"

namespace zd::finder {

// The label of book k: its abbreviation, its file name where the abbreviation is empty, or
// "#k" for a number outside the book list (a concordance built with another list).
std::string BookLabel(int book);
// "GE 1:1"
std::string VerseLabel(const Verse& verse);
// "1 verse", "12 verses"
std::string CountLine(std::size_t count);
// The header line of one folder's block when several are asked: "==> DIR <==".
std::string BlockLabel(std::string_view dir);

// One line of --dump: the word (as Printable shows it), a tab, the references as "GE 1:1"
// joined by ", ".
std::string DumpLine(const concordance::ConcordanceEntry& entry);

}  // namespace zd::finder
