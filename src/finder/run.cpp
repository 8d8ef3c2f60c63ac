// zdfind's outline: options; then for each data folder its settings and book list, one pass
// over the master file, the phrase checks, and the output.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "finder/books.h"
#include "finder/finder.h"
#include "finder/forms.h"
#include "finder/options.h"
#include "finder/output.h"
#include "finder/search.h"
#include "platform/display.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/exclude.h"
#include "settings/settings.h"

#ifndef ZD_VERSION
#define ZD_VERSION "unknown"
#endif

namespace zd::finder {
namespace {

// Output goes through stdio; every write is checked once, at the end, with ferror.
void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void Complain(const std::string& message) {
    std::fflush(stdout);  // keep the order of lines when both streams go to one place
    std::fprintf(stderr, "zdfind: %s\n", message.c_str());
}

// The count line goes to standard error, so that standard output holds only verse lines.
void CountToError(const std::string& line) {
    // Nothing to count for when the verses could not be written: Finish says so instead.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Names of files in messages, as the user wrote them: the settings module upper-cases the
// values of ZANDORE.DEF, so DIR=, CONCORDANCE= and EXCLUDE= are read again as they stand; a
// name that is relative is shown under the -C folder it was found in.
struct Shown {
    std::string folder;  // -C DIR as given, or empty
    bool have_defaults = false;
    std::string dir, concordance, exclude;  // as written; empty when not given

    void Read(const std::string& given_folder) {
        *this = Shown{};
        folder = given_folder;
        File file;
        if (file.OpenRead("ZANDORE.DEF") != 0) return;
        have_defaults = true;
        TextReader reader(file);
        for (;;) {
            std::string line = reader.ReadLine();
            if (line.empty()) break;
            std::string upper = line.substr(0, 255);
            UpperCaseText(upper);
            if (upper.starts_with("DIR="))
                dir = line.substr(4, 251);
            else if (upper.starts_with("CONCORDANCE="))
                concordance = line.substr(12, 243);
            else if (upper.starts_with("EXCLUDE="))
                exclude = line.substr(8, 247);
        }
        file.Close();  // read only
    }

    // A book file's name as the book list writes it (the settings module upper-cases it).
    static std::string BookFileAsWritten(const std::string& upper) {
        File file;
        if (file.OpenRead(Settings.Dir + "ConBooks.txt") != 0) return upper;
        TextReader reader(file);
        std::string found = upper;
        while (!reader.AtEnd()) {
            std::string line = reader.ReadLine();
            std::string name = line.substr(0, std::min<std::size_t>(line.find(','), 12));
            std::string name_upper = name;
            UpperCaseText(name_upper);
            if (name_upper == upper) {
                found = name;
                break;
            }
        }
        file.Close();  // read only
        return found;
    }

    std::string Name(const std::string& dos_name) const {
        std::string name = dos_name;
        if (dos_name.starts_with(Settings.Dir)) {
            std::string rest = dos_name.substr(Settings.Dir.size());
            if (dos_name == Settings.ConcordanceName) {
                if (!concordance.empty()) rest = concordance;
            } else if (dos_name == Settings.ExcludeName) {
                if (!exclude.empty()) rest = exclude;
            } else {
                rest = BookFileAsWritten(rest);
            }
            name = ((dir.empty() ? Settings.Dir : dir) + rest).substr(0, 255);
        }
        bool absolute = (name.size() >= 2 && name[1] == ':') ||
                        (!name.empty() && (name[0] == '/' || name[0] == '\\'));
        if (!folder.empty() && !absolute) {
            name = folder + (folder.ends_with('/') ? "" : "/") + name;
        }
        return name;
    }
};

Shown shown;

// The settings' own stops (more than 253 books, more than 100 excluded words, an exclusion list
// that cannot be read) go to standard error with zdfind's error status.
bool ReadSettings(ExcludeList& excluded) {
    ReadDefaults(Settings);
    Status status = ReadBookList(Settings, BookList);
    if (status.ok()) status = LoadExcludeList(Settings.ExcludeName, excluded);
    if (status.ok()) return true;
    Complain(status.line ? *status.line
                         : shown.Name(status.location) + ": " + DosErrorText(status.error));
    return false;
}

void ReportDamage(const Damage& damage) {
    const std::string name = shown.Name(Settings.ConcordanceName);
    if (damage.read_error != 0) {
        Complain(name + ": read error at offset " + std::to_string(damage.offset) + ": " +
                 DosErrorText(damage.read_error));
    } else {
        Complain(name + ": damaged at offset " + std::to_string(damage.offset) + ": " +
                 damage.reason);
    }
}

// Where one folder's output goes and how it is labelled.
struct Block {
    const Options& options;
    const std::string* label;  // the folder, when several are asked
};

// Writes every verse with its text, book by book, through `emit`; false when a book text
// could not be read or lacks a verse the concordance names.
template <typename Emit>
bool WithVerseTexts(const std::vector<Verse>& verses, Emit emit) {
    bool complete = true;
    std::size_t i = 0;
    while (i < verses.size()) {
        int book = verses[i].book;
        std::size_t end = i;
        std::vector<VerseText> wanted;
        for (; end < verses.size() && verses[end].book == book; ++end) {
            wanted.push_back({verses[end].chapter, verses[end].verse, {}, false});
        }
        std::string path;
        bool read = false;
        if (book >= 1 && book <= BookList.BookCount) {
            path = BookPath(book);
            int error = ReadVerseTexts(path, wanted);
            read = error == 0;
            if (!read) {
                Complain(shown.Name(path) + ": " + DosErrorText(error));
                complete = false;
            }
        } else {
            Complain("book " + std::to_string(book) + " is not in the book list");
            complete = false;
        }
        for (std::size_t k = i; k < end; ++k) {
            const VerseText& found = wanted[k - i];
            if (!found.found && read) {
                Complain(shown.Name(path) + " has no verse " + std::to_string(found.chapter) + ":" +
                         std::to_string(found.verse));
                complete = false;
            }
            emit(verses[k], found.found ? &found.text : nullptr);
        }
        i = end;
    }
    return complete;
}

void WriteChart(const std::vector<Verse>& verses) {
    std::map<int, std::uint64_t> per_book;
    for (const Verse& verse : verses) ++per_book[verse.book];
    std::vector<ChartRow> rows;
    // Map order is book number order, which is the order of the book list; books outside the
    // list (numbers past BookCount) come after it the same way.
    for (const auto& [book, count] : per_book) rows.push_back({BookLabel(book), count});
    for (const std::string& line :
         BarChart(rows, OutputWidth(std::getenv("COLUMNS"), TerminalColumns()))) {
        Out(line);
    }
}

// The verses in the form the options ask; false when a text was missing.
bool WriteVerses(const std::vector<Verse>& verses, const Block& block) {
    const Options& options = block.options;
    if (options.count) {
        Out((block.label != nullptr ? *block.label + ": " : std::string()) +
            std::to_string(verses.size()));
        return true;
    }
    if (block.label != nullptr && !options.json) Out(BlockLabel(*block.label));
    bool complete = true;
    if (options.by_book) {
        WriteChart(verses);
    } else if (options.json && options.text) {
        complete = WithVerseTexts(verses, [&](const Verse& v, const std::string* text) {
            static const std::string kNone;
            Out(JsonVerse(v, text != nullptr ? text : &kNone, block.label));
        });
    } else if (options.json) {
        for (const Verse& v : verses) Out(JsonVerse(v, nullptr, block.label));
    } else if (options.text) {
        complete = WithVerseTexts(verses, [&](const Verse& v, const std::string* text) {
            std::string line = VerseLabel(v);
            if (text != nullptr && !text->empty()) line += " " + *text;
            Out(line);
        });
    } else {
        for (const Verse& v : verses) Out(VerseLabel(v));
    }
    CountToError((block.label != nullptr ? *block.label + ": " : std::string()) +
                 CountLine(verses.size()));
    return complete;
}

int Finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zdfind: cannot write to standard output\n");
        return kExitError;
    }
    return status;
}

// The master file could not be opened: its name, and where nothing told zdfind which folder
// to use, how to tell it.
void ReportOpenFailure(int error) {
    std::string message = shown.Name(Settings.ConcordanceName) + ": " + DosErrorText(error);
    if (!shown.have_defaults) {
        message += shown.folder.empty()
                       ? " (no ZANDORE.DEF here: run zdfind in a data folder or give -C DIR)"
                       : " (no ZANDORE.DEF in " + shown.folder + ")";
    }
    Complain(message);
}

int RunDump(const Block& block) {
    File master;
    if (int error = master.OpenRead(Settings.ConcordanceName); error != 0) {
        ReportOpenFailure(error);
        return kExitError;
    }
    BlockReader source(master);
    EntryReader reader(source);
    if (block.label != nullptr) Out(BlockLabel(*block.label));
    ConcordanceEntry entry;
    std::uint64_t entries = 0;
    ReadStatus status;
    while ((status = reader.Next(entry)) == ReadStatus::kEntry) {
        Out(DumpLine(entry));
        ++entries;
    }
    if (status == ReadStatus::kDamaged) {
        ReportDamage(reader.damage());
        return kExitError;
    }
    return entries > 0 ? kExitFound : kExitNothing;
}

// --show: the verses of each reference, read from the book texts.
int RunShow(const Block& block) {
    BookNames names;
    std::vector<Reference> references;
    std::string problem;
    if (!ParseReferences(block.options.words, names, references, problem)) {
        Complain(problem);
        return kExitError;
    }
    bool complete = true, missing = false;
    struct ShownVerse {
        Verse verse;
        std::string text;
    };
    std::vector<ShownVerse> lines;
    for (const Reference& ref : references) {
        std::string path = BookPath(ref.book);
        File file;
        if (int error = file.OpenRead(path); error != 0) {
            Complain(shown.Name(path) + ": " + DosErrorText(error));
            complete = false;
            continue;
        }
        BlockReader reader(file);
        auto key = [](int c, int v) { return c * 256 + v; };
        const int from = key(ref.from_chapter, ref.from_verse),
                  to = key(ref.to_chapter, ref.to_verse);
        std::size_t before = lines.size();
        int last_taken = -1;
        ForEachVerse(
            reader,
            [&](std::uint8_t c, std::uint8_t v) {
                int k = key(c, v);
                return k >= from && k <= to && k > last_taken;
            },
            [&](std::uint8_t c, std::uint8_t v, std::string_view raw) {
                last_taken = key(c, v);
                lines.push_back({{static_cast<std::uint8_t>(ref.book), c, v}, OneLine(raw)});
                return last_taken < to;
            });
        if (reader.error() != 0) {
            Complain(shown.Name(path) + ": " + DosErrorText(reader.error()));
            complete = false;
        }
        file.Close();  // read only
        if (lines.size() == before) {
            Complain(ref.typed + ": no such verse in " + shown.Name(path));
            missing = true;
        }
    }
    if (block.options.count) {
        Out((block.label != nullptr ? *block.label + ": " : std::string()) +
            std::to_string(lines.size()));
    } else {
        if (block.label != nullptr && !block.options.json) Out(BlockLabel(*block.label));
        for (const ShownVerse& line : lines) {
            if (block.options.json) {
                Out(JsonVerse(line.verse, &line.text, block.label));
            } else {
                Out(VerseLabel(line.verse) + (line.text.empty() ? "" : " " + line.text));
            }
        }
        CountToError((block.label != nullptr ? *block.label + ": " : std::string()) +
                     CountLine(lines.size()));
    }
    if (!complete) return kExitError;
    return missing || lines.empty() ? kExitNothing : kExitFound;
}

int RunSearch(const Block& block, const ExcludeList& excluded) {
    const Options& options = block.options;
    Stemmer stemmer;
    std::string problem;
    if (options.forms && !stemmer.Open(options.language, problem)) {
        Complain(problem);
        return kExitError;
    }
    Stemmer* stem = options.forms ? &stemmer : nullptr;
    std::vector<Term> terms, not_terms;
    for (const std::string& word : options.words) {
        Term term;
        if (!MakeTerm(word, options.regex, stem, excluded, term, problem)) {
            Complain(problem);
            return kExitError;
        }
        terms.push_back(std::move(term));
    }
    for (const std::string& word : options.not_words) {
        Term term;
        if (!MakeTerm(word, options.regex, stem, excluded, term, problem)) {
            Complain(problem);
            return kExitError;
        }
        not_terms.push_back(std::move(term));
    }
    BookNames names;
    BookSet books;
    if (!ParseRanges(options.ranges, names, books, problem)) {
        Complain(problem);
        return kExitError;
    }

    File master;
    if (int error = master.OpenRead(Settings.ConcordanceName); error != 0) {
        ReportOpenFailure(error);
        return kExitError;
    }
    SearchResult found;
    {
        BlockReader source(master);
        EntryReader reader(source);
        found = Search(reader, terms, not_terms, Combination{options.any, stem, &excluded}, books);
        if (found.status == ReadStatus::kDamaged) {
            ReportDamage(reader.damage());
            return kExitError;
        }
    }
    for (const FileProblem& problem : found.unreadable)
        Complain(shown.Name(problem.path) + ": " + DosErrorText(problem.error));
    for (const std::string& note : found.notes) Complain(note);
    for (const std::string& word : found.missing) {
        // A second pass over the words, only when one was not found: the nearest ones.
        File again;
        std::vector<std::string> near;
        if (again.OpenRead(Settings.ConcordanceName) == 0) {
            BlockReader source(again);
            EntryReader reader(source);
            near = NearestWords(reader, word);
        }
        std::string line = "no entry for \"" + word + "\" in the concordance";
        for (std::size_t i = 0; i < near.size(); ++i)
            line += (i == 0 ? "; nearest: " : ", ") + near[i];
        Complain(line);
    }
    master.Close();  // read only: nothing to lose

    bool complete = WriteVerses(found.verses, block) && found.texts_complete;
    if (!complete) return kExitError;
    return found.verses.empty() ? kExitNothing : kExitFound;
}

int RunOne(const Options& options, const std::string* folder, bool labelled) {
    shown.Read(folder != nullptr ? *folder : std::string());
    ExcludeList excluded;
    if (!ReadSettings(excluded)) return kExitError;
    Block block{options, labelled ? folder : nullptr};
    if (options.dump) return RunDump(block);
    if (options.show) return RunShow(block);
    return RunSearch(block, excluded);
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
        Out(std::string("zdfind ") + ZD_VERSION);
        return Finish(kExitFound);
    }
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
