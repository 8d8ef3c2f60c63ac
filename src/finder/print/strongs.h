// The lines of --strongs-of (the numbers an English word translates) and --lexicon (one
// number's entry), with what the lexicons have.
#pragma once

#include <map>
#include <vector>

#include "finder/search/numbers.h"
#include "strongs/lexicon.h"

namespace zd::finder {

// One line a number, the most verses first: "G25\t78 verses\tἀγαπάω agapáō \"to love\"", or
// with `json` one object a line.
void PrintNumbersOf(const std::vector<NumberCount>& counts,
                    const std::map<strongs::Number, strongs::LexiconEntry>& lexicon, bool json);

// The entry: number, lemma, transliteration and pronunciation; the sense; where it comes
// from; how the KJV renders it. With `json` one object.
void PrintLexiconEntry(const strongs::LexiconEntry& entry, bool json);

}  // namespace zd::finder
