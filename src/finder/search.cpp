/*
 * Turns each typed argument into a term, checks phrases word by word in the book texts, and merges
 * the terms' verse lists into one answer. MakeTerm picks the kind of each term; the Search
 * template then fills the verses of the non-phrase terms and one list per indexed phrase word, and
 * hands both to detail::Combine. Combine sends phrases through CheckPhrase, which opens book files
 * named by the global BookList and asks TextHoldsPhrase about each verse. Verse lists must be
 * sorted whenever they are merged or searched, since the set operations and lower_bound depend on
 * it.
 */
#include "finder/search.h"

#include <algorithm>
#include <iterator>

#include "booktext/words.h"
#include "platform/dos_error.h"
#include "settings/settings.h"

namespace zd::finder {

namespace {

// The words of `text` in order, each as the build records it; a run without letters gives none.
std::vector<std::string> RecordedWords(std::string_view text) {
    std::vector<std::string> words;
    // The call moves `text` past what it read, and the loop ends because of that.
    while (!text.empty()) {
        std::string word = RecordedWord(text, &text);
        if (!word.empty()) words.push_back(std::move(word));
    }
    return words;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Plain ASCII letters change, whatever the locale; other bytes, '*' and '?' among them,
        // stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

// The order of the tests decides the kind: regex first, then wildcards, then the number of words,
// and for a single word the stemmer before the exclusion list.
bool MakeTerm(std::string_view argument, bool regex, Stemmer* stemmer, const ExcludeList& excluded,
              Term& term, std::string& problem) {
    term = Term{};
    term.typed = std::string(argument);
    if (regex) {
        term.kind = TermKind::kRegex;
        term.regex = std::make_unique<WordRegex>();
        return term.regex->Compile(argument, problem);
    }
    if (IsWildcardPattern(argument)) {
        term.kind = TermKind::kGlob;
        term.word = Lowered(argument);
        return true;
    }
    std::string_view plain = argument;
    // Any '*' still here is a single trailing one, as IsWildcardPattern took the rest. It is
    // dropped for counting words, while `argument` keeps it for the tests below.
    if (plain.ends_with('*')) plain.remove_suffix(1);
    std::vector<std::string> words = RecordedWords(plain);
    if (words.empty()) {
        problem = "\"" + term.typed + "\" holds no word to look up";
        return false;
    }
    if (words.size() > 1) {
        // Phrase words are compared whole in the texts, so `in the*` is refused rather than
        // searched without its star.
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
    // A prefix stays a prefix even with a stemmer. Returning here also skips the exclusion test,
    // so with --forms an excluded word is still looked up by its stem.
    if (stemmer != nullptr && !query.prefix) {
        term.kind = TermKind::kForms;
        term.word = stemmer->Stem(query.word);
        return true;
    }
    if (term.kind == TermKind::kWord && excluded.IsExcluded(term.word)) {
        // The concordance has no entry for it, but the texts have the word: a phrase of one.
        term.kind = TermKind::kPhrase;
        // Note reads this to tell such a term from a typed phrase. Search makes no verse list for
        // excluded words, so phrase_lists stays empty and AnswerPhrase has to rely on the texts.
        term.excluded_word = term.word;
        term.phrase = {term.word};
    }
    return true;
}

bool TermMatches(const Term& term, std::string_view word, Stemmer* stemmer) {
    switch (term.kind) {
        case TermKind::kWord:
            return word == term.word;
        case TermKind::kPrefix:
            return word.starts_with(term.word);
        case TermKind::kGlob:
            return GlobMatches(term.word, word);
        case TermKind::kRegex:
            return term.regex && term.regex->Matches(word);
        case TermKind::kForms:
            return stemmer != nullptr && stemmer->IsForm(word, term.word);
        // Search compares a phrase's indexed words through slots of their own, so the term as a
        // whole matches no single entry.
        case TermKind::kPhrase:
            return false;
    }
    return false;
}

// Fills the table row by row, a swap reaching back two rows. For "form" and "from", the third row
// finds "or" against "ro" and takes before[1] + 1 = 0 + 1, so the result is 1 where two
// substitutions would give 2.
int EditDistance(std::string_view a, std::string_view b, int limit) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    // Each insertion or deletion changes the length by one, so the difference in length is a lower
    // bound of the distance.
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows of the optimal string alignment table, kept from call to call: the nearest
    // words are sought among every word of the concordance.
    thread_local std::vector<int> before, previous, current;
    before.assign(m + 1, 0);
    previous.assign(m + 1, 0);
    current.assign(m + 1, 0);
    // Row 0: making the first j bytes of `b` from nothing takes j insertions.
    for (int j = 0; j <= m; ++j) previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int row_least = current[0];
        for (int j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            row_least = std::min(row_least, d);
        }
        // Later rows cannot come back under the limit. A row's least value exceeds that of the row
        // before by at most 1, so the previous row is at least `limit` and even a swap starting
        // from it costs limit + 1.
        if (row_least > limit) return limit + 1;
        // Rotates the rows without copying: `before` becomes row i-1, `previous` row i, and
        // `current` the oldest one, which the next round overwrites.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], limit + 1);
}

bool TextHoldsPhrase(std::string_view text, const std::vector<std::string>& words) {
    // Without a word, words[n - 1] below would read outside the vector.
    if (words.empty()) return false;
    // The last words.size() words of the text, in a ring of fixed slots: an excluded word alone
    // is checked against all 31,102 verses of a Bible, 790,000 words.
    struct Slot {
        char bytes[booktext::kMaxWordLength];
        std::size_t length;
        bool Is(const std::string& word) const {
            return word.size() == length && std::equal(word.begin(), word.end(), bytes);
        }
    };
    thread_local std::vector<Slot> ring;
    const std::size_t n = words.size();
    // The ring may be longer from an earlier call, but only its first n slots are used. Old words
    // in them do no harm, since nothing is compared until this call has read n words.
    if (ring.size() < n) ring.resize(n);
    booktext::TextCursor at{text};
    std::size_t seen = 0, next = 0;  // words read; the slot the next one goes into
    while (at.i < text.size()) {
        while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
        if (at.i >= text.size()) break;
        Slot& slot = ring[next];
        slot.length = 0;
        booktext::ReadWord(at, [&](std::uint8_t c) {
            // Bytes beyond the slot's size are dropped, so an overlong word is held as its first
            // kMaxWordLength bytes.
            if (slot.length < sizeof slot.bytes) slot.bytes[slot.length++] = static_cast<char>(c);
        });
        at.Advance();                    // the byte that ends the word
        // `next` stays put, so the slot is reused and a run without letters does not part the
        // words on either side of it.
        if (slot.length == 0) continue;  // no letters: no word
        ++seen;
        next = next + 1 == n ? 0 : next + 1;
        // The newest word is compared with the phrase's last one first, which spares the walk
        // round the ring for most mismatches.
        if (seen < n || !slot.Is(words[n - 1])) continue;
        // The ring's oldest word is the slot the next one goes into.
        bool all = true;
        // With n = 3, the fourth word lands in slot 0 and `next` is 1, so slots 1 and 2 are
        // compared with words 0 and 1; slot 0 was checked above.
        for (std::size_t k = 0, r = next; k + 1 < n && all; ++k, r = r + 1 == n ? 0 : r + 1)
            all = ring[r].Is(words[k]);
        if (all) return true;
    }
    return false;
}

// `candidates` must be sorted: they are split into runs of one book, so each file is opened once,
// and searched by bisection. With `all` they are ignored.
bool CheckPhrase(const std::vector<std::string>& words, const std::vector<Verse>& candidates,
                 bool all, const BookSet& books, std::vector<Verse>& found,
                 std::vector<FileProblem>& unreadable) {
    bool complete = true;
    auto check_book = [&](int book, const Verse* first, const Verse* last) {
        std::string path = BookPath(book);
        File file;
        if (int error = file.OpenRead(path); error != 0) {
            // Where candidates name verses of this book, a file that does not exist counts as
            // unreadable like any other failure.
            if (all && error == kFileNotFound) return;
            unreadable.push_back({path, error});
            complete = false;
            return;
        }
        BlockReader reader(file);
        // Candidates still to be read in this book; at zero the rest of the file is skipped.
        std::size_t left = all ? 0 : static_cast<std::size_t>(last - first);
        std::vector<bool> seen(left, false);
        ForEachVerse(
            reader,
            [&](std::uint8_t chapter, std::uint8_t verse) {
                if (all) return true;
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                const Verse* at = std::lower_bound(first, last, key);
                // A verse that occurs twice in the file is taken once. Otherwise, with two
                // candidates, the repeat would bring `left` to 0 before the second was read.
                return at != last && *at == key && !seen[at - first];
            },
            [&](std::uint8_t chapter, std::uint8_t verse, std::string_view text) {
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                if (TextHoldsPhrase(text, words)) found.push_back(key);
                if (all) return true;
                // The search needs no check for `last` here, because the first callback lets
                // through only verses that are in the range.
                seen[std::lower_bound(first, last, key) - first] = true;
                return --left > 0;
            });
        // Verses found before the error stay in `found`; the result is marked incomplete.
        if (reader.error() != 0) {
            unreadable.push_back({path, reader.error()});
            complete = false;
        }
        file.Close();  // read only: nothing to lose
    };
    if (all) {
        for (int book = 1; book <= BookList.BookCount; ++book) {
            if (books.Contains(book)) check_book(book, nullptr, nullptr);
        }
    } else {
        std::size_t i = 0;
        while (i < candidates.size()) {
            std::size_t end = i;
            while (end < candidates.size() && candidates[end].book == candidates[i].book) ++end;
            int book = candidates[i].book;
            // A book outside the list has no text to check; --text names it.
            if (book >= 1 && book <= BookList.BookCount)
                check_book(book, candidates.data() + i, candidates.data() + end);
            i = end;
        }
    }
    Normalise(found);
    return complete;
}

namespace detail {

// Both lists must be sorted; a verse in both appears once.
std::vector<Verse> Union(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> either;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(either));
    return either;
}

std::vector<Verse> Difference(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

// Removal keeps the order, so a sorted list is still sorted afterwards.
void KeepBooks(std::vector<Verse>& verses, const BookSet& books) {
    if (books.all) return;
    std::erase_if(verses, [&](const Verse& v) { return !books.Contains(v.book); });
}

namespace {

// The verses of a phrase term, from its indexed words' lists and the texts; `within` (when
// given) limits the candidates further.
void AnswerPhrase(Term& term, std::vector<std::vector<Verse>>& lists,
                  const std::vector<Verse>* within, const BookSet& books, SearchResult& result) {
    std::vector<Verse> candidates;
    // With no indexed word and no outer limit, as for one excluded word asked alone, nothing
    // narrows the search and every verse of the chosen books is read.
    bool all = term.phrase_lists.empty() && within == nullptr;
    if (!term.phrase_lists.empty()) {
        candidates = lists[term.phrase_lists[0]];
        // A verse holding the phrase holds all its words, so intersecting loses nothing. A word
        // without an entry has an empty list, which empties the candidates.
        for (std::size_t k = 1; k < term.phrase_lists.size(); ++k)
            candidates = Intersect(candidates, lists[term.phrase_lists[k]]);
        if (within != nullptr) candidates = Intersect(candidates, *within);
    } else if (within != nullptr) {
        candidates = *within;
    }
    term.verses.clear();
    // Empty candidates mean no verse can match, so no book is opened; with `all` they merely mean
    // that no list was made.
    if (!all && candidates.empty()) return;
    if (!CheckPhrase(term.phrase, candidates, all, books, term.verses, result.unreadable))
        result.texts_complete = false;
}

void Note(const Term& term, SearchResult& result) {
    // Tested before the kind, because an excluded word is a kPhrase term and would otherwise pass
    // without a note.
    if (!term.excluded_word.empty()) {
        result.notes.push_back("\"" + term.excluded_word +
                               "\" is on the exclusion list; its verses were read from the book "
                               "texts");
        return;
    }
    switch (term.kind) {
        case TermKind::kWord:
            // words_matched is counted before the verses are limited to the chosen books, so a
            // word that occurs only in other books is not reported as missing.
            if (term.words_matched == 0) result.missing.push_back(term.word);
            break;
        case TermKind::kPhrase:
            break;  // its words were looked at by the search
        default:
            if (term.words_matched == 0)
                result.notes.push_back("no word of the concordance matches \"" + term.typed + "\"");
            break;
    }
}

}  // namespace

// Works in three steps: plain terms, then phrases, then the --not terms, each using the verses
// left by the one before to limit how much text is read.
void Combine(std::vector<Term>& terms, std::vector<Term>& not_terms,
             std::vector<std::vector<Verse>>& phrase_words, const Combination& how,
             const BookSet& books, SearchResult& result) {
    // The terms answered by the concordance alone first: in an all-words search they narrow
    // the verses a phrase must be checked in.
    bool have_plain = false;
    std::vector<Verse> plain;
    for (Term& term : terms) {
        if (term.kind == TermKind::kPhrase) continue;
        // The first term seeds the list, as intersecting with the empty start would leave nothing.
        // A flag is needed because a term may rightly have no verses.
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
        // In an any-word search a phrase may add verses the plain terms lack, so no limit is
        // passed. In an all-words search an empty `plain` spares the texts altogether.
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
    // Plain terms already have their verses from the master file. For phrases, empty `verses` mean
    // that no text is opened.
    for (Term& term : not_terms) {
        if (term.kind == TermKind::kPhrase)
            AnswerPhrase(term, phrase_words, &verses, books, result);
        left_out = Union(left_out, term.verses);
    }
    result.verses = Difference(verses, left_out);
    for (const Term& term : terms) Note(term, result);
    for (const Term& term : not_terms) Note(term, result);
}

}  // namespace detail

}  // namespace zd::finder
