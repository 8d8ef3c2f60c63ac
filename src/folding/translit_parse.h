// Build time only (make_translit): a pass of ICU transliteration rules taken apart into what the
// programs' own rule matcher (translit_rules.h) runs, and written out as its tables. The rules
// are the ones make_translit writes (their sets already variables $s0, $s1 ...); a rule of a
// shape the matcher does not run (anchors, cursor offsets, calls) leaves the pass unparsed, and
// a parse that ICU would compile to other rules than the pass's own is refused as well.
#pragma once

#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace zd::folding::build {

// One element of a rule's pattern, as ICU's matchers are nested: a code unit to match, a set, a
// segment ( ... ) or a quantifier over the elements of `sub`.
struct Element {
    enum Kind { kUnit, kSet, kSegment, kOptional, kStar, kPlus } kind = kUnit;
    char16_t unit = 0;  // kUnit
    int set = 0;        // kSet: index into Pass::sets
    int segment = 0;    // kSegment: its number, from 1
    std::vector<Element> sub;
};

// A rule: what it matches, and what it writes: code units, and segments ($1) as negative numbers.
struct Rule {
    std::vector<Element> ante, key, post;
    std::vector<int> output;
    int cursor = 0;  // in output items, where the matching goes on
    int segments = 0;
};

struct Pass {
    std::vector<icu::UnicodeSet> sets;
    std::vector<Rule> rules;
};

// The pass of `rules` whose sets are `sets` ($sN is sets[N]); false with `why` set when the
// rules are of a shape the matcher does not run or the parse is not the rules ICU compiles.
bool ParsePass(const icu::UnicodeString& rules, const std::vector<icu::UnicodeSet>& sets,
               Pass& pass, std::string& why);

// Gathers the passes' tables and writes them as C++ (the arrays translit_rules.cpp includes).
class TableWriter {
  public:
    // The pass's number, for the steps of a script.
    int AddPass(const Pass& pass);
    // A set's number in the shared ranges.
    int AddSet(const icu::UnicodeSet& set);
    std::string Arrays() const;

  private:
    struct Emitted {
        int kind, segment, value, begin, end;
    };
    int AddPattern(const std::vector<Element>& pattern, const std::vector<int>& set_numbers);
    std::vector<std::pair<UChar32, UChar32>> ranges_;
    std::vector<std::pair<int, int>> sets_;
    std::vector<Emitted> elements_;
    std::vector<int> outputs_;
    std::vector<std::vector<int>> rules_;
    std::vector<std::vector<int>> passes_;
    std::vector<int> index_starts_, index_rules_;
};

}  // namespace zd::folding::build
