// SWORD's lexicons of Strong's numbers, StrongsGreek and StrongsHebrew (Debian's
// sword-dict-strongs-greek and -hebrew), read through libsword. The library is loaded only in a
// child process made for the look-up, so that a damaged module that makes it fail, or never
// end, costs zdfind a line on standard error, never a crash or a hang.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "strongs/lexicon.h"
#include "strongs/number.h"

namespace zd::strongs {

// The module of a language: StrongsGreek for 'G', StrongsHebrew for 'H'.
const char* SwordLexiconName(char language);

enum class SwordLexicon {
    kRead,    // looked up (the entries it holds are found)
    kAbsent,  // not installed, or zdfind was built without libsword
    kFailed,  // installed but not readable: `problem` says why
};

// The entries of `numbers` (those of `language`) in its SWORD module.
SwordLexicon ReadSwordLexicon(char language, const std::vector<Number>& numbers,
                              std::map<Number, LexiconEntry>& found, std::string& problem);

// One entry as the modules store it (TEI: <entryFree> with <orth>, its transliteration,
// <pron> and <def>, the KJV's renderings behind ":--" or ": -"); false when it is not one.
bool ParseSwordEntry(const std::string& markup, Number number, LexiconEntry& entry);

// The look-up's child and zdfind talk through a pipe: one record per entry found, written by
// AppendSwordRecord, or one line of the problem that ended the look-up.
void AppendSwordRecord(std::string& records, const char* key, const char* entry);

// What the child sent (`records`) and how it ended (`wait_status`, as waitpid gives it), judged:
// the entries of the keys asked ("00026" for G26, in `of_key`) into `found`, or why not in
// `problem`. `probe`: entry 1 was looked up only to tell a damaged module from a missing number.
SwordLexicon JudgeSwordLookUp(char language, const std::map<std::string, Number>& of_key,
                              bool probe, std::string_view records, int wait_status,
                              std::map<Number, LexiconEntry>& found, std::string& problem);

}  // namespace zd::strongs
