/*
 * Finishes a search once the concordance has been read: Search has by then filled the verses of
 * the word terms and the lists of the phrases' indexed words. Plain terms are combined first, then
 * each phrase is checked in the texts and its verses stored in its term, so that it combines like
 * the others. The excluded terms are subtracted last, and the notes are drawn from the terms
 * afterwards.
 */
#include "finder/search/search.h"

#include <algorithm>

namespace zd::finder {

namespace detail {

void KeepBooks(std::vector<Verse>& verses, const BookSet& books) {
    if (books.all) return;
    std::erase_if(verses, [&](const Verse& v) { return !books.Contains(v); });
}

namespace {

// The verses of a phrase term, from its indexed words' lists and the texts; `within` (when
// given) limits the candidates further.
void AnswerPhrase(Term& term, std::vector<std::vector<Verse>>& lists,
                  const std::vector<Verse>* within, const BookSet& books, SearchResult& result) {
    std::vector<Verse> candidates;
    // With neither an indexed word nor a limit there is nothing to narrow by, and the whole of
    // `books` must be read. A phrase of excluded words alone gets here unless `within` is given.
    bool all = term.phrase_lists.empty() && within == nullptr;
    if (!term.phrase_lists.empty()) {
        candidates = lists[term.phrase_lists[0]];
        // A verse with the phrase must hold each of its indexed words: lists {1, 2, 3} and {2, 3,
        // 4} leave {2, 3} to check.
        for (std::size_t k = 1; k < term.phrase_lists.size(); ++k)
            candidates = Intersect(candidates, lists[term.phrase_lists[k]]);
        if (within != nullptr) candidates = Intersect(candidates, *within);
    } else if (within != nullptr) {
        candidates = *within;
    }
    term.verses.clear();
    // An empty candidate list means that no verse can hold the phrase, which `all` keeps apart
    // from having no list at all.
    if (!all && candidates.empty()) return;
    if (!CheckPhrase(term.phrase, candidates, all, books, term.verses, result.unreadable))
        result.texts_complete = false;
}

void Note(const Term& term, SearchResult& result) {
    if (!term.excluded_word.empty()) {
        result.notes.push_back("\"" + term.excluded_word +
                               "\" is on the exclusion list; its verses were read from the book "
                               "texts");
        return;
    }
    switch (term.kind) {
        case TermKind::kWord:
            // The count is of concordance entries matched, taken before the verses are limited to
            // the chosen books. A word that stands only in other books is therefore not reported
            // as missing.
            if (term.words_matched == 0) result.missing.push_back(term.word);
            break;
        case TermKind::kPhrase:
            break;  // its words were looked at by the search
        case TermKind::kStrongs:
            if (term.words_matched == 0)
                result.notes.push_back("no verse carries the Strong's number " +
                                       strongs::Label(term.number));
            break;
        default:
            if (term.words_matched == 0)
                result.notes.push_back("no word of the concordance matches \"" + term.typed + "\"");
            break;
    }
}

}  // namespace

void Combine(std::vector<Term>& terms, std::vector<Term>& not_terms,
             std::vector<std::vector<Verse>>& phrase_words, const Combination& how,
             const BookSet& books, SearchResult& result) {
    // The terms answered by the concordance alone first: in an all-words search they narrow
    // the verses a phrase must be checked in.
    bool have_plain = false;
    std::vector<Verse> plain;
    for (Term& term : terms) {
        if (term.kind == TermKind::kPhrase) continue;
        // The flag, not an empty `plain`, marks the first term: when the first term has no verses,
        // an all-words search must stay empty instead of starting afresh with the second term.
        if (!have_plain)
            plain = term.verses;
        else
            plain = how.any ? Union(plain, term.verses) : Intersect(plain, term.verses);
        have_plain = true;
    }
    std::vector<Verse> verses = plain;
    bool have = have_plain;
    for (Term& term : terms) {
        if (term.kind != TermKind::kPhrase) continue;
        // In an any-word search a phrase may add verses that no plain term has, so they must not
        // limit it.
        const std::vector<Verse>* within = !how.any && have_plain ? &plain : nullptr;
        AnswerPhrase(term, phrase_words, within, books, result);
        if (!have)
            verses = term.verses;
        else
            verses = how.any ? Union(verses, term.verses) : Intersect(verses, term.verses);
        have = true;
    }
    // Phrases in --not need checking only where they could take a verse away.
    std::vector<Verse> left_out;
    for (Term& term : not_terms) {
        if (term.kind == TermKind::kPhrase)
            AnswerPhrase(term, phrase_words, &verses, books, result);
        left_out = Union(left_out, term.verses);
    }
    // One excluded term is enough to drop a verse, whichever way the terms combine: {1, 2, 3, 4}
    // with {2} and {4} excluded leaves {1, 3}.
    result.verses = Difference(verses, left_out);
    for (const Term& term : terms) Note(term, result);
    for (const Term& term : not_terms) Note(term, result);
}

}  // namespace detail

}  // namespace zd::finder
