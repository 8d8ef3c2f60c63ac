#include "importer/book_files.h"

#include <filesystem>
#include <system_error>

#include "booktext/original_text.h"
#include "booktext/verse_marker.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "settings/settings.h"

namespace zd::importer {

using platform::DeleteFile;
using platform::File;
using platform::FileId;
using platform::HostPath;
using platform::IdentifyFile;
using platform::IoResult;
using platform::IsDirectory;
using platform::IsRefusal;
using platform::kFileNotFound;
using platform::RefusalLines;
using platform::RenameFile;
using platform::ReplaceFile;
using platform::ResolveExisting;
using platform::SyncDirectoryOf;

namespace {

using books::CanonBookCount;
using books::DefaultBookAbbrev;
using books::DefaultBookFile;
using books::IsOtherBook;
using books::kFirstOtherBook;
using books::OtherBookAbbrev;
using books::OtherBookCode;
using books::OtherBookFile;

constexpr int kNumbers = kMaxNumber + 1;  // chapter and verse index 0 to 253
// A spooled book text is written in pieces of about this size.
constexpr std::size_t kSpillBytes = 64 * 1024;

// The files of one output, written under temporary names and then moved to their own.
class Output {
  public:
    explicit Output(std::string_view dir) : dir_(dir) {}

    void Add(std::string_view name, std::string_view bytes) {
        ReplaceFile& f = pending_.emplace_back(Pending{std::string(name), {}}).file;
        CreatePart(f, JoinDir(dir_, name));
        IoResult w = f.file().Write(bytes.data(), bytes.size());
        if (w.error != 0 || w.count != bytes.size()) FailOn(f.temporary(), "cannot be written", w);
        SealPart(f);
    }

    // Takes a part written elsewhere, synced and closed, to be moved to `name` with the rest.
    void Adopt(std::string_view name, ReplaceFile part) {
        pending_.push_back(Pending{std::string(name), std::move(part)});
    }

    // Moves every pending file to its name; `last`, if pending, goes last of all. Files not
    // moved are removed when the output is dropped after a failure.
    void Commit(std::string_view last) {
        for (Pending& p : pending_) {
            if (p.name != last) Rename(p);
        }
        for (Pending& p : pending_) {
            if (p.name == last) Rename(p);
        }
        pending_.clear();
        if (int e = SyncDirectoryOf(JoinDir(dir_, last)); e != 0) {
            throw ImportCutShort(
                "the directory " + dir_ + " cannot be synced: DOS error " + std::to_string(e),
                true);
        }
    }

    // Renames `name` to `aside`, a free name.
    void MoveAside(std::string_view name, const std::string& aside) {
        std::string from = JoinDir(dir_, name);
        if (int e = RenameFile(from, JoinDir(dir_, aside)); e != 0) {
            Throw(from + " cannot be moved to " + aside + ": DOS error " + std::to_string(e));
        }
        changed_ = true;
    }

    // Removes `name` if it stands in the directory.
    void Remove(std::string_view name) {
        std::string path = JoinDir(dir_, name);
        int e = DeleteFile(path);
        if (e != 0 && e != kFileNotFound) {
            Throw(path + " cannot be removed: DOS error " + std::to_string(e));
        }
        if (e == 0) changed_ = true;
    }

  private:
    struct Pending {
        std::string name;
        ReplaceFile file;  // removed when dropped before its rename
    };

    // Sealed in Add, so only the rename is left; the folder is synced once for all of them.
    void Rename(Pending& p) {
        if (ReplaceFile::Result done = p.file.Commit(false); !done.ok()) {
            if (IsRefusal(done.error))
                Throw(RefusalLines(done.error, JoinDir(dir_, p.name)).front());
            Throw(p.file.temporary() + " cannot be renamed to " + p.name + ": DOS error " +
                  std::to_string(done.error));
        }
        changed_ = true;
    }

    // Before the first change the directory is as it was: "Nothing was imported." holds then.
    [[noreturn]] void Throw(const std::string& what) {
        if (changed_) throw ImportCutShort(what, false);
        throw ImportError(what);
    }

    std::string dir_;
    std::vector<Pending> pending_;
    bool changed_ = false;  // a file of the directory removed or replaced, or a new one added
};

}  // namespace

namespace {

std::string BookFileName(int book) {
    return IsOtherBook(book) ? OtherBookFile(book) : std::string(DefaultBookFile(book));
}

std::string_view BookAbbrev(int book) {
    return IsOtherBook(book) ? OtherBookAbbrev(book) : DefaultBookAbbrev(book);
}

bool HasWords(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return true;
    }
    return false;
}

}  // namespace

BookCollection::BookCollection(CollectOptions options)
    : options_(options), books_(static_cast<std::size_t>(CanonBookCount()) + 1) {}

void BookCollection::Verse(const SourceVerse& v) {
    Book& book = books_[static_cast<std::size_t>(v.book)];
    if (v.book != last_book_) {
        // A book's text grows by doubling; once the next begins its slack is given back, or
        // the whole of it goes to the spool.
        if (last_book_ != 0) {
            if (spool_ != nullptr) {
                Spill(last_book_, true);
            } else {
                books_[static_cast<std::size_t>(last_book_)].bytes.shrink_to_fit();
            }
        }
        last_book_ = v.book;
    }
    if (IsOtherBook(v.book) && options_.canon != Canon::kAll) {
        ++book.left_out;
        return;
    }
    if (v.chapter == 0 || v.verse == 0) {
        // Introductions and titles: no reference can carry them. A title may wait for verse 1.
        if (!HasWords(v.text)) return;
        if (options_.psalm_titles && v.chapter != 0) {
            if (book.title_chapter != v.chapter) book.title.clear();
            if (!book.title.empty()) book.title.push_back(' ');
            book.title_chapter = v.chapter;
            book.title.append(v.text);
        } else {
            ++counts_.numbered_zero;
        }
        return;
    }
    if (book.seen.empty()) book.seen.assign(kNumbers * kNumbers, false);
    std::size_t index = static_cast<std::size_t>(v.chapter) * kNumbers + v.verse;
    if (book.seen[index]) {
        throw ImportError(std::string(v.file) + " line " + std::to_string(v.line) + ": " +
                          std::string(v.name) + " " + std::to_string(v.chapter) + ":" +
                          std::to_string(v.verse) + " is given a second time");
    }
    book.seen[index] = true;
    booktext::AppendVerseMarker(book.bytes, BookAbbrev(v.book), v.chapter, v.verse);
    std::size_t text_start = book.bytes.size();
    auto fold = [&](std::string_view text) {
        if (auto error = AppendScannerText(folder_, text, book.bytes, changes_)) {
            throw ImportError(std::string(v.file) + " line " + std::to_string(v.line) + ": " +
                              std::string(v.name) + " " + std::to_string(v.chapter) + ":" +
                              std::to_string(v.verse) + ": " + error->Message());
        }
    };
    original_.clear();
    const std::int64_t not_utf8 = changes_.not_utf8;
    if (v.verse == 1 && book.title_chapter == v.chapter && !book.title.empty()) {
        fold(book.title);
        book.bytes.push_back(' ');
        original_ = book.title + " ";
        ++counts_.titles_joined;
    }
    if (v.verse == 1) book.title.clear();
    if (v.last_verse > v.verse) ++counts_.ranges;
    fold(v.text);
    original_ += v.text;
    std::string_view folded = std::string_view(book.bytes).substr(text_start);
    // Only what the folding changed needs its original kept for reading; a text that is not
    // UTF-8 is read from its book text.
    if (folded != original_ && changes_.not_utf8 == not_utf8) {
        booktext::AppendOriginalLine(book.original_lines, v.chapter, v.verse, folded, original_);
        ++original_verses_;
        ++book.original;
    }
    const std::int64_t words = options_.count_words ? words_.AddVerse(folded) : 0;
    book.words += words;
    if (words > book.most_words) {
        book.most_words = words;
        book.most_words_at = std::string(v.file) + " line " + std::to_string(v.line) + ": " +
                             std::string(v.name) + " " + std::to_string(v.chapter) + ":" +
                             std::to_string(v.verse);
    }
    book.bytes += "\r\n";
    ++book.verses;
    ++total_verses_;
    if (spool_ != nullptr && book.bytes.size() >= kSpillBytes) Spill(v.book, false);
}

void BookCollection::Spill(int k, bool leave) {
    Book& book = books_[static_cast<std::size_t>(k)];
    spool_->Append(k, BookFileName(k), book.bytes, book.original_lines);
    if (leave) {
        std::string().swap(book.bytes);
        std::string().swap(book.original_lines);
    } else {
        book.bytes.clear();
        book.original_lines.clear();
    }
}

void BookCollection::SpoolTo(BookSpool& spool) {
    spool_ = &spool;
    for (int k = 1; k <= CanonBookCount(); ++k) {
        if (k != last_book_) Spill(k, true);
    }
    if (last_book_ != 0) Spill(last_book_, false);
}

void BookCollection::Finish() {
    if (spool_ == nullptr) return;
    for (int k = 1; k <= CanonBookCount(); ++k) Spill(k, true);
    spool_->Close();
}

void BookCollection::RefuseBooksPastTheBuild(const std::vector<std::string>& excluded) const {
    auto refuse = [&](const Book& book, int k, std::int64_t words) {
        const std::string limit = " words to index, more than the " +
                                  std::to_string(kMaxBookWords) +
                                  " zdbuild takes from one book (26 runs of 3,120)";
        if (book.most_words > kMaxBookWords) {
            throw ImportError(book.most_words_at + ": one verse of " +
                              std::to_string(book.most_words) + limit);
        }
        throw ImportError(BookFileName(k) + ": " + std::to_string(words) + limit +
                          "; exclude common words or split the book");
    };
    for (int k = 1; k <= CanonBookCount(); ++k) {
        const Book& book = books_[static_cast<std::size_t>(k)];
        // Without its exclusions no book of a Bible comes near (the longest, Psalms, has 43,000
        // words); only one that does is counted again, line by line, behind each verse marker.
        if (book.words <= kMaxBookWords) continue;
        std::int64_t words = 0;
        const std::string spooled = spool_ != nullptr ? spool_->ReadBack(k) : std::string();
        std::string_view bytes = spool_ != nullptr ? std::string_view(spooled) : book.bytes;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t end = bytes.find("\r\n", at);
            if (end == std::string_view::npos) end = bytes.size();
            std::string_view line = bytes.substr(at, end - at);
            std::size_t text = line.find(' ', booktext::kMarkerFillerBytes + 1);
            if (text != std::string_view::npos)
                words += RecordedWords(line.substr(text + 1), excluded);
            at = end + 2;
        }
        if (words > kMaxBookWords) refuse(book, k, words);
    }
}

int BookCollection::BooksPresent() const {
    int n = 0;
    for (int k = 1; k <= CanonBookCount(); ++k) n += Has(k) ? 1 : 0;
    return n;
}

bool BookCollection::AllBooks() const {
    for (int k = 1; k <= CanonBookCount(); ++k) {
        if (Has(k) != (k <= kBookCount)) return false;
    }
    return true;
}

CollectCounts BookCollection::Counts() const {
    CollectCounts c = counts_;
    for (int k = kFirstOtherBook; k <= CanonBookCount(); ++k) {
        if (books_[static_cast<std::size_t>(k)].left_out > 0) {
            c.other_books_left_out.emplace_back(OtherBookCode(k));
        }
    }
    return c;
}

namespace {

// True when `name` in `dir` holds exactly `bytes`.
bool SameAsOnDisk(std::string_view dir, std::string_view name, std::string_view bytes) {
    File f;
    if (f.OpenRead(JoinDir(dir, name)) != 0) return false;
    if (f.Size() != static_cast<std::int64_t>(bytes.size())) return false;
    std::string block(64 * 1024, '\0');
    std::size_t at = 0;
    for (;;) {
        IoResult r = f.Read(block.data(), block.size());
        if (r.error != 0) return false;
        if (bytes.substr(at, r.count) != std::string_view(block.data(), r.count)) return false;
        at += r.count;
        if (r.count < block.size()) return at == bytes.size();
    }
}

// The first of NAME.old, NAME.old2, ... that is free in `dir`.
std::string AsideName(std::string_view dir, std::string_view master) {
    for (int n = 1;; ++n) {
        std::string name = std::string(master) + ".old" + (n == 1 ? "" : std::to_string(n));
        if (!IdentifyFile(JoinDir(dir, name))) return name;
    }
}

}  // namespace

OutputResult WriteBookFiles(const BookCollection& books, std::string_view out_dir,
                            const std::vector<std::string>* exclude_words,
                            const std::vector<std::string>& inputs) {
    std::string dir(out_dir);
    // A missing output folder is made (with its parents), as mkdir -p would: only now, once
    // every input has been read, so a refused import leaves none behind.
    if (!IsDirectory(dir)) {
        std::error_code made;
        std::filesystem::create_directories(dir, made);
        if (made || !IsDirectory(dir)) {
            throw ImportError("the output directory " + dir + " cannot be made: " +
                              (made ? made.message() : std::string("it is not a folder")));
        }
    }

    // The report names the folder by its absolute path; "DIR=" names it as the folder itself
    // (kDirValue), so that the folder can be moved or copied and still reads its own books.
    HostPath host = ResolveExisting(dir);
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::canonical(host.path, ec);
    if (host.error != 0 || ec) throw ImportError("the output directory " + dir + " cannot be read");
    OutputResult result;
    result.folder = absolute.string();
    if (result.folder.back() != '/') result.folder.push_back('/');
    result.dir_value = std::string(kDirValue);

    std::vector<std::string> names = {"ZANDORE.DEF", "ConBooks.txt", "CONWORD.XCL",
                                      std::string(booktext::kOriginalTextName)};
    // A spooled book's names were looked at before its part was made.
    for (int k = 1; k <= CanonBookCount(); ++k) {
        if (books.Has(k) && books.spool() == nullptr) names.push_back(BookFileName(k));
    }
    RefuseOverwritingInputs(dir, names, IdentifyInputs(inputs));

    // A master built from other texts (or with other excluded words) would keep their entries:
    // unless every file stays as it is, it is moved aside, never deleted.
    bool unchanged = true;
    Output output(dir);
    BookSpool* spool = books.spool();
    for (int k = 1; k <= CanonBookCount(); ++k) {
        if (!books.Has(k)) continue;
        if (spool != nullptr) {
            unchanged = unchanged && spool->SameAsOnDisk(k, BookFileName(k));
            output.Adopt(BookFileName(k), spool->TakePart(k));
        } else {
            unchanged = unchanged && SameAsOnDisk(dir, BookFileName(k), books.Bytes(k));
            output.Add(BookFileName(k), books.Bytes(k));
        }
        ++result.books;
    }
    if (!books.AllBooks()) {
        std::string list;
        for (int k = 1; k <= CanonBookCount(); ++k) {
            if (!books.Has(k)) continue;
            list += BookFileName(k) + "," + std::string(BookAbbrev(k)) + "\r\n";
        }
        unchanged = unchanged && SameAsOnDisk(dir, "ConBooks.txt", list);
        output.Add("ConBooks.txt", list);
        result.book_list = true;
    } else if (IdentifyFile(JoinDir(dir, "ConBooks.txt"))) {
        unchanged = false;
    }
    if (exclude_words != nullptr) {
        std::string list;
        for (const std::string& w : *exclude_words) list += w + "\r\n";
        unchanged = unchanged && SameAsOnDisk(dir, "CONWORD.XCL", list);
        output.Add("CONWORD.XCL", list);
        result.exclude = true;
    }
    // The original text, by the books' numbers in the list written.
    std::vector<std::string_view> originals;
    std::vector<int> listed;
    for (int k = 1; k <= CanonBookCount(); ++k) {
        if (!books.Has(k)) continue;
        originals.push_back(books.OriginalLines(k));
        listed.push_back(k);
        result.original = result.original || books.HasOriginal(k);
    }
    if (result.original && spool != nullptr) {
        output.Adopt(booktext::kOriginalTextName, spool->TakeOriginalText(listed));
    } else if (result.original) {
        output.Add(booktext::kOriginalTextName, booktext::OriginalTextFile(originals));
    }
    output.Add("ZANDORE.DEF", "DIR=" + result.dir_value + "\r\n");

    // From here until the new defaults file stands, the directory holds no "ZANDORE.DEF": an
    // import cut short in between is not taken for a complete one.
    output.Remove("ZANDORE.DEF");
    if (!unchanged && IdentifyFile(JoinDir(dir, kMasterName))) {
        result.master_moved_to = AsideName(dir, kMasterName);
        output.MoveAside(kMasterName, result.master_moved_to);
    }
    if (!result.book_list) output.Remove("ConBooks.txt");
    if (!result.original && IdentifyFile(JoinDir(dir, booktext::kOriginalTextName))) {
        output.Remove(booktext::kOriginalTextName);
    }
    output.Commit("ZANDORE.DEF");
    if (spool != nullptr) spool->Kept();
    return result;
}

}  // namespace zd::importer
