/*
 * Turns the query's arguments and book ranges into either a list of words with counts or a whole
 * concordance with verse texts, as plain text or HTML. Both forms first run Prepare, then
 * ChosenWords, which reads the master once and keeps the wanted words that have references in the
 * chosen books. The word list is sorted and printed from that result alone. The book reads the
 * master a second time and pairs its entries with the kept words in file order, so that list must
 * stay unsorted.
 */
#include "finder/lists.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "concordance/layout.h"
#include "concordance/reader.h"
#include "finder/finder.h"
#include "finder/master.h"
#include "finder/match/forms.h"
#include "finder/print/book.h"
#include "finder/print/json.h"
#include "finder/print/labels.h"
#include "finder/print/messages.h"
#include "finder/print/streams.h"
#include "finder/print/word_list.h"
#include "finder/query/books.h"
#include "finder/query/terms.h"
#include "finder/query/words.h"
#include "finder/search/verse_store.h"
#include "platform/block_reader.h"
#include "platform/file.h"

namespace zd::finder {

using concordance::ReadStatus;
using platform::BlockReader;
using platform::File;
using settings::ExcludeList;

namespace {

// Which words of the concordance a word list or the book takes: all of them, or those any
// term or FROM-TO range names. A phrase names each of its indexed words.
struct WordChoice {
    std::vector<Term> terms;
    std::vector<std::unique_ptr<WordMatcher>> phrase_words;
    struct Range {
        std::string from, to;  // to empty: to the end
    };
    std::vector<Range> ranges;

    // Rests on the arguments, not on what they can match: a choice whose terms match nothing is
    // not the same as an empty one.
    bool all() const { return terms.empty() && ranges.empty(); }
    bool Wants(std::string_view word) const {
        if (all()) return true;
        for (const Term& t : terms) {
            // A term may have no matcher; it then takes no word here, and a phrase is served by
            // phrase_words below.
            if (t.matcher && t.matcher->Matches(word)) return true;
        }
        for (const auto& m : phrase_words) {
            if (m->Matches(word)) return true;
        }
        for (const Range& r : ranges) {
            // Both ends are inclusive, and a word that begins with TO counts even if it compares
            // above it: with TO "c", "cain" is taken by its beginning.
            if (concordance::CompareWords(word, r.from) >= 0 &&
                (r.to.empty() || concordance::CompareWords(word, r.to) <= 0 ||
                 word.starts_with(r.to)))
                return true;
        }
        return false;
    }
};

// FROM-TO (or FROM-): two words joined by a hyphen, letters on its left.
bool ReadRange(const std::string& argument, WordChoice::Range& range) {
    std::size_t dash = argument.find('-');
    // Exactly one hyphen, not in first place, makes a range; "-abel" and "a-b-c" are left to be
    // read as ordinary terms.
    if (dash == std::string::npos || dash == 0 || argument.find('-', dash + 1) != std::string::npos)
        return false;
    std::string_view rest;
    range.from = RecordedWord(std::string_view(argument).substr(0, dash), &rest);
    if (range.from.empty()) return false;
    // For "abel-" the part behind the hyphen is empty, and an empty TO leaves the range open at
    // its end.
    range.to = RecordedWord(std::string_view(argument).substr(dash + 1));
    return true;
}

// The choice the arguments make; false when one is not understood (said on standard error).
bool Choose(const Options& options, bool ranges, Stemmer* stemmer, const ExcludeList& excluded,
            WordChoice& choice) {
    for (const std::string& argument : options.words) {
        WordChoice::Range range;
        // With regex on, a hyphen belongs to the pattern. An argument that is no range falls
        // through to MakeTerm.
        if (ranges && !options.regex && ReadRange(argument, range)) {
            choice.ranges.push_back(std::move(range));
            continue;
        }
        Term term;
        std::string problem;
        if (!MakeTerm(argument, options.regex, stemmer, excluded, term, problem)) {
            Complain(problem);
            return false;
        }
        // Only a notice: the remaining arguments are still taken and the run goes on.
        if (!term.excluded_word.empty()) {
            Complain("\"" + term.excluded_word + "\" is on the exclusion list: it has no entry");
        } else if (term.kind == TermKind::kPhrase) {
            for (const std::string& w : term.phrase) {
                if (!excluded.IsExcluded(w)) choice.phrase_words.push_back(MatchWord(w));
            }
        }
        // Kept even for an excluded word: a non-empty terms holds all() false, so asking for that
        // word alone does not select the whole concordance.
        choice.terms.push_back(std::move(term));
    }
    return true;
}

std::uint64_t CountIn(std::string_view references, const BookSet& books) {
    // With no book filter the size is enough: 12 bytes of references are 4 references.
    if (books.all) return references.size() / concordance::kReferenceSize;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i + concordance::kReferenceSize <= references.size();
         i += concordance::kReferenceSize)
        n += books.Contains(Verse{static_cast<std::uint8_t>(references[i]),
                                  static_cast<std::uint8_t>(references[i + 1]),
                                  static_cast<std::uint8_t>(references[i + 2])})
                 ? 1
                 : 0;
    return n;
}

// The words chosen with their counts in `books`: one pass over the master. False (said) when
// the master cannot be opened or is damaged.
bool ChosenWords(const WordChoice& choice, const BookSet& books, const ShownNames& shown,
                 std::vector<WordCount>& words) {
    File master;
    if (!OpenMaster(shown, master)) return false;
    BlockReader source(master);
    concordance::EntryReader reader(source);
    concordance::ConcordanceEntry entry;
    ReadStatus status;
    // The filter given to Next is asked again below on the entry returned, so the list does not
    // depend on how strictly Next applies it.
    while ((status = reader.Next(entry, [&](std::string_view w) { return choice.Wants(w); })) ==
           ReadStatus::kEntry) {
        if (!choice.Wants(entry.word)) continue;
        std::uint64_t n = CountIn(entry.references, books);
        // A word without a reference in the chosen books is dropped, so each listed count is at
        // least 1.
        if (n > 0) words.push_back({entry.word, n});
    }
    if (status == ReadStatus::kDamaged) {
        ReportDamage(shown, reader.damage());
        return false;
    }
    return true;
}

// The query's parts every form here shares: the stemmer, the choice, the books.
struct Prepared {
    // Declared before choice and so destroyed after it: the terms are built with a pointer to this
    // stemmer.
    Stemmer stemmer;
    WordChoice choice;
    BookSet books;
};

bool Prepare(const Options& options, bool ranges, const ExcludeList& excluded, Prepared& p) {
    std::string problem;
    if (options.forms && !p.stemmer.Open(options.language, problem)) {
        Complain(problem);
        return false;
    }
    // Choose has already reported its own problem, so nothing is said here. The stemmer must be
    // open by now, since the terms are made with it.
    if (!Choose(options, ranges, options.forms ? &p.stemmer : nullptr, excluded, p.choice))
        return false;
    BookNames names;
    if (!ParseRanges(options.ranges, names, p.books, problem, BookTextLastChapter)) {
        Complain(problem);
        return false;
    }
    return true;
}

}  // namespace

int RunWords(const Options& options, const ShownNames& shown, const std::string* label,
             const ExcludeList& excluded, const Colors& colors) {
    Prepared p;
    if (!Prepare(options, false, excluded, p)) return kExitError;
    std::vector<WordCount> words;
    if (!ChosenWords(p.choice, p.books, shown, words)) return kExitError;
    SortWords(words, options.sort);
    if (label != nullptr && !options.json) Out(colors.Paint(colors.folder, BlockLabel(*label)));
    for (const WordCount& w : words) {
        if (options.json) {
            std::string line = WordJson(w);
            // Goes in before the line's last character, which must be the closing brace: {"a":1}
            // becomes {"a":1,"data":"x"}.
            if (label != nullptr)
                line.insert(line.size() - 1, ",\"data\":\"" + JsonEscaped(*label) + "\"");
            Out(line);
        } else {
            Out(WordLine(w));
        }
    }
    CountToError((label != nullptr ? *label + ": " : std::string()) + std::to_string(words.size()) +
                 (words.size() == 1 ? " word" : " words"));
    return words.empty() ? kExitNothing : kExitFound;
}

int RunBook(const Options& options, const ShownNames& shown, const std::string* label,
            const ExcludeList& excluded, std::size_t width) {
    Prepared p;
    if (!Prepare(options, true, excluded, p)) return kExitError;
    BookPlan plan;
    if (!ChosenWords(p.choice, p.books, shown, plan.words)) return kExitError;
    VerseStore store;
    // An incomplete store does not stop the book; it only turns the exit status into an error at
    // the end.
    bool complete = LoadVerseStore(p.books, shown, Complain, store);
    // Books are numbered from 1, so the list has one element more and index 0 stays empty.
    plan.book_labels.assign(static_cast<std::size_t>(BookList.BookCount) + 1, std::string());
    std::size_t widest_book = 0;
    for (int k = 1; k <= BookList.BookCount; ++k) {
        plan.book_labels[k] = BookLabel(k);
        if (p.books.Contains(k)) widest_book = std::max(widest_book, plan.book_labels[k].size());
    }
    // The 2 stands for the space and the colon: "Psa 119:176" needs 3 + 2 + 3 + 3 = 11 characters.
    plan.label_width = widest_book + 2 + std::to_string(store.max_chapter()).size() +
                       std::to_string(store.max_verse()).size();
    for (int i = 0; i < excluded.Count(); ++i) plan.excluded.emplace_back(excluded.Word(i));
    plan.width = width;
    plan.title = label != nullptr ? "Concordance: " + *label : "Concordance";
    std::unique_ptr<BookWriter> writer =
        options.format == BookFormat::kHtml ? MakeHtmlBook() : MakeTextBook();

    std::string out;
    auto flush = [&](bool always) {
        // Output collects until it reaches 65,536 bytes; flush(true) writes whatever is left.
        if (out.size() >= (1u << 16) || always) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    writer->Begin(plan, out);
    File master;
    // Nothing has been flushed yet, so a failure here leaves no beginning of a book on standard
    // output.
    if (!OpenMaster(shown, master)) return kExitError;
    BlockReader source(master);
    concordance::EntryReader reader(source);
    concordance::ConcordanceEntry entry;
    std::vector<std::uint32_t> per_book(plan.book_labels.size());
    std::vector<Verse> verses;
    std::vector<Span> places;
    std::string reference;
    std::uint64_t without_text = 0;
    std::size_t next = 0;  // the plan's next word
    ReadStatus status = ReadStatus::kEnd;
    // The bound is tested first because the filter indexes plan.words[next]. Reading stops once
    // the last planned word is found.
    while (next < plan.words.size() && (status = reader.Next(entry, [&](std::string_view w) {
                                           return w == plan.words[next].word;
                                       })) == ReadStatus::kEntry) {
        if (entry.word != plan.words[next].word) continue;
        verses.clear();
        AppendVerses(entry.references, verses);
        std::fill(per_book.begin(), per_book.end(), 0);
        for (const Verse& v : verses) {
            // A book byte can exceed the list's count; such a reference is not tallied, which
            // keeps the index in range, but still gets its line below.
            if (p.books.Contains(v) && v.book < per_book.size()) ++per_book[v.book];
        }
        writer->StartWord(plan.words[next], per_book, out);
        for (const Verse& v : verses) {
            if (!p.books.Contains(v)) continue;
            std::string_view text;
            // A verse that is not found is still printed, with empty text, and counted for the
            // closing message.
            if (!store.FindWithPlaces(v.book, v.chapter, v.verse, entry.word, text, places))
                ++without_text;
            reference =
                v.book < plan.book_labels.size() ? plan.book_labels[v.book] : BookLabel(v.book);
            reference += ' ';
            reference += std::to_string(v.chapter);
            reference += ':';
            reference += std::to_string(v.verse);
            writer->Line(reference, text, places, out);
            flush(false);
        }
        writer->EndWord(out);
        ++next;
    }
    // Damage matters only while planned words are still missing. The lines made so far are written
    // out, without the writer's End.
    if (next < plan.words.size() && status == ReadStatus::kDamaged) {
        ReportDamage(shown, reader.damage());
        flush(true);
        return kExitError;
    }
    writer->End(out);
    flush(true);
    if (without_text > 0) {
        Complain(std::to_string(without_text) +
                 " references name verses that no book text holds; their lines have no text");
        complete = false;
    }
    // Tested before the empty case, so missing texts give the error status even when no word was
    // chosen.
    if (!complete) return kExitError;
    return plan.words.empty() ? kExitNothing : kExitFound;
}

}  // namespace zd::finder
