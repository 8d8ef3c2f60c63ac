#include "builder/file_word.h"

#include <algorithm>

#include "builder/run_sort.h"
#include "concordance/layout.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "settings/exclude.h"

namespace zd {
namespace {

void WriteOrFail(File& file, std::string_view text, std::string_view name) {
    IoResult put = file.Write(text.data(), text.size());
    if (put.error != 0) RuntimeError(put.error, name);
    if (put.count < text.size()) RuntimeError(kDiskFull, name);
}

}  // namespace

FileWord::FileWord(std::string_view book_path, const ExcludeList& excluded)
    : book_path_(book_path), excluded_(excluded) {
    held_.reserve(kRecordsPerWrite * kWordRecordSize);
}

void FileWord::BeginBook() {
    held_.clear();
    records_ = 0;
    if (int error = bad_word_.Create(kBadWordName, File::AtLink::kRefuse); error != 0)
        RuntimeError(error, kBadWordName);
    if (int error = temp_cord_.Create(kTempCordName, File::AtLink::kRefuse); error != 0) {
        RuntimeError(error, kTempCordName);
    }
}

void FileWord::Word(const WordRecord& record) {
    std::string_view word = record.Word();
    if (excluded_.IsExcludedField(word)) return;
    if (word.empty() || word[0] < 'a') {
        Flush();  // the records before this word go out first, as they came first
        std::string line(word);
        line += "\r\n";
        WriteOrFail(bad_word_, line, kBadWordName);
        return;
    }
    if (!CurrentVerse().marker_in_book) RefuseReference({}, "word before the first verse marker");
    VerseRef ref = record.Ref();
    if (!FitsReference(ref.chapter) || !FitsReference(ref.verse)) {
        RefuseReference(CurrentVerse().text, "chapter or verse not 1 to 253");
    }
    // Past the limit the run sort would refuse the book anyway, after reading it all.
    if (++records_ > kMaxBookRecords) EndOn(TooLargeBook());
    if (held_.size() == kRecordsPerWrite * kWordRecordSize) Flush();
    held_.insert(held_.end(), record.bytes.begin(), record.bytes.end());
}

void FileWord::Flush() {
    if (held_.empty()) return;
    IoResult put = temp_cord_.Write(held_.data(), held_.size());
    if (put.error != 0 || put.count < held_.size()) {
        console::Write("Write error ");
        console::Write(put.error);
        console::Write(" on ");
        console::WriteLine(kTempCordName);
        Stop();
    }
    held_.clear();
}

void FileWord::EndBook() {
    Flush();
    if (int error = temp_cord_.Close(); error != 0) RuntimeError(error, kTempCordName);
    if (int error = bad_word_.Close(); error != 0) RuntimeError(error, kBadWordName);
}

// A word the concordance cannot place: said on a line of its own in the status window, since a
// reference byte of 0, 254 or 255 would read as a separator in the master file, and a word
// before its book's first marker would carry the previous book's reference.
void FileWord::RefuseReference(std::string_view verse_text, std::string_view why) {
    Flush();
    if (console::WhereX() != 1) console::WriteLine();
    console::Write(book_path_);
    if (!verse_text.empty()) {
        console::Write(" ");
        console::Write(verse_text);
    }
    console::Write(" - ");
    console::WriteLine(why);
    Stop();
}

}  // namespace zd
