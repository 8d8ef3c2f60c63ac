// The query: each argument of the command line made a term, with the matcher that finds its
// words in the concordance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "finder/match/hits.h"
#include "finder/match/matcher.h"
#include "finder/verse.h"
#include "settings/exclude.h"
#include "strongs/number.h"

namespace zd::finder {

class Stemmer;

enum class TermKind {
    kWord,     // one word as the build records it
    kPrefix,   // WORD*: the words that begin so
    kGlob,     // * and ? anywhere
    kRegex,    // --regex
    kForms,    // --forms: the words of one stem
    kPhrase,   // several words next to each other, or one excluded word: checked in the texts
    kStrongs,  // a Strong's number (H7225, G26): answered by the concordance of numbers
};

struct Term {
    TermKind kind = TermKind::kWord;
    std::string typed;
    std::string word;                       // kWord, kPrefix: the recorded word; kGlob: the
                                            // pattern; kForms: the stem
    std::vector<std::string> phrase;        // kPhrase: the recorded words in order
    std::unique_ptr<WordMatcher> matcher;   // every kind but kPhrase
    strongs::Number number;                 // kStrongs
    std::string excluded_word;              // set when the term is a word of the exclusion list
    std::vector<std::size_t> phrase_lists;  // kPhrase: its indexed words' verse lists
    // Filled by the search.
    std::vector<Verse> verses;
    std::uint64_t words_matched = 0;  // entries of the concordance that matched
};

// Turns one argument into a term: a regular expression when `regex`, the forms of its stem
// when `stemmer` is given (which must outlive the term). A Strong's number (H7225, g26,
// G0026) is a number term, whose word is the one that spells it (strongs/number.h). A word that the
// exclusion list holds becomes a one-word phrase. False with `problem` set when the argument holds
// no word.
bool MakeTerm(std::string_view argument, bool regex, Stemmer* stemmer,
              const settings::ExcludeList& excluded, Term& term, std::string& problem);

// What the terms ask to see marked in a verse text: each term's words (a word, a pattern, a
// regular expression, the forms of a stem), and its phrase (an excluded word is a phrase of one).
// The terms must outlive it.
HitTest HitsOf(const std::vector<Term>& terms);

}  // namespace zd::finder
