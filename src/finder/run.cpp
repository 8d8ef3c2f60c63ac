// zdfind's outline: options, settings and book list, one pass over the master file, output.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "finder/finder.h"
#include "platform/console.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace zd::finder {
namespace {

constexpr const char* kUsage =
    "usage: zdfind [--text | --by-book] WORD...\n"
    "       zdfind --dump\n"
    "Looks words up in the concordance that ZANDORE.DEF in the current directory names.\n"
    "  WORD           a word in any case (a trailing 's is dropped, as the build does);\n"
    "                 WORD* stands for every word that begins so; several words give\n"
    "                 the verses that hold all of them\n"
    "  -t, --text     show each verse's text, read from the book text files\n"
    "  -b, --by-book  show how many verses each book has, as a bar chart\n"
    "  -d, --dump     write the whole concordance as text, one word a line\n"
    "  -h, --help     show this text\n"
    "Exit status: 0 something found, 1 nothing found, 2 an error.\n";

// Output goes through stdio; every write is checked once, at the end, with ferror.
void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void Complain(const std::string& message) {
    std::fflush(stdout);  // keep the order of lines when both streams go to one place
    std::fprintf(stderr, "zdfind: %s\n", message.c_str());
}

std::string DosErrorText(int error) {
    switch (error) {
        case 2:
            return "file not found";
        case 3:
            return "path not found";
        case 4:
            return "too many open files";
        case 5:
            return "access denied";
        case 30:
            return "read fault";
        default:
            return "DOS error " + std::to_string(error);
    }
}

// The settings module stops the program on a book list of more than 253 lines, with its message
// on the screen model. zdfind has no screen: the stop is caught, and the message goes to
// standard error with zdfind's own error status.
struct ModuleStop {
    int status;
};
[[noreturn]] void ThrowStop(int status) { throw ModuleStop{status}; }

std::string ScreenMessage() {
    std::string message;
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = console::Row(row);
        std::size_t end = text.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        if (!message.empty()) message += ' ';
        message += text.substr(0, end + 1);
    }
    return message;
}

bool ReadSettings() {
    SetExitHook(ThrowStop);
    try {
        ReadDefaults();
        ReadBookList();
    } catch (const ModuleStop&) {
        SetExitHook(nullptr);
        Complain(ScreenMessage());
        return false;
    }
    SetExitHook(nullptr);
    return true;
}

void ReportDamage(const Damage& damage) {
    const std::string& name = Settings.ConcordanceName;
    if (damage.read_error != 0) {
        Complain(name + ": read error at offset " + std::to_string(damage.offset) + ": " +
                 DosErrorText(damage.read_error));
    } else {
        Complain(name + ": damaged at offset " + std::to_string(damage.offset) + ": " +
                 damage.reason);
    }
}

struct Options {
    bool text = false, by_book = false, dump = false, help = false;
    std::vector<std::string> words;
};

bool ParseOptions(const std::vector<std::string>& arguments, Options& options) {
    bool only_words = false;
    for (const std::string& arg : arguments) {
        if (only_words || arg.size() < 2 || arg[0] != '-') {
            options.words.push_back(arg);
        } else if (arg == "--") {
            only_words = true;
        } else if (arg == "-t" || arg == "--text") {
            options.text = true;
        } else if (arg == "-b" || arg == "--by-book") {
            options.by_book = true;
        } else if (arg == "-d" || arg == "--dump") {
            options.dump = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else {
            Complain("unknown option " + arg);
            return false;
        }
    }
    const char* conflict = nullptr;
    if (options.text && options.by_book) conflict = "--text and --by-book exclude each other";
    if (options.dump && (options.text || options.by_book))
        conflict = "--dump takes no other option";
    if (options.dump && !options.words.empty()) conflict = "--dump takes no words";
    if (!options.dump && !options.help && options.words.empty()) conflict = "no word given";
    if (conflict != nullptr && !options.help) {
        Complain(conflict);
        return false;
    }
    return true;
}

// Writes every verse with its text, book by book; false when a book text could not be read or
// lacks a verse the concordance names.
bool WriteVerseTexts(const std::vector<Verse>& verses) {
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
            path = Settings.Dir + BookList.BookFile[book];
            int error = ReadVerseTexts(path, wanted);
            read = error == 0;
            if (!read) {
                Complain(path + ": " + DosErrorText(error));
                complete = false;
            }
        } else {
            Complain("book " + std::to_string(book) + " is not in the book list");
            complete = false;
        }
        for (std::size_t k = i; k < end; ++k) {
            const VerseText& found = wanted[k - i];
            std::string line = VerseLabel(verses[k]);
            if (found.found) {
                if (!found.text.empty()) line += " " + found.text;
            } else if (read) {
                Complain(path + " has no verse " + std::to_string(found.chapter) + ":" +
                         std::to_string(found.verse));
                complete = false;
            }
            Out(line);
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

int Finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zdfind: cannot write to standard output\n");
        return kExitError;
    }
    return status;
}

}  // namespace

int RunFind(const std::vector<std::string>& arguments) {
    Options options;
    if (!ParseOptions(arguments, options)) {
        std::fputs(kUsage, stderr);
        return kExitError;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return Finish(kExitFound);
    }
    std::vector<Query> queries;
    for (const std::string& word : options.words) {
        Query query;
        std::string problem;
        if (!ParseQuery(word, query, problem)) {
            Complain(problem);
            return kExitError;
        }
        queries.push_back(std::move(query));
    }
    if (!ReadSettings()) return kExitError;

    File master;
    if (int error = master.OpenRead(Settings.ConcordanceName); error != 0) {
        Complain(Settings.ConcordanceName + ": " + DosErrorText(error));
        return kExitError;
    }
    BlockReader source(master);
    EntryReader reader(source);

    if (options.dump) {
        ConcordanceEntry entry;
        std::uint64_t entries = 0;
        ReadStatus status;
        while ((status = reader.Next(entry)) == ReadStatus::kEntry) {
            Out(DumpLine(entry));
            ++entries;
        }
        if (status == ReadStatus::kDamaged) {
            Finish(kExitError);
            ReportDamage(reader.damage());
            return kExitError;
        }
        return Finish(entries > 0 ? kExitFound : kExitNothing);
    }

    LookupResult found = Lookup(reader, queries);
    if (found.status == ReadStatus::kDamaged) {
        ReportDamage(reader.damage());
        return kExitError;
    }
    master.Close();  // read only: nothing to lose

    bool complete = true;
    if (options.by_book) {
        WriteChart(found.verses);
    } else if (options.text) {
        complete = WriteVerseTexts(found.verses);
    } else {
        for (const Verse& verse : found.verses) Out(VerseLabel(verse));
    }
    Out(CountLine(found.verses.size()));
    if (!complete) return Finish(kExitError);
    return Finish(found.verses.empty() ? kExitNothing : kExitFound);
}

}  // namespace zd::finder
