// zdfind's wiring, and nothing else. The room runs in one direction, as a grep does:
//
//   query/    the command line: options (options.h), every query folded as the texts were
//             (fold.h), words as the build records them (words.h), each argument made a term
//             (terms.h), book ranges and references (books.h)
//   match/    one matcher per form of query: word or prefix, wildcards, regular expression,
//             forms of a stem (matcher.h over pattern.h and forms.h)
//   search/   the searcher: one pass over the concordance (search.h), the phrase check and the
//             verse texts in the book files (phrase.h, phrase_scan.h, texts.h, verse_walk.h)
//             and as the Bible gave them (original.h), nearest words,
//             the concordance of Strong's numbers and its marks (numbers.h)
//   print/    one printer per output form (printer.h: lines, keyword in context, JSON, count,
//             bar chart), colour (color.h), word lists and the book (word_list.h, book.h), the
//             labels, and the messages on standard error (messages.h, streams.h)
//   lists.h   the wiring of --words, --list and --book, which list words rather than verses
//   master.h  the master opened for any of them, held to its record
//
// Below them all, folder.h holds the data folder being read (its settings, book list and the
// names of its files as written) and verse.h the verse references passed from layer to layer.
// For each data folder: its settings, then the query, the search and the printer.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "about/about.h"
#include "concordance/held_books.h"
#include "finder/finder.h"
#include "finder/folder.h"
#include "finder/lists.h"
#include "finder/master.h"
#include "finder/match/forms.h"
#include "finder/match/pattern.h"
#include "finder/print/chart.h"
#include "finder/print/labels.h"
#include "finder/print/messages.h"
#include "finder/print/printer.h"
#include "finder/print/streams.h"
#include "finder/print/strongs.h"
#include "finder/query/books.h"
#include "finder/query/fold.h"
#include "finder/query/options.h"
#include "finder/query/terms.h"
#include "finder/search/nearest.h"
#include "finder/search/numbers.h"
#include "finder/search/original.h"
#include "finder/search/search.h"
#include "finder/search/texts.h"
#include "platform/block_reader.h"
#include "platform/display.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "settings/exclude.h"
#include "settings/settings.h"

namespace zd::finder {

using concordance::ReadStatus;
using platform::BlockReader;
using platform::ChangeDirectory;
using platform::CurrentDirectory;
using platform::DosErrorText;
using platform::File;
using platform::StandardOutputIsTerminal;
using platform::Status;
using platform::TerminalColumns;
using settings::ExcludeList;

namespace {

bool ReadSettings(const ShownNames& shown, ExcludeList& excluded) {
    Status status = settings::ReadDefaults(Settings);
    if (status.ok()) status = settings::ReadBookList(Settings, BookList);
    if (status.ok()) status = settings::LoadExcludeList(Settings.ExcludeName, excluded);
    if (status.ok()) return true;
    ReportSettings(shown, status);
    return false;
}

// The colours --color and the environment ask for: NO_COLOR, TERM and ZDFIND_COLORS.
Colors ChosenColors(const Options& options) {
    bool on = ColorWanted(options.color, StandardOutputIsTerminal(), std::getenv("NO_COLOR"),
                          std::getenv("TERM"));
    return ReadColors(std::getenv("ZDFIND_COLORS"), on);
}

// The width of --kwic, --book and --by-book lines: --width, else COLUMNS, the terminal's, 80.
std::size_t ChosenWidth(const Options& options) {
    if (options.width > 0) return options.width;
    return static_cast<std::size_t>(OutputWidth(std::getenv("COLUMNS"), TerminalColumns()));
}

// One pass of the search over the master; damage and the terms' problems said. False when
// the search cannot answer (the master unreadable or damaged).
bool SearchMaster(const ShownNames& shown, std::vector<Term>& terms, std::vector<Term>& not_terms,
                  const Combination& how, const BookSet& books, SearchResult& found) {
    File master;  // read only: closed when it goes, nothing to lose
    if (!OpenMaster(shown, master)) return false;
    BlockReader source(master);
    concordance::EntryReader reader(source);
    found = Search(reader, terms, not_terms, how, books);
    if (found.status == ReadStatus::kDamaged) {
        ReportDamage(shown, reader.damage());
        return false;
    }
    ReportProblems(shown, found);
    return true;
}

int RunDump(const ShownNames& shown, const std::string* label) {
    File master;
    if (!OpenMaster(shown, master)) return kExitError;
    BlockReader source(master);
    concordance::EntryReader reader(source);
    if (label != nullptr) Out(BlockLabel(*label));
    concordance::ConcordanceEntry entry;
    std::uint64_t entries = 0;
    ReadStatus status;
    while ((status = reader.Next(entry)) == ReadStatus::kEntry) {
        Out(DumpLine(entry));
        ++entries;
    }
    if (status == ReadStatus::kDamaged) {
        ReportDamage(shown, reader.damage());
        return kExitError;
    }
    return entries > 0 ? kExitFound : kExitNothing;
}

// --show: the verses of each reference, read from the book texts.
int RunShow(const Options& options, const ShownNames& shown, const std::string* label) {
    BookNames names;
    std::vector<Reference> references;
    std::string problem;
    if (!ParseReferences(options.words, names, references, problem)) {
        Complain(problem);
        return kExitError;
    }
    ReferencedVerses found = ReadReferences(references, shown, Complain);
    HeldTexts book_texts(found.texts);
    OriginalTexts originals;
    ShownTexts texts(book_texts, originals);
    PrintSetup setup{ChosenColors(options), {}, ChosenWidth(options)};
    MakePrinter(options, setup)->Print(found.verses, label, texts);
    if (!found.complete) return kExitError;
    return found.missing || found.verses.empty() ? kExitNothing : kExitFound;
}

// The terms of `words`; false when one is not understood (said on standard error).
bool MakeTerms(const std::vector<std::string>& words, const Options& options, Stemmer* stemmer,
               const ExcludeList& excluded, std::vector<Term>& terms) {
    for (const std::string& word : words) {
        Term term;
        std::string problem;
        if (!MakeTerm(word, options.regex, stemmer, excluded, term, problem)) {
            Complain(problem);
            return false;
        }
        terms.push_back(std::move(term));
    }
    return true;
}

// Nothing found in books of the list that the master does not hold at all: they were never
// built, which a bare "0 verses" would hide. Read only when nothing was found, so a search that
// finds something pays nothing.
void ReportBooksNotBuilt(const BookSet& books) {
    std::optional<concordance::HeldBooks> held = concordance::BooksHeld(Settings.ConcordanceName);
    if (!held) return;
    std::string names;
    int count = 0, first = 0, last = 0;
    for (int k = 1; k <= BookList.BookCount; ++k) {
        if (!books.Contains(k) || held->test(static_cast<std::size_t>(k))) continue;
        if (count++ < 3)
            names += (count == 1 ? "" : ", ") + BookList.BookAbbrev[static_cast<std::size_t>(k)];
        if (first == 0) first = k;
        last = k;
    }
    if (count == 0) return;
    if (count > 3) names = std::to_string(count) + " books (" + names + ", ...)";
    Complain(Settings.ConcordanceName + " holds no verse of " + names + ", " +
             (count == 1 ? "book " : "books ") + std::to_string(first) +
             (count == 1 ? "" : " to " + std::to_string(last)) + " of the book list: build " +
             (count == 1 ? "it" : "them") + " with zdbuild " + std::to_string(first) + " " +
             std::to_string(last));
}

int RunSearch(const Options& options, const ShownNames& shown, const std::string* label,
              const ExcludeList& excluded) {
    Stemmer stemmer;
    std::string problem;
    if (options.forms && !stemmer.Open(options.language, problem)) {
        Complain(problem);
        return kExitError;
    }
    Stemmer* stem = options.forms ? &stemmer : nullptr;
    std::vector<Term> terms, not_terms;
    if (!MakeTerms(options.words, options, stem, excluded, terms) ||
        !MakeTerms(options.not_words, options, stem, excluded, not_terms))
        return kExitError;
    BookNames names;
    BookSet books;
    if (!ParseRanges(options.ranges, names, books, problem, BookTextLastChapter)) {
        Complain(problem);
        return kExitError;
    }
    if (HasNumbers(terms, not_terms) && !AnswerNumbers(terms, not_terms, books, Complain))
        return kExitError;

    SearchResult found;
    if (!SearchMaster(shown, terms, not_terms, Combination{options.any, &excluded}, books, found))
        return kExitError;
    for (const std::string& word : found.missing)
        ReportNoEntry(word, NearestInMaster(Settings.ConcordanceName, word));

    if (found.verses.empty() && !books.all) ReportBooksNotBuilt(books);

    BookTexts book_texts(shown, Complain);
    // The verses as the Bible gave them where ORIGINAL.TXT has them.
    OriginalTexts originals;
    ShownTexts texts(book_texts, originals);
    PrintSetup setup{ChosenColors(options), HitsOf(terms), ChosenWidth(options)};
    // The words that carry the numbers asked are hits as the words found are, for the forms
    // that mark hits (keyword in context, and verse lines in colour).
    std::optional<CarryingWords> carrying;
    const std::vector<strongs::Number> asked = NumbersAsked(terms);
    const bool marks_hits =
        !options.count && !options.by_book &&
        (options.kwic || (!options.json && setup.colors.on && (options.text || options.context())));
    if (!asked.empty() && marks_hits) {
        carrying.emplace(asked, found.verses);
        setup.hits.carried = [&carrying](const Verse& v) { return carrying->Of(v); };
    }
    // An original text is marked where its words fold to what the search matched.
    folding::Folder text_folder;
    setup.hits.fold = [&text_folder](std::string_view run) {
        std::string folded;
        if (text_folder.Fold(run, folded)) folded.clear();  // a run it cannot fold marks nothing
        return folded;
    };
    bool complete =
        MakePrinter(options, setup)->Print(found.verses, label, texts) && found.texts_complete;
    if (!complete) return kExitError;
    return found.verses.empty() ? kExitNothing : kExitFound;
}

// --lexicon: the entries of the numbers given.
int RunLexicon(const Options& options) {
    std::vector<strongs::Number> numbers;
    for (const std::string& word : options.words) {
        std::optional<strongs::Number> n = strongs::ParseNumber(word);
        if (!n) {
            Complain("\"" + word + "\" is no Strong's number (H7225, G26)");
            return kExitError;
        }
        numbers.push_back(*n);
    }
    std::vector<std::string> problems;
    std::map<strongs::Number, strongs::LexiconEntry> entries = strongs::LookUp(numbers, problems);
    for (const std::string& p : problems) Complain(p);
    bool all = true;
    for (const strongs::Number& n : numbers) {
        auto e = entries.find(n);
        if (e == entries.end()) {
            all = false;
            if (problems.empty()) Complain("the lexicon has no entry " + strongs::Label(n));
            continue;
        }
        PrintLexiconEntry(e->second, options.json);
    }
    // A damaged lexicon another one stood in for is said, but every entry asked was printed.
    if (all) return kExitFound;
    return problems.empty() ? kExitNothing : kExitError;
}

// --strongs-of WORD: the verses of the word, then the numbers its words there carry.
int RunStrongsOf(const Options& options, const ShownNames& shown, const ExcludeList& excluded) {
    std::vector<Term> terms, not_terms;
    if (!MakeTerms(options.words, options, nullptr, excluded, terms)) return kExitError;
    if (terms[0].kind != TermKind::kWord) {
        Complain("--strongs-of takes one English word");
        return kExitError;
    }
    BookNames names;
    BookSet books;
    std::string problem;
    if (!ParseRanges(options.ranges, names, books, problem, BookTextLastChapter)) {
        Complain(problem);
        return kExitError;
    }
    SearchResult found;
    if (!SearchMaster(shown, terms, not_terms, Combination{false, &excluded}, books, found))
        return kExitError;
    File marks;
    if (int error = marks.OpenRead(NumbersMaster()); error != 0) {
        Complain("this folder has no concordance of Strong's numbers (" + NumbersMaster() + ": " +
                 DosErrorText(error) + ")");
        return kExitError;
    }
    BookTexts texts(shown, Complain);
    std::vector<NumberCount> counts = NumbersOfWord(terms[0].word, found.verses, texts);
    std::vector<strongs::Number> numbers;
    for (const NumberCount& c : counts) numbers.push_back(c.number);
    std::vector<std::string> problems;
    std::map<strongs::Number, strongs::LexiconEntry> lexicon = strongs::LookUp(numbers, problems);
    for (const std::string& p : problems) Complain(p);  // the numbers are printed all the same
    PrintNumbersOf(counts, lexicon, options.json);
    return counts.empty() ? kExitNothing : kExitFound;
}

int RunOne(const Options& options, const std::string* folder, bool labelled) {
    const ShownNames shown(folder != nullptr ? *folder : std::string());
    ExcludeList excluded;
    if (!ReadSettings(shown, excluded)) return kExitError;
    const std::string* label = labelled ? folder : nullptr;
    if (options.dump) return RunDump(shown, label);
    if (options.show) return RunShow(options, shown, label);
    if (options.strongs_of) return RunStrongsOf(options, shown, excluded);
    try {
        if (options.words_list || options.list)
            return RunWords(options, shown, label, excluded, ChosenColors(options));
        if (options.book) return RunBook(options, shown, label, excluded, ChosenWidth(options));
        return RunSearch(options, shown, label, excluded);
    } catch (const PatternTooCostly& e) {
        Complain(e.what());  // the answer is not known: never "no word matches"
        return kExitError;
    }
}

}  // namespace

int RunFind(const std::vector<std::string>& arguments) {
    Options options;
    std::string problem;
    if (!ParseOptions(arguments, options, problem)) {
        Complain(problem);
        std::fputs(kUsage, stderr);
        return kExitError;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return Finish(kExitFound);
    }
    if (options.version) {
        Out(about::VersionLine("zdfind"));
        return Finish(kExitFound);
    }
    // Every query as the texts were imported: accents off, quotes as ASCII, other scripts in
    // Latin letters.
    folding::Folder folder;
    if (!FoldQueries(options, folder, problem)) {
        Complain(problem);
        return Finish(kExitError);
    }
    if (options.lexicon) return Finish(RunLexicon(options));
    if (options.dirs.empty()) return Finish(RunOne(options, nullptr, false));

    // Each folder is entered from where zdfind started, so relative names mean what they
    // meant to the shell.
    const std::string start = CurrentDirectory();
    bool error = false, found = false;
    for (const std::string& dir : options.dirs) {
        int status = kExitError;
        if (int e = ChangeDirectory(start); e != 0 && !start.empty()) {
            Complain(start + ": " + DosErrorText(e));
        } else if (int e2 = ChangeDirectory(dir); e2 != 0) {
            Complain(dir + ": " + DosErrorText(e2));
        } else {
            status = RunOne(options, &dir, options.dirs.size() > 1);
        }
        error = error || status == kExitError;
        found = found || status == kExitFound;
    }
    return Finish(error ? kExitError : found ? kExitFound : kExitNothing);
}

int Run(std::span<const std::string_view> arguments) {
    // A large output buffer: --dump of a whole Bible writes megabytes in short lines.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return RunFind(std::vector<std::string>(arguments.begin(), arguments.end()));
}

}  // namespace zd::finder
