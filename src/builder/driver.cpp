#include "builder/driver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder/file_word.h"
#include "builder/merge.h"
#include "builder/run_sort.h"
#include "builder/verify.h"
#include "concordance/held_books.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scanner/scanner.h"
#include "scanner/work_files.h"
#include "settings/exclude.h"
#include "settings/settings.h"

namespace zd::builder {

namespace console = platform::console;
using platform::CheckOutputName;
using platform::EndOn;
using platform::File;
using platform::Finish;
using platform::IoResult;
using platform::IsSameFile;
using platform::kDiskFull;
using platform::kInUseByAnotherProgram;
using platform::kOk;
using platform::LockFoldersOf;
using platform::OpenFailure;
using platform::ReadWholeNumber;
using platform::RefusalLines;
using platform::RuntimeError;
using platform::SayWhy;
using platform::StartProgram;
using platform::Status;
using platform::Stop;
using platform::UpperCaseText;
using scanner::kBookDoneName;

namespace {

constexpr std::size_t kArgumentLength = 3;  // only this much of a book number is read

void CloseOrFail(File& file, std::string_view name) {
    if (int error = file.Close(); error != 0) RuntimeError(error, name);
}

// Emptied at every start, so that it lists only the books of this run.
void EmptyBookDone() {
    File book_done;
    if (int error = book_done.Create(kBookDoneName, File::AtLink::kRefuse); error != 0)
        EndOn(OpenFailure(error, kBookDoneName, std::string(kBookDoneName)));
    CloseOrFail(book_done, kBookDoneName);
}

// One build at a time in this folder and on this master: their work files have fixed names,
// and the last rename would win.
void LockFolders(const settings::SettingsRecord& settings) {
    const std::vector<std::string> names = {std::string(scanner::kTempCordName),
                                            settings.ConcordanceName};
    if (std::optional<std::size_t> held = LockFoldersOf(names)) {
        console::WriteLine(*held == 0
                               ? std::string(scanner::kTempCordName) +
                                     " and the other work files are in use by another program."
                               : settings.ConcordanceName + kInUseByAnotherProgram);
        Stop();
    }
}

// The files zdbuild empties or replaces in the working folder, as it names them.
std::vector<std::string> WorkFileNames() {
    std::vector<std::string> names = {
        std::string(scanner::kTempCordName), std::string(scanner::kBadWordName),
        std::string(kBookDoneName), std::string(scanner::kGarbageName),
        std::string(scanner::kNewMasterName)};
    for (int k = 0; k < kMaxRuns; ++k)
        names.push_back(scanner::RunFileName(static_cast<char>('A' + k)));
    return names;
}

// A master or a book text under a work file's name would be emptied or replaced by the build.
// Only names that end like a work file's are looked up: the check runs for every book.
void RefuseWorkFileName(const std::string& name, std::string_view what, std::string_view where) {
    std::size_t cut = name.find_last_of("\\/:");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    UpperCaseText(last);
    for (const std::string& work : WorkFileNames()) {
        std::string upper = work;
        UpperCaseText(upper);
        if (last == upper && IsSameFile(name, work)) {
            console::WriteLine(std::string(what) + " " + name + " has the name of the work file " +
                               work + ".");
            console::WriteLine("Give it another name in " + std::string(where) + ".");
            Stop();
        }
    }
}

// A book merged into a master that holds it already adds its references again: for the same
// text that changes nothing (a build cut short is run again this way), but the merge never drops
// a reference, so a word taken out of the text since keeps its verses. The build goes on as it
// always has; standard error says so at the end, with the way to a clean master.
void WarnBooksHeld(const std::string& master, const settings::BookListRecord& books, int first,
                   int last) {
    std::optional<concordance::HeldBooks> held = concordance::BooksHeld(master);
    if (!held) return;
    int count = 0, lowest = 0;
    for (int k = first; k <= last; ++k) {
        if (!held->test(static_cast<std::size_t>(k))) continue;
        if (count++ == 0) lowest = k;
    }
    if (count == 0) return;
    const std::string& name = books.BookFile[static_cast<std::size_t>(lowest)];
    SayWhy("note: " + master + " already held " +
           (count == 1 ? name : std::to_string(count) + " of the books built (" + name + ", ...)") +
           ", merged again: an unchanged text changes nothing, but words taken out of a text "
           "keep their verses; for a clean master move " +
           master + " aside and build every book (zdbuild 1 " + std::to_string(books.BookCount) +
           ")");
}

void ShowUsageAndStop() {
    console::WriteLine();
    console::WriteLine(kBuilderUsage1);
    console::WriteLine(kBuilderUsage2);
    console::WriteLine();
    Stop();
}

// What one build carries from book to book: its settings and books, the words it leaves out,
// the verse the last marker named, what the merges wrote, and the verification's
// most-referenced word.
struct BuildRun {
    settings::SettingsRecord settings;
    settings::BookListRecord books;
    settings::ExcludeList excluded;
    scanner::VerseState verse;
    MergeLog merged;
    VerifyResult verified;
};

void BuildBook(int k, BuildRun& run) {
    File book_done;
    if (int error = book_done.OpenAppend(kBookDoneName, File::AtLink::kRefuse); error != 0) {
        EndOn(OpenFailure(error, kBookDoneName, std::string(kBookDoneName)));
    }
    const std::string& name = run.books.BookFile[static_cast<std::size_t>(k)];

    console::Window(1, 1, console::kColumns, 1);
    console::ClearWindow();
    console::Write(name);

    console::Window(1, 2, console::kColumns, 5);  // the status window of the scan
    std::string path = settings::BookPath(run.settings, run.books, k);
    FileWord file_word(path, run.excluded);
    EndOn(scanner::ScanBook(k, path, file_word, run.verse));

    console::Window(1, 6, console::kColumns, console::kRows);
    EndOn(MergeBook(run.settings.ConcordanceName, run.merged));

    std::string line = name + "\r\n";
    IoResult put = book_done.Write(line.data(), line.size());
    if (put.error != 0) RuntimeError(put.error, kBookDoneName);
    if (put.count < line.size()) RuntimeError(kDiskFull, kBookDoneName);
    CloseOrFail(book_done, kBookDoneName);

    EndOn(VerifyConcordance(run.settings.ConcordanceName, run.verified, run.merged.written));
}

}  // namespace

int ReadBookNumber(std::string_view argument) {
    // Three characters give at most 999 or $FFF, so the number always fits.
    return static_cast<int>(ReadWholeNumber(argument.substr(0, kArgumentLength)));
}

void RunBuilder(std::span<const std::string_view> arguments) {
    console::ClearScreen();
    BuildRun run;
    EndOn(settings::ReadDefaults(run.settings));
    LockFolders(run.settings);
    RefuseWorkFileName(run.settings.ConcordanceName, "The concordance", "ZANDORE.DEF");
    // A device, FIFO or socket at the master's name is never read as a master nor replaced.
    if (int refusal = CheckOutputName(run.settings.ConcordanceName); refusal != kOk) {
        EndOn(Status::StopWithLines(RefusalLines(refusal, run.settings.ConcordanceName)));
    }
    EndOn(settings::ReadBookList(run.settings, run.books));
    for (int k = 1; k <= run.books.BookCount; ++k) {
        RefuseWorkFileName(settings::BookPath(run.settings, run.books, k), "The book text",
                           "ConBooks.txt");
    }
    EmptyBookDone();

    int first = ReadBookNumber(arguments.size() > 0 ? arguments[0] : std::string_view{});
    int last = ReadBookNumber(arguments.size() > 1 ? arguments[1] : std::string_view{});

    console::GotoXY(1, 15);
    console::Write(kBuilderBanner);
    const int count = run.books.BookCount;
    if (first < 1 || first > count || last < 1 || last > count) {
        const std::string list = std::to_string(count) + (count == 1 ? " book" : " books");
        const int beyond = first > count ? first : last;
        if (arguments.size() < 2) {
            SayWhy("give the first and the last book to build, numbers from 1 to " +
                   std::to_string(count) + " (zdbuild --help)");
        } else if (beyond > count && first >= 1 && last >= 1) {
            SayWhy("book " + std::to_string(beyond) + " is beyond the book list, which has " +
                   list +
                   (run.books.BookCount == settings::kDefaultBookCount ? "" : " (ConBooks.txt)") +
                   ": give numbers from 1 to " + std::to_string(count));
        } else {
            SayWhy("\"" + std::string(first < 1 ? arguments[0] : arguments[1]) +
                   "\" is not a book number: give numbers from 1 to " + std::to_string(count));
        }
        ShowUsageAndStop();
    }
    WarnBooksHeld(run.settings.ConcordanceName, run.books, std::min(first, last),
                  std::max(first, last));

    EndOn(settings::LoadExcludeList(run.settings.ExcludeName, run.excluded));
    if (first > last) std::swap(first, last);
    for (int k = last; k >= first; --k) BuildBook(k, run);
}

int Run(std::span<const std::string_view> arguments) {
    StartProgram();
    RunBuilder(arguments);
    Finish();
}

}  // namespace zd::builder
