// The programs' own transliteration to Latin, without ICU: the rule passes of ICU's
// <Script>-Latin transliterators, taken apart at build time (make_translit, translit_parse.h)
// into tables, run by a rule matcher that does what ICU's does (the rules tried in order at the
// cursor, quantifiers greedy without backtracking, contexts matched outward from the key, the
// cursor kept inside what was matched), and the normalizations around them made from tables of
// the characters the steps can see. Loading ICU's libraries alone costs a query about a
// millisecond; these tables cost nothing until a script is met.
#pragma once

#include <string>

namespace zd::folding {

// Transliterates `text` (UTF-16) of `script` (as ICU names it: "Greek") to Latin in place, as
// ICU's "<script>-Latin" does. False, with the text untouched, when the build took no tables for
// the script (Han's and Thai's are dictionaries, Hangul's arithmetic) or the text holds a
// character the tables were not made for (one of another script): the caller then asks ICU.
bool TransliterateByRules(const char* script, std::u16string& text);

}  // namespace zd::folding
