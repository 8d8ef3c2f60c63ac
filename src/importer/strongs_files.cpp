/*
 * Turns the Strong's numbers of a Bible text into a second set of book text files, in which a
 * verse consists of its numbers written as words. Each verse goes to two collections, one for the
 * numbers and one for lines telling which words of the verse they stand on, while counters for the
 * report grow alongside. Once all verses are in, Numbers closes both collections, and
 * WriteStrongsFiles writes the marks first and the numbers last. For a text without numbers it
 * only takes away the ZANDORE.DEF of an earlier import.
 */
#include "importer/strongs_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"

namespace zd::importer {

using platform::DeleteFile;
using platform::HostPath;
using platform::IdentifyFile;
using platform::IsDirectory;
using platform::kFileNotFound;
using platform::ResolveExisting;

namespace {

// Only blanks and tabs count as nothing; a text of punctuation alone passes as having words.
bool HasWords(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return true;
    }
    return false;
}

// Counts the words after the same conversion to scanner bytes, not in the raw UTF-8, because mark
// positions are shifted by this count. The changes are thrown away, so they do not enter any
// report.
int CountWords(std::string_view utf8) {
    std::string bytes;
    TextChanges ignored;
    AppendScannerText(utf8, bytes, ignored);
    strongs::WordCounter counter;
    counter.Add(bytes);
    return counter.count();
}

// The folder `name` inside `dir`, made when it is not there.
std::string MakeFolder(std::string_view dir, std::string_view name) {
    std::string path = JoinDir(dir, name);
    if (IsDirectory(path)) return path;
    // Only the parent is resolved, as it must exist already; the new name is then added to the
    // host path.
    HostPath host = ResolveExisting(dir);
    std::error_code ec;
    // create_directory also returns false without an error code, and a failed resolve leaves ec
    // clear, so the message gives a reason only when ec holds one.
    if (host.error != 0 || !std::filesystem::create_directory(JoinDir(host.path, name), ec)) {
        throw ImportError("the folder " + path + " cannot be made" +
                          (ec ? ": " + ec.message() : std::string()));
    }
    return path;
}

}  // namespace

// One slot more than there are books lets a book number serve directly as the index.
StrongsCollection::StrongsCollection(CollectOptions options)
    : options_(options),
      titles_(static_cast<std::size_t>(books::CanonBookCount()) + 1),
      book_seen_(titles_.size(), false),
      book_has_words_(titles_.size(), false),
      marks_([options] {
          // The marks are positions, not words to look up, so they are not counted; TooFrequent is
          // asked of the numbers alone.
          CollectOptions marks = options;
          marks.count_words = false;
          return marks;
      }()),
      numbers_(options) {}

void StrongsCollection::StartSpools() {
    // Does nothing without a spool for the books, or when the spools are already open. As the
    // first counted mark triggers the call, a text without numbers makes no folder.
    if (books_spool_ == nullptr || numbers_spool_) return;
    books_spool_->MakeFolder();
    const std::string folder = JoinDir(books_spool_->dir(), kStrongsFolder);
    numbers_spool_.emplace(folder, books_spool_->inputs(), "the folder");
    numbers_spool_->MakeFolder();
    marks_spool_.emplace(JoinDir(folder, kMarksFolder), books_spool_->inputs(), "the folder");
    marks_spool_->MakeFolder();
    // Attached only now that both folders exist, each parent having been made before its child.
    numbers_.SpoolTo(*numbers_spool_);
    marks_.SpoolTo(*marks_spool_);
}

void StrongsCollection::Verse(const SourceVerse& v) {
    words_.clear();
    std::vector<strongs::Number> seen;
    for (const strongs::Mark& m : v.marks) {
        // A number is written once per verse however often it occurs, while the marks keep each
        // occurrence: three marks with two different numbers give two words but add 3 to
        // marks_count_.
        if (std::find(seen.begin(), seen.end(), m.number) != seen.end()) continue;
        seen.push_back(m.number);
        if (!words_.empty()) words_.push_back(' ');
        strongs::AppendWord(m.number, words_);
    }
    const std::size_t b = static_cast<std::size_t>(v.book);
    book_seen_[b] = true;
    if (!words_.empty() && v.verse != 0 && v.chapter != 0) book_has_words_[b] = true;

    // Counted where the book texts keep the verse (a title only before its verse 1).
    auto count = [&] {
        if (v.marks.empty()) return;
        ++tagged_verses_;
        marks_count_ += static_cast<std::int64_t>(v.marks.size());
        for (const strongs::Number& n : seen) {
            // Hebrew numbers use their own value as the index, Greek ones start after kMaxNumber:
            // H26 is at 26, G26 at kMaxNumber + 27. A value above kMaxNumber would run into the
            // other half.
            std::size_t bit = static_cast<std::size_t>(n.value) +
                              (n.language == 'G' ? strongs::kMaxNumber + 1 : 0);
            if (!distinct_[bit]) {
                distinct_[bit] = true;
                ++distinct_count_;
            }
        }
        StartSpools();
    };
    const bool kept = !(books::IsOtherBook(v.book) && options_.canon != Canon::kAll);
    const bool title = v.chapter == 0 || v.verse == 0;
    if (kept && !title) count();
    if (kept && title && HasWords(v.text) && options_.psalm_titles && v.chapter != 0) count();

    SourceVerse numbers_verse = v;
    numbers_verse.marks = {};
    numbers_verse.text = words_;
    numbers_.Verse(numbers_verse);

    SourceVerse marks_verse = v;
    marks_verse.marks = {};
    marks_verse.text = {};
    if (!kept) {
        marks_.Verse(marks_verse);
        return;
    }
    Title& t = titles_[b];
    // A title stands before the words of its verse 1, as the book text joins them.
    if (title) {
        if (!HasWords(v.text) || !options_.psalm_titles || v.chapter == 0) return;
        // Several titles of one chapter add up; a title of another chapter starts afresh. After a
        // first title of 3 words, a mark on word 2 of the next one moves to word 5.
        if (t.chapter != v.chapter) t = Title{};
        t.chapter = v.chapter;
        for (strongs::Mark m : v.marks) {
            m.first += t.words;
            m.last += t.words;
            t.marks.push_back(m);
        }
        t.words += CountWords(v.text);
        return;
    }
    std::vector<strongs::Mark> marks;
    int shift = 0;
    // The title's marks come first and push those of the verse along: behind a title of 4 words,
    // word 2 becomes word 6. A title kept from another chapter is not used.
    if (v.verse == 1 && t.chapter == v.chapter) {
        marks = t.marks;
        shift = t.words;
    }
    // Cleared at any verse 1, used or not, so a title cannot be joined twice.
    if (v.verse == 1) t = Title{};
    for (strongs::Mark m : v.marks) {
        m.first += shift;
        m.last += shift;
        marks.push_back(m);
    }
    std::string line = strongs::MarksLine(marks);
    marks_verse.text = line;
    marks_.Verse(marks_verse);
}

const BookCollection& StrongsCollection::Numbers() {
    // Finishes both collections on the first call only, so every verse must have been handed over
    // before it.
    if (numbers_made_) return numbers_;
    numbers_made_ = true;
    for (std::size_t b = 0; b < book_seen_.size(); ++b) {
        if (book_seen_[b] && !book_has_words_[b]) ++books_without_numbers_;
    }
    numbers_.Finish();
    marks_.Finish();
    return numbers_;
}

StrongsReport WriteStrongsFiles(StrongsCollection& strongs, std::string_view out_dir,
                                const std::vector<std::string>& inputs) {
    StrongsReport report;
    std::string folder = JoinDir(out_dir, kStrongsFolder);
    if (!strongs.Any()) {
        std::string defaults = JoinDir(folder, "ZANDORE.DEF");
        // Without its ZANDORE.DEF zdbuild will not run on the old folder, so removing that one
        // file is enough to retire numbers that belong to another text.
        if (IsDirectory(folder) && IdentifyFile(defaults)) {
            if (int e = DeleteFile(defaults); e != 0) {
                throw ImportError(defaults + " cannot be removed: DOS error " + std::to_string(e));
            }
            report.stale_removed = true;
        }
        return report;
    }
    // Has to come before the marks are written below, because this call finishes them too.
    const BookCollection& numbers = strongs.Numbers();
    MakeFolder(out_dir, kStrongsFolder);
    std::string marks_folder = MakeFolder(folder, kMarksFolder);

    std::vector<std::string> exclude;
    for (const WordVerseCounter::Word& w : numbers.words().TooFrequent()) {
        // Each such number goes both into the report and into the exclusion list written with the
        // numbers.
        report.forced_exclusions.push_back(w);
        exclude.push_back(w.word);
    }
    // The marks go first: the numbers' ZANDORE.DEF, last of all, says the folder is whole. The
    // marks folder is no data folder of its own to build: its ZANDORE.DEF goes again.
    WriteBookFiles(strongs.Marks(), marks_folder, nullptr, inputs);
    // A file that is not there is as good as one deleted; any other error stops the import.
    if (int e = DeleteFile(JoinDir(marks_folder, "ZANDORE.DEF")); e != 0 && e != kFileNotFound) {
        throw ImportError(JoinDir(marks_folder, "ZANDORE.DEF") + " cannot be removed: DOS error " +
                          std::to_string(e));
    }
    OutputResult out = WriteBookFiles(numbers, folder, &exclude, inputs);
    report.written = true;
    report.tagged_verses = strongs.TaggedVerses();
    report.marks = strongs.MarkCount();
    report.numbers = strongs.DistinctNumbers();
    report.folder = out.folder;
    report.books = out.books;
    report.master_moved_to = out.master_moved_to;
    report.books_without_numbers = strongs.BooksWithoutNumbers();
    return report;
}

}  // namespace zd::importer
