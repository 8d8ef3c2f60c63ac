/*
 * Answers queries for Strong's numbers from a concordance of their own and ties the numbers to
 * single words of a verse. AnswerNumbers fills the number terms' verses in one pass over the
 * master. CarryingWords and NumbersOfWord each take a list of verses and get the marks through
 * ReadMarks, which returns one list per verse under the same index. A master that cannot be
 * opened, or damage met in it, is reported and fails the query, while marks that cannot be read
 * just leave a verse without numbers.
 */
#include "finder/search/numbers.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "concordance/reader.h"
#include "finder/folder.h"
#include "finder/query/words.h"
#include "finder/search/verse_walk.h"
#include "platform/block_reader.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "strongs/marks.h"

namespace zd::finder {

using platform::BlockReader;
using platform::DosErrorText;
using platform::File;

std::string NumbersFolder() {
    std::string dir = Settings.Dir;
    // A slash after a bare drive would change the folder: "C:" must give "C:STRONGS/", below the
    // drive's current directory, not "C:/STRONGS/" at its root. An empty setting likewise stays
    // relative to the current directory.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\' && dir.back() != ':')
        dir.push_back('/');
    return dir + "STRONGS/";
}

std::string NumbersMaster() { return NumbersFolder() + "ZANDORE.KJV"; }

// `book` indexes the table unchecked, so the caller tests its range first, as ReadMarks does.
std::string MarksPath(int book) {
    return NumbersFolder() + "MARKS/" + BookList.BookFile[static_cast<std::size_t>(book)];
}

bool HasNumbers(const std::vector<Term>& terms, const std::vector<Term>& not_terms) {
    auto number = [](const Term& t) { return t.kind == TermKind::kStrongs; };
    return std::any_of(terms.begin(), terms.end(), number) ||
           std::any_of(not_terms.begin(), not_terms.end(), number);
}

std::vector<strongs::Number> NumbersAsked(const std::vector<Term>& terms) {
    std::vector<strongs::Number> numbers;
    for (const Term& t : terms) {
        if (t.kind == TermKind::kStrongs) numbers.push_back(t.number);
    }
    return numbers;
}

// Needs at least one number term, since the message for a missing master quotes the first;
// HasNumbers tells. After false the terms may hold verses of a partial pass, unsorted and not
// limited to `books`.
bool AnswerNumbers(std::vector<Term>& terms, std::vector<Term>& not_terms, const BookSet& books,
                   const Complaint& complain) {
    std::vector<Term*> asked;
    for (std::vector<Term>* list : {&terms, &not_terms}) {
        for (Term& t : *list) {
            if (t.kind == TermKind::kStrongs) asked.push_back(&t);
        }
    }
    File master;
    if (int error = master.OpenRead(NumbersMaster()); error != 0) {
        complain(asked.front()->typed + ": this folder has no concordance of Strong's numbers (" +
                 NumbersMaster() + ": " + DosErrorText(error) +
                 "); import a text that has them (zdimport --sword=engKJV2006eb) and run zdbuild "
                 "in its folder STRONGS");
        return false;
    }
    BlockReader source(master);
    concordance::EntryReader reader(source);
    concordance::ConcordanceEntry entry;
    std::vector<bool> hit(asked.size(), false);
    concordance::ReadStatus status;
    for (;;) {
        status = reader.Next(entry, [&](std::string_view word) {
            bool any = false;
            // No early exit at the first match: the loop below reads every element of `hit`, and a
            // skipped one would still hold the answer for an earlier word.
            for (std::size_t i = 0; i < asked.size(); ++i) {
                hit[i] = asked[i]->matcher->Matches(word);
                any = any || hit[i];
            }
            return any;
        });
        if (status != concordance::ReadStatus::kEntry) break;
        bool all_passed = true;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            if (hit[i]) {
                AppendVerses(entry.references, asked[i]->verses);
                ++asked[i]->words_matched;
            }
            if (!asked[i]->matcher->PassedBy(entry.word)) all_passed = false;
        }
        // Words come in order, so once every term is passed by nothing further can match. Damage
        // behind this point is therefore not noticed.
        if (all_passed) break;
    }
    if (status == concordance::ReadStatus::kDamaged) {
        const concordance::Damage& d = reader.damage();
        complain(NumbersMaster() + ": damaged at offset " + std::to_string(d.offset) + ": " +
                 (d.read_error != 0 ? DosErrorText(d.read_error) : d.reason));
        return false;
    }
    for (Term* t : asked) {
        // A term that matches several entries collects a verse once for each, in entry order;
        // sorting and dropping repeats makes it one list in book order.
        Normalise(t->verses);
        if (!books.all) {
            std::erase_if(t->verses, [&](const Verse& v) { return !books.Contains(v); });
        }
    }
    return true;
}

namespace {

// The marks of every verse, read book by book (the verses come in book order).
std::vector<std::vector<strongs::Mark>> ReadMarks(const std::vector<Verse>& verses) {
    std::vector<std::vector<strongs::Mark>> marks(verses.size());
    for (std::size_t i = 0; i < verses.size();) {
        std::size_t end = i;
        std::vector<VerseText> wanted;
        while (end < verses.size() && verses[end].book == verses[i].book) {
            wanted.push_back({verses[end].chapter, verses[end].verse, {}, false});
            ++end;
        }
        // The sorted copy is the one filled and searched; `wanted` keeps the caller's order, so
        // that wanted[k - i] is the key for verse k. With a run starting at i = 3, verse 5 looks
        // up wanted[2].
        std::vector<VerseText> sorted = wanted;
        std::sort(sorted.begin(), sorted.end(), [](const VerseText& a, const VerseText& b) {
            return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
        });
        if (verses[i].book >= 1 && verses[i].book <= BookList.BookCount &&
            ReadVerseTexts(MarksPath(verses[i].book), sorted) == 0) {
            for (std::size_t k = i; k < end; ++k) {
                auto at = std::lower_bound(sorted.begin(), sorted.end(), wanted[k - i],
                                           [](const VerseText& a, const VerseText& b) {
                                               return a.chapter != b.chapter ? a.chapter < b.chapter
                                                                             : a.verse < b.verse;
                                           });
                if (at != sorted.end() && at->found) marks[k] = strongs::ParseMarksLine(at->text);
            }
        }
        i = end;
    }
    return marks;
}

}  // namespace

std::vector<NumberCount> NumbersOfWord(const std::string& word, const std::vector<Verse>& verses,
                                       VerseTexts& texts) {
    std::vector<std::vector<strongs::Mark>> marks = ReadMarks(verses);
    std::map<strongs::Number, std::size_t> counts;
    std::size_t next = 0;
    texts.ForEach(verses, [&](const Verse&, const std::string* text) {
        // Counted before any return, so that a verse without text still uses up its place;
        // otherwise all later verses would be paired with the marks of the one before.
        std::size_t k = next++;
        if (text == nullptr || k >= marks.size() || marks[k].empty()) return;
        std::vector<strongs::WordSpan> spans = strongs::WordSpans(*text);
        // A set, because the count is of verses: a number on the same word twice in one verse adds
        // one.
        std::set<strongs::Number> here;
        for (const strongs::Mark& m : marks[k]) {
            for (int w = m.first; w <= m.last && w <= static_cast<int>(spans.size()); ++w) {
                const strongs::WordSpan& at = spans[static_cast<std::size_t>(w - 1)];
                std::string_view shown(text->data() + at.begin, at.end - at.begin);
                if (RecordedWord(shown) == word) here.insert(m.number);
            }
        }
        for (const strongs::Number& n : here) ++counts[n];
    });
    std::vector<NumberCount> out;
    for (const auto& [n, c] : counts) out.push_back({n, c});
    // Most verses first; the stable sort leaves equal counts in the map's ascending order of
    // numbers.
    std::stable_sort(out.begin(), out.end(), [](const NumberCount& a, const NumberCount& b) {
        return a.verses > b.verses;
    });
    return out;
}

CarryingWords::CarryingWords(std::vector<strongs::Number> numbers, const std::vector<Verse>& verses)
    : verses_(verses) {
    std::vector<std::vector<strongs::Mark>> marks = ReadMarks(verses);
    words_.resize(verses.size());
    for (std::size_t k = 0; k < verses.size(); ++k) {
        std::vector<int>& words = words_[k];
        for (const strongs::Mark& m : marks[k]) {
            if (std::find(numbers.begin(), numbers.end(), m.number) == numbers.end()) continue;
            // A damaged line's range stops at the most words a verse line can hold.
            for (int w = std::max(m.first, 1); w <= std::min(m.last, 1 << 16); ++w)
                words.push_back(w);
        }
        // Marks may overlap: ranges 2 to 4 and 4 to 5 give 2, 3, 4, 4, 5, and unique drops the
        // second 4 only because equal words stand side by side after the sort.
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
    }
}

// The binary search relies on the constructor's verses being sorted. A verse that was not among
// them gives an empty list, just like one whose words carry none of the numbers.
std::vector<int> CarryingWords::Of(const Verse& verse) const {
    auto at = std::lower_bound(verses_.begin(), verses_.end(), verse);
    if (at == verses_.end() || *at != verse) return {};
    return words_[static_cast<std::size_t>(at - verses_.begin())];
}

}  // namespace zd::finder
