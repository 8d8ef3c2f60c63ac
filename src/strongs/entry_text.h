// The text of a lexicon entry as the readers of every lexicon clean it: blanks trimmed and runs
// of them made one, so that an entry prints the same whichever lexicon gave it.
#pragma once

#include <string>

namespace zd::strongs {

// `s` without blanks (space, tab, CR, LF) at either end.
std::string TrimBlanks(const std::string& s);

// `s` trimmed, every run of blanks inside made one space; with `drop_braces`, the { } marks
// SWORD's Hebrew lexicon puts round the KJV's words are taken out as well.
std::string CollapseBlanks(const std::string& s, bool drop_braces = false);

}  // namespace zd::strongs
