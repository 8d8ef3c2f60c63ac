// The program zdimport: its command line, the import and the report on the screen.
#include "importer/program.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "about/about.h"
#include "booktext/original_text.h"
#include "importer/importer.h"
#include "importer/strongs_files.h"
#include "platform/console.h"
#include "platform/lock.h"
#include "platform/process.h"

namespace zd::importer {

namespace console = platform::console;
using platform::Finish;
using platform::kInUseByAnotherProgram;
using platform::LockFoldersOf;
using platform::SayWhy;
using platform::StartProgram;
using platform::Stop;
using platform::StopUsage;

namespace {

// Follows "ZDIMPORT " and the version on the first screen line, which is why it begins with a
// blank.
constexpr std::string_view kBanner = " - Bible texts to book text files";

// Each line must end in a newline, the last one too. ShowUsage cuts at '\n': with none left, find
// gives npos, npos + 1 wraps to 0, nothing is removed and its loop never ends. --help hands the
// same text whole to about::Answer.
constexpr std::string_view kUsage =
    "Usage: zdimport [--format=bible|vpl|usfm|osis] [--exclude=WORDFILE]\n"
    "                [--sword=MODULE]\n"
    "                [--exclude-common=english|spanish]\n"
    "                [--canon=protestant|all] [--psalm-titles]\n"
    "                INPUT... OUTPUT-DIRECTORY\n"
    "Reads the Bible text of the INPUT files (format detected unless given) or of a\n"
    "SWORD module and writes one book text file per book, ConBooks.txt where the\n"
    "books are not the 66 of the built-in list, CONWORD.XCL with the words to\n"
    "exclude, and ZANDORE.DEF into the existing OUTPUT-DIRECTORY; then run zdbuild\n"
    "there. zdimport --version prints the version.\n";

// Writes the usage text one line per WriteLine call, taking each line off the front of a view, so
// the constant itself is neither copied nor changed.
void ShowUsage() {
    std::string_view text = kUsage;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        console::WriteLine(text.substr(0, end));
        // The + 1 takes the newline away with its line; otherwise the next round would find it at
        // position 0 and write an empty line.
        text.remove_prefix(end + 1);
    }
}

// A command line that cannot be run: the problem on the screen and on standard error, exit 2.
[[noreturn]] void UsageStop(const std::string& problem) {
    console::WriteLine(problem);
    ShowUsage();
    // The short form: the full usage is already on the screen, so this one only points to --help.
    SayWhy(problem + " (zdimport --help)");
    // Control never comes back from here, and ReadCommandLine counts on it: after a failed check
    // it has no return or else of its own.
    StopUsage();
}

// Options come before the files; "--" ends them.
ImportOptions ReadCommandLine(std::span<const std::string_view> arguments) {
    // Arguments that are not options gather in `files` in their order and are divided only after
    // the loop, because just then is it known which one is last and whether a module was given. An
    // option is recognised wherever it stands before "--", also between two files.
    ImportOptions options;
    std::vector<std::string> files;
    bool options_done = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string arg(arguments[i]);
        // The size test comes before arg[0], so an empty argument is never indexed. It also makes
        // a lone "-" a file name. After "--" a name such as "-john.txt" can be given as a file.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // Takes no value, so it is matched whole before the cut at '='. "--psalm-titles=yes" does
        // not match here and ends below as an unknown option.
        if (arg == "--psalm-titles") {
            options.collect.psalm_titles = true;
            continue;
        }
        std::string name = arg, value;
        bool has_value = false;
        // Cut at the first '=' only: "--exclude=a=b.txt" gives the name "--exclude" and the value
        // "a=b.txt". has_value is kept apart from the value, so that "--exclude=" counts as given,
        // with an empty value, and does not take the next argument.
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        // The name is checked before a value is fetched, so an unknown option is reported as such
        // and not as one lacking its value. Keep this list in step with the chain below: its last
        // else takes whatever remains as --exclude, so a name added only here would set
        // exclude_file.
        if (name != "--format" && name != "--exclude" && name != "--canon" &&
            name != "--exclude-common" && name != "--sword") {
            UsageStop("Unknown option " + arg);
        }
        if (!has_value) {
            // The form "--format usfm", with the value as an argument of its own. The ++i steps
            // over it, or the next round would take "usfm" for an input file.
            if (i + 1 >= arguments.size()) UsageStop("The option " + name + " needs a value");
            value = arguments[++i];
        }
        // Each branch assigns, so of an option given twice the last one counts: "--canon=all
        // --canon=protestant" leaves kProtestant.
        if (name == "--format") {
            options.format = FormatFromName(value);
            // kAuto stands for a name that was not recognised. Detection is therefore had by
            // leaving the option out, not by naming it.
            if (options.format == Format::kAuto) {
                UsageStop("Unknown format \"" + value + "\" (bible, vpl, usfm or osis)");
            }
        } else if (name == "--sword") {
            options.sword_module = value;
        } else if (name == "--exclude-common") {
            // An empty word list is the sign of an unknown language. The words themselves are not
            // kept here, only the language's name.
            if (CommonWords(value).empty()) {
                UsageStop("Unknown language \"" + value + "\" (english or spanish)");
            }
            options.common_words = value;
        } else if (name == "--canon") {
            if (value == "protestant") {
                options.collect.canon = Canon::kProtestant;
            } else if (value == "all") {
                options.collect.canon = Canon::kAll;
            } else {
                UsageStop("Unknown canon \"" + value + "\" (protestant or all)");
            }
        } else {
            options.exclude_file = value;
        }
    }
    // With a module the output directory alone is enough; without one an input is needed as well.
    // Either way at least one entry is left, which files.back() below requires.
    if (files.size() < (options.sword_module ? 1u : 2u)) {
        UsageStop("Give at least one input file and the output directory.");
    }
    // The last file is the output directory. It must leave the list before the rest become the
    // inputs, or it would be read as a Bible text: "a.txt b.txt out" gives two inputs and "out".
    options.out_dir = files.back();
    files.pop_back();
    options.inputs = files;
    return options;
}

// Only 1 takes the singular, so 0 reads "0 verses". Callers also pass the verb along where it
// changes with the number, as in "byte was" and "bytes were".
std::string Plural(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Only a text with Strong's numbers (or a folder that held some) adds lines to the report.
void ShowStrongsReport(const StrongsReport& s) {
    // This line and the ones after the `written` test do not appear together: WriteStrongsFiles
    // returns as soon as it has dealt with a text without numbers, before it writes anything.
    if (s.stale_removed) {
        console::WriteLine(std::string(kStrongsFolder) +
                           "/ZANDORE.DEF removed: this text has no Strong's numbers.");
    }
    if (!s.written) return;
    std::string folder(kStrongsFolder);
    // The three counts differ in kind: different numbers, marks on words, and verses holding at
    // least one mark. A number marked on five words of two verses adds 1, 5 and 2.
    console::WriteLine("Strong's numbers: " + std::to_string(s.numbers) + ", on " +
                       Plural(s.marks, "word", "words") + " of " +
                       Plural(s.tagged_verses, "verse", "verses") + ", in " + folder + ".");
    if (s.books_without_numbers > 0) {
        console::WriteLine(Plural(s.books_without_numbers, "book has", "books have") +
                           " no number there.");
    }
    if (!s.forced_exclusions.empty()) {
        std::string list;
        // The "words" counted here are Strong's numbers, since they are the whole text of the
        // books in that folder.
        for (const WordVerseCounter::Word& w : s.forced_exclusions) {
            list += (list.empty() ? "" : ", ") + w.word + " (" + std::to_string(w.verses) + ")";
        }
        console::WriteLine("Numbers excluded as in more verses than an entry holds: " + list + ".");
    }
    if (!s.master_moved_to.empty()) {
        console::WriteLine(folder + "/ZANDORE.KJV, built from earlier numbers, was moved to " +
                           s.master_moved_to + ".");
    }
    console::WriteLine("Then: zdbuild 1 " + std::to_string(s.books) + " in " + folder +
                       " too, for zdfind H7225, G26 ...");
}

// Runs only after Import has returned, and most lines appear only when their count is not zero.
// The Strong's part must stay last: its "Then: zdbuild ... too" continues the "Next: zdbuild" line
// printed just before it.
void ShowReport(const ImportReport& r) {
    // One line per input while they fit; a set of many USFM files gets one line.
    if (r.inputs.size() <= 10) {
        for (const InputReport& in : r.inputs) {
            if (in.verses == 0) {
                console::WriteLine(in.file + ": no verses (front or back matter), passed over");
            } else {
                console::WriteLine(in.file + ": " + Plural(in.verses, "verse", "verses") + ", " +
                                   std::string(FormatName(in.format)));
            }
        }
    } else {
        console::WriteLine(Plural(static_cast<std::int64_t>(r.inputs.size()), "file", "files") +
                           " read");
        // Inputs without verses are still named one by one in a large set, so that a file passed
        // over by mistake is noticed: 66 files with two empty ones give three lines.
        for (const InputReport& in : r.inputs) {
            if (in.verses == 0) {
                console::WriteLine(in.file + ": no verses (front or back matter), passed over");
            }
        }
    }
    console::WriteLine(Plural(r.books, "book", "books") + ", " +
                       Plural(r.verses, "verse", "verses") + " written to " + r.output.folder);
    // Decides only between these two messages. The folded words, quotation marks and scripts below
    // have counts of their own and are tested separately.
    if (r.changes.bytes == 0) {
        console::WriteLine("No text needed changing for the scanner.");
    } else {
        console::WriteLine(
            "Changed " + Plural(r.changes.bytes, "byte", "bytes") +
            " for the scanner: " + Plural(r.changes.to_ascii, "character", "characters") +
            " to ASCII, " + std::to_string(r.changes.to_blank) + " to blanks.");
    }
    if (r.changes.words_folded > 0) {
        console::WriteLine(Plural(r.changes.words_folded, "word", "words") +
                           " folded to ASCII: accents off, other scripts in Latin letters.");
    }
    if (r.changes.quotes > 0) {
        console::WriteLine(Plural(r.changes.quotes, "single quote", "single quotes") +
                           " taken for quotation marks, not apostrophes.");
    }
    if (!r.changes.scripts.empty()) {
        std::string list;
        for (const folding::FoldCounts::Script& s : r.changes.scripts) {
            list += (list.empty() ? "" : ", ") + s.name + " (" +
                    Plural(s.characters, "character", "characters") + ")";
        }
        console::WriteLine("Transliterated to Latin letters: " + list + ".");
    }
    if (r.changes.not_utf8 > 0) {
        // Most often a text saved as Latin-1 or Windows-1252: its accented letters became blanks.
        console::WriteLine(Plural(r.changes.not_utf8, "byte was", "bytes were") +
                           " not UTF-8: is the text in another encoding?");
    }
    if (r.output.original) {
        console::WriteLine(std::string(booktext::kOriginalTextName) + " keeps the text of the " +
                           Plural(r.original_verses, "verse", "verses") +
                           " folded, for zdfind to show.");
    }
    if (r.sword.empty > 0) {
        console::WriteLine(Plural(r.sword.empty, "verse", "verses") +
                           " of the versification left empty by the module: left out.");
    }
    const CollectCounts& c = r.counts;
    // The size of this list is printed as the number of books, so it has to hold each code once.
    if (!c.other_books_left_out.empty()) {
        std::string codes;
        for (const std::string& code : c.other_books_left_out) {
            codes += (codes.empty() ? "" : ", ") + code;
        }
        console::WriteLine(
            "Left out " +
            Plural(static_cast<std::int64_t>(c.other_books_left_out.size()), "book", "books") +
            " beyond the 66 (" + codes + "); --canon=all imports them.");
    }
    if (c.numbered_zero > 0) {
        console::WriteLine(
            "Left out " +
            Plural(c.numbered_zero, "title or introduction", "titles and introductions") +
            " numbered 0; --psalm-titles puts a title before its verse 1.");
    }
    if (c.titles_joined > 0) {
        console::WriteLine(Plural(c.titles_joined, "title", "titles") +
                           " put in front of verse 1.");
    }
    if (c.ranges > 0) {
        console::WriteLine(Plural(c.ranges, "verse range", "verse ranges") +
                           " (such as 1-2) stored once, under the first verse.");
    }
    // zdbuild falls back on its built-in 66 books when there is no list, so the absence of the
    // file is itself reported as a result.
    if (r.output.book_list) {
        console::WriteLine("ConBooks.txt lists the " + Plural(r.books, "book", "books") +
                           " present.");
    } else {
        console::WriteLine("All 66 books present: no ConBooks.txt needed.");
    }
    // These words were excluded without being asked for, because an entry cannot hold that many
    // verses; the number in brackets is the verse count that ruled the word out.
    if (!r.forced_exclusions.empty()) {
        std::string list;
        for (const WordVerseCounter::Word& w : r.forced_exclusions) {
            list += (list.empty() ? "" : ", ") + w.word + " (" + std::to_string(w.verses) + ")";
        }
        console::WriteLine("Excluded as in more verses than an entry holds: " + list + ".");
    }
    if (r.output.exclude) console::WriteLine("CONWORD.XCL holds the words to exclude.");
    if (!r.output.master_moved_to.empty()) {
        console::WriteLine("ZANDORE.KJV, built from the earlier texts, was moved to " +
                           r.output.master_moved_to + ".");
    }
    console::WriteLine("ZANDORE.DEF: DIR=" + r.output.dir_value +
                       " (this folder, wherever it is put)");
    // The number of books written is the upper end of the range to build: 66 books give "zdbuild 1
    // 66".
    console::WriteLine("Next: zdbuild 1 " + std::to_string(r.books) + " in that directory.");
    ShowStrongsReport(r.strongs);
}

}  // namespace

int Run(std::span<const std::string_view> arguments) {
    // --help, -h or --version among the options: the answer on standard output, nothing else.
    for (std::string_view arg : arguments) {
        // Behind "--" even "--help" is a file name. Before it, this scan runs ahead of any
        // parsing, so "--bad --help" shows the help and not an error about "--bad".
        if (arg == "--") break;
        std::string_view asked = arg == "-h" ? "--help" : arg;
        if (asked != "--help" && asked != "--version") continue;
        // Only the one option is passed on, with -h already turned into --help, so the other
        // arguments have no influence on the answer.
        const std::string_view answer[] = {asked};
        // The dereference relies on Answer having a reply for --help and --version, the only two
        // values that reach this line.
        return *about::Answer(answer, "zdimport", kUsage);
    }
    StartProgram();
    console::ClearScreen();
    // The report's lines go whole into a file or a pipe: a path is not cut at column 80.
    console::KeepLines();
    console::WriteLine("ZDIMPORT " + std::string(about::Version()) + std::string(kBanner));
    console::WriteLine();

    // Parsed before the locking, which needs out_dir, and after the banner, so that a usage error
    // appears beneath it.
    ImportOptions options = ReadCommandLine(arguments);
    // One writer at a time in the output folder and in its STRONGS (another zdimport, a zdbuild
    // in either), which the import writes or clears. A STRONGS not made yet holds nothing.
    const std::string folders[] = {options.out_dir,
                                   options.out_dir + "/" + std::string(kStrongsFolder)};
    // The index that comes back refers to `held` but is used on `folders`, so both arrays must
    // keep the same order. Index 0 is a real refusal, which is why the test is on the optional and
    // not on the number.
    if (const std::string held[] = {folders[0] + "/ZANDORE.DEF", folders[1] + "/ZANDORE.DEF"};
        std::optional<std::size_t> refused = LockFoldersOf(held)) {
        console::WriteLine(folders[*refused] + std::string(kInUseByAnotherProgram));
        Stop();
    }
    // Declared outside the try block so that ShowReport can run after it: an error while reporting
    // must not be announced as "Nothing was imported".
    ImportReport report;
    try {
        report = Import(options);
    } catch (const ImportCutShort& e) {
        // The one handler that does not say "Nothing was imported", because the output folder has
        // already been changed by then.
        console::WriteLine(e.what());
        // ZANDORE.DEF tells the two cases apart. With it in place the files are complete but
        // perhaps not yet safely on the disk; without it zdbuild refuses the folder.
        if (e.defaults_in_place()) {
            console::WriteLine("The files are in " + options.out_dir +
                               ", but may not survive a power cut. Run zdimport again.");
        } else {
            console::WriteLine("The import into " + options.out_dir +
                               " was cut short: the folder holds no complete import.");
            console::WriteLine(
                "It has no ZANDORE.DEF, so zdbuild will not run on it. Run zdimport again.");
        }
        Stop();
    } catch (const ImportError& e) {
        console::WriteLine(e.what());
        console::WriteLine("Nothing was imported.");
        SayWhy(std::string(e.what()) + "; nothing was imported");
        Stop();
    } catch (const std::bad_alloc&) {
        // Fixed texts only: joining strings here would ask for memory again. This handler must
        // stay ahead of the next one, since std::bad_alloc is itself a std::exception.
        console::WriteLine("Not enough memory for this import.");
        console::WriteLine("Nothing was imported.");
        Stop();
    } catch (const std::exception& e) {
        console::WriteLine(std::string("Import failed: ") + e.what());
        console::WriteLine("Nothing was imported.");
        Stop();
    }
    ShowReport(report);
    // Ends the program, so no exit status is returned on this path.
    Finish();
}

}  // namespace zd::importer
