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

bool HasWords(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return true;
    }
    return false;
}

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
    HostPath host = ResolveExisting(dir);
    std::error_code ec;
    if (host.error != 0 || !std::filesystem::create_directory(JoinDir(host.path, name), ec)) {
        throw ImportError("the folder " + path + " cannot be made" +
                          (ec ? ": " + ec.message() : std::string()));
    }
    return path;
}

}  // namespace

StrongsCollection::StrongsCollection(CollectOptions options)
    : options_(options),
      titles_(static_cast<std::size_t>(books::CanonBookCount()) + 1),
      marks_([options] {
          CollectOptions marks = options;
          marks.count_words = false;
          return marks;
      }()),
      numbers_(options) {}

void StrongsCollection::Verse(const SourceVerse& v) {
    if (sources_.empty() || sources_.back().file != v.file || sources_.back().name != v.name) {
        sources_.push_back({std::string(v.file), std::string(v.name)});
    }
    Held& h = held_.emplace_back();
    h.source = sources_.size() - 1;
    h.line = v.line;
    h.book = v.book;
    h.chapter = v.chapter;
    h.verse = v.verse;
    h.title = v.title;
    h.words_at = words_.size();
    std::vector<strongs::Number> seen;
    for (const strongs::Mark& m : v.marks) {
        if (std::find(seen.begin(), seen.end(), m.number) != seen.end()) continue;
        seen.push_back(m.number);
        if (words_.size() > h.words_at) words_.push_back(' ');
        strongs::AppendWord(m.number, words_);
    }
    h.words_size = words_.size() - h.words_at;

    SourceVerse marks_verse = v;
    marks_verse.marks = {};
    marks_verse.text = {};
    if (books::IsOtherBook(v.book) && options_.canon != Canon::kAll) {
        marks_.Verse(marks_verse);
        return;
    }
    // Counted where the book texts keep the verse (a title only before its verse 1).
    auto count = [&] {
        if (v.marks.empty()) return;
        ++tagged_verses_;
        marks_count_ += static_cast<std::int64_t>(v.marks.size());
        for (const strongs::Number& n : seen) {
            std::size_t bit = static_cast<std::size_t>(n.value) +
                              (n.language == 'G' ? strongs::kMaxNumber + 1 : 0);
            if (!distinct_[bit]) {
                distinct_[bit] = true;
                ++distinct_count_;
            }
        }
    };
    Title& t = titles_[static_cast<std::size_t>(v.book)];
    // A title stands before the words of its verse 1, as the book text joins them.
    if (v.chapter == 0 || v.verse == 0) {
        if (!HasWords(v.text) || !options_.psalm_titles || v.chapter == 0) return;
        count();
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
    count();
    std::vector<strongs::Mark> marks;
    int shift = 0;
    if (v.verse == 1 && t.chapter == v.chapter) {
        marks = t.marks;
        shift = t.words;
    }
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
    if (numbers_made_) return numbers_;
    numbers_made_ = true;
    std::vector<bool> has_words(titles_.size(), false);
    for (const Held& h : held_) {
        if (h.words_size != 0 && h.verse != 0 && h.chapter != 0) has_words[h.book] = true;
    }
    std::vector<bool> seen(titles_.size(), false);
    for (const Held& h : held_) {
        std::size_t b = static_cast<std::size_t>(h.book);
        if (!seen[b] && !has_words[b]) ++books_without_numbers_;
        seen[b] = true;
    }
    for (const Held& h : held_) {
        SourceVerse v;
        v.file = sources_[h.source].file;
        v.name = sources_[h.source].name;
        v.line = h.line;
        v.book = h.book;
        v.chapter = h.chapter;
        v.verse = h.verse;
        v.title = h.title;
        v.text = std::string_view(words_).substr(h.words_at, h.words_size);
        numbers_.Verse(v);
    }
    // Held for this alone.
    std::vector<Held>().swap(held_);
    std::string().swap(words_);
    return numbers_;
}

StrongsReport WriteStrongsFiles(StrongsCollection& strongs, std::string_view out_dir,
                                const std::vector<std::string>& inputs) {
    StrongsReport report;
    std::string folder = JoinDir(out_dir, kStrongsFolder);
    if (!strongs.Any()) {
        std::string defaults = JoinDir(folder, "ZANDORE.DEF");
        if (IsDirectory(folder) && IdentifyFile(defaults)) {
            if (int e = DeleteFile(defaults); e != 0) {
                throw ImportError(defaults + " cannot be removed: DOS error " + std::to_string(e));
            }
            report.stale_removed = true;
        }
        return report;
    }
    const BookCollection& numbers = strongs.Numbers();
    MakeFolder(out_dir, kStrongsFolder);
    std::string marks_folder = MakeFolder(folder, kMarksFolder);

    std::vector<std::string> exclude;
    for (const WordVerseCounter::Word& w : numbers.words().TooFrequent()) {
        report.forced_exclusions.push_back(w);
        exclude.push_back(w.word);
    }
    // The marks go first: the numbers' ZANDORE.DEF, last of all, says the folder is whole. The
    // marks folder is no data folder of its own to build: its ZANDORE.DEF goes again.
    WriteBookFiles(strongs.Marks(), marks_folder, nullptr, inputs);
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
