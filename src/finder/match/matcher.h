// The matchers: one per form of query, each saying which words of the concordance it wants.
//
// The search reads the master's entries in ascending word order and asks every matcher of the
// query about each entry's word; it stops reading once every matcher is passed by. A new form
// of query (Strong's numbers, say) is one more WordMatcher here and one more TermKind where the
// query makes its terms (query/terms.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "finder/query/words.h"

namespace zd::finder {

class Stemmer;

class WordMatcher {
  public:
    virtual ~WordMatcher() = default;
    // True when the entry `word` is one the query asks for.
    virtual bool Matches(std::string_view word) const = 0;
    // True when no word at or after `word` in ascending order can match; a matcher that may
    // match anywhere in the order (patterns, forms) is never passed by.
    virtual bool PassedBy(std::string_view word) const = 0;
};

// True when `word` is what `query` asks for: the word itself, or for a prefix any word that
// begins with it.
bool Matches(const Query& query, std::string_view word);
// True when no word at or after `word` in ascending order can match `query`.
bool PassedBy(const Query& query, std::string_view word);

// A word as the build records it, or a WORD* prefix.
std::unique_ptr<WordMatcher> MatchQuery(Query query);
// The one recorded word `word` (a word of a phrase).
std::unique_ptr<WordMatcher> MatchWord(std::string word);
// Shell-style wildcards over the whole word (match/pattern.h); `pattern` in lower case.
std::unique_ptr<WordMatcher> MatchGlob(std::string pattern);
// A regular expression found anywhere in the word (match/pattern.h); nullptr with `problem`
// set when it does not compile.
std::unique_ptr<WordMatcher> MatchRegex(std::string_view pattern, std::string& problem);
// The words whose stem is `stem` under `stemmer` (match/forms.h), which must outlive it.
std::unique_ptr<WordMatcher> MatchForms(Stemmer& stemmer, std::string stem);

}  // namespace zd::finder
