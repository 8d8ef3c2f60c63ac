/*
 * Turns each argument into a Term by trying the readings in a fixed order: regular expression,
 * number, wildcard pattern, phrase, then single word, which may end as a prefix, a stem's forms or
 * an excluded word. The first reading that fits decides the kind. HitsOf later turns the finished
 * terms into the tests that mark their words in verse text.
 */
#include "finder/query/terms.h"

#include "finder/match/forms.h"
#include "finder/match/pattern.h"
#include "finder/query/words.h"

namespace zd::finder {

namespace {

// Changes only the bytes A to Z, whatever the locale, so a pattern keeps its * and ?.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

bool MakeTerm(std::string_view argument, bool regex, Stemmer* stemmer,
              const settings::ExcludeList& excluded, Term& term, std::string& problem) {
    // A reused term starts clean: no matcher or phrase of an earlier argument stays behind.
    term = Term{};
    term.typed = std::string(argument);
    if (regex) {
        term.kind = TermKind::kRegex;
        term.matcher = MatchRegex(argument, problem);
        return term.matcher != nullptr;
    }
    if (std::optional<strongs::Number> number = strongs::ParseNumber(argument)) {
        term.kind = TermKind::kStrongs;
        term.number = *number;
        term.word = strongs::Word(*number);
        term.matcher = MatchWord(term.word);
        return true;
    }
    if (IsWildcardPattern(argument)) {
        term.kind = TermKind::kGlob;
        term.word = Lowered(argument);
        term.matcher = MatchGlob(term.word);
        return true;
    }
    std::string_view plain = argument;
    // The star is set aside only to count the words; ParseQuery below gets the whole argument and
    // reads the star as a prefix.
    if (plain.ends_with('*')) plain.remove_suffix(1);
    std::vector<std::string> words = RecordedWords(plain);
    if (words.empty()) {
        problem = "\"" + term.typed + "\" holds no word to look up";
        return false;
    }
    // Settled before the stemmer is consulted, so a phrase's words stay unstemmed even with
    // --forms.
    if (words.size() > 1) {
        if (argument.ends_with('*')) {
            problem = "\"" + term.typed + "\": a phrase takes no *";
            return false;
        }
        term.kind = TermKind::kPhrase;
        term.phrase = std::move(words);
        return true;
    }
    Query query;
    if (!ParseQuery(argument, query, problem)) return false;
    term.word = query.word;
    term.kind = query.prefix ? TermKind::kPrefix : TermKind::kWord;
    // A prefix is not stemmed: light* stays kPrefix even with a stemmer.
    if (stemmer != nullptr && !query.prefix) {
        term.kind = TermKind::kForms;
        term.word = stemmer->Stem(query.word);
        term.matcher = MatchForms(*stemmer, term.word);
        return true;
    }
    if (term.kind == TermKind::kWord && excluded.IsExcluded(term.word)) {
        // The concordance has no entry for it, but the texts have the word: a phrase of one.
        term.kind = TermKind::kPhrase;
        term.excluded_word = term.word;
        term.phrase = {term.word};
        return true;
    }
    term.matcher = MatchQuery(std::move(query));
    return true;
}

HitTest HitsOf(const std::vector<Term>& terms) {
    HitTest test;
    for (const Term& term : terms) {
        if (term.kind == TermKind::kPhrase) {
            test.phrases.push_back(term.phrase);
        } else if (term.matcher && term.kind != TermKind::kStrongs) {
            // A number's letter word stands in no verse text: its words come from the marks.
            const WordMatcher* matcher = term.matcher.get();
            test.words.push_back(
                [matcher](std::string_view word) { return matcher->Matches(word); });
        }
    }
    return test;
}

}  // namespace zd::finder
