// The searcher over the concordance: the query's terms answered with one pass over the master
// file and, for phrases, a check of the candidate verses against the book texts.
//
// The master file is read front to back through a block buffer and never loaded whole; since
// its entries ascend, a search stops at the first word past everything it asks for. Every entry
// read is checked against the layout (concordance/reader.h), so a damaged file is reported with
// the offset where the layout breaks instead of being misread.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "concordance/reader.h"
#include "finder/match/matcher.h"
#include "finder/query/books.h"
#include "finder/query/terms.h"
#include "finder/search/phrase.h"
#include "finder/verse.h"
#include "settings/exclude.h"

namespace zd::finder {

// How the terms combine.
struct Combination {
    bool any = false;
    const settings::ExcludeList* excluded =
        nullptr;  // words a phrase finds in the texts, not the master
};

// What a search found, and where it went wrong.
struct SearchResult {
    std::vector<Verse> verses;
    concordance::ReadStatus status =
        concordance::ReadStatus::kEnd;    // kDamaged: see the reader's damage
    bool texts_complete = true;           // false when a book text could not be read
    std::vector<std::string> notes;       // one line each, for standard error
    std::vector<std::string> missing;     // words without an entry (for the nearest words)
    std::vector<FileProblem> unreadable;  // book texts a phrase check could not read
};

// Runs the search. The reader's entries are read once, front to back, and only as far as the
// terms need. `books` limits the verses; book texts that cannot be read are named in
// `unreadable`.
template <concordance::OffsetSource Source>
SearchResult Search(concordance::EntryReader<Source>& reader, std::vector<Term>& terms,
                    std::vector<Term>& not_terms, const Combination& how, const BookSet& books);

// ---- Implementation ---------------------------------------------------------------------

namespace detail {
void KeepBooks(std::vector<Verse>& verses, const BookSet& books);
// Finishes the search once the entries are read: phrases, combination, notes.
void Combine(std::vector<Term>& terms, std::vector<Term>& not_terms,
             std::vector<std::vector<Verse>>& phrase_words, const Combination& how,
             const BookSet& books, SearchResult& result);
}  // namespace detail

template <concordance::OffsetSource Source>
SearchResult Search(concordance::EntryReader<Source>& reader, std::vector<Term>& terms,
                    std::vector<Term>& not_terms, const Combination& how, const BookSet& books) {
    SearchResult result;
    // Every word a term needs from the concordance becomes a slot: a term of its own, or one of
    // a phrase's indexed words (slot -> phrase word list).
    struct Slot {
        Term* term;
        int phrase_word;  // -1 for the term itself
        std::string word;
        const WordMatcher* matcher;
    };
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<WordMatcher>> phrase_matchers;
    std::vector<std::vector<Verse>> phrase_words;  // one list per (phrase term, word)
    auto add = [&](std::vector<Term>& list) {
        for (Term& term : list) {
            // A number's verses come from the concordance of numbers, read before.
            if (term.kind == TermKind::kStrongs) continue;
            if (term.kind != TermKind::kPhrase) {
                slots.push_back({&term, -1, {}, term.matcher.get()});
                continue;
            }
            term.phrase_lists.clear();
            for (const std::string& w : term.phrase) {
                if (how.excluded != nullptr && how.excluded->IsExcluded(w)) continue;
                term.phrase_lists.push_back(phrase_words.size());
                phrase_matchers.push_back(MatchWord(w));
                slots.push_back({&term, static_cast<int>(phrase_words.size()), w,
                                 phrase_matchers.back().get()});
                phrase_words.emplace_back();
            }
        }
    };
    add(terms);
    add(not_terms);
    std::vector<std::vector<Verse>> found(slots.size());
    std::vector<bool> hit(slots.size(), false), phrase_hit(slots.size(), false);
    concordance::ConcordanceEntry entry;
    if (!slots.empty()) {
        for (;;) {
            result.status = reader.Next(entry, [&](std::string_view word) {
                for (std::size_t s = 0; s < slots.size(); ++s) {
                    hit[s] = slots[s].matcher->Matches(word);
                }
                for (bool h : hit) {
                    if (h) return true;
                }
                return false;
            });
            if (result.status != concordance::ReadStatus::kEntry) break;
            bool all_passed = true;
            for (std::size_t s = 0; s < slots.size(); ++s) {
                if (hit[s]) {
                    AppendVerses(entry.references, found[s]);
                    if (slots[s].phrase_word < 0)
                        ++slots[s].term->words_matched;
                    else
                        phrase_hit[s] = true;
                }
                if (!slots[s].matcher->PassedBy(entry.word)) all_passed = false;
            }
            if (all_passed) break;
        }
        if (result.status == concordance::ReadStatus::kDamaged) return result;
        result.status = concordance::ReadStatus::kEnd;
    }
    for (std::size_t s = 0; s < slots.size(); ++s) {
        Normalise(found[s]);
        detail::KeepBooks(found[s], books);
        if (slots[s].phrase_word >= 0) {
            // An indexed word of a phrase that the concordance does not have at all.
            if (!phrase_hit[s] && std::find(result.missing.begin(), result.missing.end(),
                                            slots[s].word) == result.missing.end())
                result.missing.push_back(slots[s].word);
            phrase_words[slots[s].phrase_word] = std::move(found[s]);
        } else {
            slots[s].term->verses = std::move(found[s]);
        }
    }
    detail::Combine(terms, not_terms, phrase_words, how, books, result);
    return result;
}

}  // namespace zd::finder
