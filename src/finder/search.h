// A search: the terms of the command line, answered with one pass over the master file and, for
// phrases, a check of the candidate verses against the book texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "finder/books.h"
#include "finder/finder.h"
#include "finder/forms.h"
#include "finder/pattern.h"
#include "settings/exclude.h"

namespace zd::finder {

enum class TermKind {
    kWord,    // one word as the build records it
    kPrefix,  // WORD*: the words that begin so
    kGlob,    // * and ? anywhere
    kRegex,   // --regex
    kForms,   // --forms: the words of one stem
    kPhrase,  // several words next to each other, or one excluded word: checked in the texts
};

struct Term {
    TermKind kind = TermKind::kWord;
    std::string typed;
    std::string word;                 // kWord, kPrefix: the recorded word; kGlob: the pattern;
                                      // kForms: the stem
    std::vector<std::string> phrase;  // kPhrase: the recorded words in order
    std::unique_ptr<WordRegex> regex;
    std::string excluded_word;              // set when the term is a word of the exclusion list
    std::vector<std::size_t> phrase_lists;  // kPhrase: its indexed words' verse lists
    // Filled by the search.
    std::vector<Verse> verses;
    std::uint64_t words_matched = 0;  // entries of the concordance that matched
};

// How the terms combine.
struct Combination {
    bool any = false;
    Stemmer* stemmer = nullptr;             // for kForms
    const ExcludeList* excluded = nullptr;  // words a phrase finds in the texts, not the master
};

// Turns one argument into a term. A word that the exclusion list holds becomes a one-word
// phrase. False with `problem` set when the argument holds no word.
bool MakeTerm(std::string_view argument, bool regex, Stemmer* stemmer, const ExcludeList& excluded,
              Term& term, std::string& problem);

// A book text that could not be read: its DOS name and the DOS error.
struct FileProblem {
    std::string path;
    int error = 0;
};

// What a search found, and where it went wrong.
struct SearchResult {
    std::vector<Verse> verses;
    ReadStatus status = ReadStatus::kEnd;  // kDamaged: see the reader's damage
    bool texts_complete = true;            // false when a book text could not be read
    std::vector<std::string> notes;        // one line each, for standard error
    std::vector<std::string> missing;      // words without an entry (for the nearest words)
    std::vector<FileProblem> unreadable;   // book texts a phrase check could not read
};

// Runs the search. `master` must be open; its entries are read once, front to back, and only as
// far as the terms need. `books` limits the verses; book texts that cannot be read are named
// in the notes.
template <OffsetSource Source>
SearchResult Search(EntryReader<Source>& reader, std::vector<Term>& terms,
                    std::vector<Term>& not_terms, const Combination& how, const BookSet& books);

// The words of the concordance nearest to `word` by edit distance: those at the least distance
// found, at most 2, and at most 3 of them in word order.
template <OffsetSource Source>
std::vector<std::string> NearestWords(EntryReader<Source>& reader, const std::string& word);

// Edit distance (insertions, deletions, substitutions, swaps of neighbours), or limit+1 when
// it is more than `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit);

// Checks the candidate verses (all verses of `books` when `all`) against the book texts and
// keeps those whose words, read with the scanner's rules, hold `words` next to each other.
// False when a book text could not be read (named in `unreadable`). Reading all verses, a book text
// that does not exist is passed over: a concordance is often built of some books only.
bool CheckPhrase(const std::vector<std::string>& words, const std::vector<Verse>& candidates,
                 bool all, const BookSet& books, std::vector<Verse>& found,
                 std::vector<FileProblem>& unreadable);

// True when the words of `text`, read with the scanner's rules, hold `words` in a row.
bool TextHoldsPhrase(std::string_view text, const std::vector<std::string>& words);

// True when the entry `word` matches the term (not for kPhrase).
bool TermMatches(const Term& term, std::string_view word, Stemmer* stemmer);

// ---- Implementation ---------------------------------------------------------------------

namespace detail {
std::vector<Verse> Union(const std::vector<Verse>& a, const std::vector<Verse>& b);
std::vector<Verse> Difference(const std::vector<Verse>& a, const std::vector<Verse>& b);
void KeepBooks(std::vector<Verse>& verses, const BookSet& books);
// Finishes the search once the entries are read: phrases, combination, notes.
void Combine(std::vector<Term>& terms, std::vector<Term>& not_terms,
             std::vector<std::vector<Verse>>& phrase_words, const Combination& how,
             const BookSet& books, SearchResult& result);
}  // namespace detail

template <OffsetSource Source>
SearchResult Search(EntryReader<Source>& reader, std::vector<Term>& terms,
                    std::vector<Term>& not_terms, const Combination& how, const BookSet& books) {
    SearchResult result;
    // Every word a term needs from the concordance becomes a slot: a term of its own, or one of
    // a phrase's indexed words (slot -> phrase word list).
    struct Slot {
        Term* term;
        int phrase_word;  // -1 for the term itself
        std::string word;
    };
    std::vector<Slot> slots;
    std::vector<std::vector<Verse>> phrase_words;  // one list per (phrase term, word)
    std::vector<std::vector<Verse>*> slot_out;
    auto add = [&](std::vector<Term>& list) {
        for (Term& term : list) {
            if (term.kind != TermKind::kPhrase) {
                slots.push_back({&term, -1, {}});
                continue;
            }
            term.phrase_lists.clear();
            for (const std::string& w : term.phrase) {
                if (how.excluded != nullptr && how.excluded->IsExcluded(w)) continue;
                term.phrase_lists.push_back(phrase_words.size());
                slots.push_back({&term, static_cast<int>(phrase_words.size()), w});
                phrase_words.emplace_back();
            }
        }
    };
    add(terms);
    add(not_terms);
    auto matches = [&](const Slot& slot, std::string_view word) {
        if (slot.phrase_word >= 0) return word == slot.word;
        return TermMatches(*slot.term, word, how.stemmer);
    };
    auto passed = [&](const Slot& slot, std::string_view word) {
        if (slot.phrase_word >= 0) return CompareWords(word, slot.word) > 0;
        const Term& t = *slot.term;
        if (t.kind == TermKind::kWord) return CompareWords(word, t.word) > 0;
        if (t.kind == TermKind::kPrefix)
            return CompareWords(word, t.word) > 0 && !word.starts_with(t.word);
        return false;  // patterns and forms may match anywhere in the order
    };
    std::vector<std::vector<Verse>> found(slots.size());
    std::vector<bool> hit(slots.size(), false), phrase_hit(slots.size(), false);
    ConcordanceEntry entry;
    if (!slots.empty()) {
        for (;;) {
            result.status = reader.Next(entry, [&](std::string_view word) {
                for (std::size_t s = 0; s < slots.size(); ++s) {
                    hit[s] = matches(slots[s], word);
                }
                for (bool h : hit) {
                    if (h) return true;
                }
                return false;
            });
            if (result.status != ReadStatus::kEntry) break;
            bool all_passed = true;
            for (std::size_t s = 0; s < slots.size(); ++s) {
                if (hit[s]) {
                    AppendVerses(entry.references, found[s]);
                    if (slots[s].phrase_word < 0)
                        ++slots[s].term->words_matched;
                    else
                        phrase_hit[s] = true;
                }
                if (!passed(slots[s], entry.word)) all_passed = false;
            }
            if (all_passed) break;
        }
        if (result.status == ReadStatus::kDamaged) return result;
        result.status = ReadStatus::kEnd;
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

template <OffsetSource Source>
std::vector<std::string> NearestWords(EntryReader<Source>& reader, const std::string& word) {
    struct Near {
        int distance;
        std::string word;
    };
    std::vector<Near> near;
    ConcordanceEntry entry;
    while (reader.Next(entry, [](std::string_view) { return false; }) == ReadStatus::kEntry) {
        int d = EditDistance(word, entry.word, 2);
        if (d <= 2) near.push_back({d, entry.word});
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    // Only the closest: a word one typo away hides those two away.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < near.size() && i < 3 && near[i].distance == near[0].distance; ++i)
        words.push_back(near[i].word);
    return words;
}

}  // namespace zd::finder
