/*
 * Holds the texts of an import on disk while its verses arrive, so that whole books need not stay
 * in memory. Append sends a book's bytes to that book's own part, of which one at most is open,
 * and the original lines of all books to one shared file whose stretches are noted by book. Moving
 * to another book closes the part before it. Once the last verse is in, the parts are compared
 * with the files in the folder and handed over as sealed ReplaceFiles, and the original lines are
 * copied out in book order behind their index. What was not handed over is removed when the spool
 * is dropped.
 */
#include "importer/book_spool.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "booktext/original_text.h"
#include "importer/bible_text.h"
#include "platform/dos_error.h"
#include "platform/lock.h"
#include "platform/path.h"

namespace zd::importer {

using platform::DeleteFile;
using platform::File;
using platform::FileId;
using platform::IdentifyFile;
using platform::IoResult;
using platform::IsDirectory;
using platform::IsRefusal;
using platform::RefusalLines;
using platform::ReplaceFile;

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

// A result without an error code stands for a write that took fewer bytes than asked, hence the
// full disk. Callers that have only a code wrap it as IoResult{0, e}.
void FailOn(const std::string& path, const char* what, const IoResult& r) {
    throw ImportError(path + " " + what + ": " +
                      (r.error == 0 ? "the disk is full" : "DOS error " + std::to_string(r.error)));
}

// A refusal is reported under the target's name, which the user knows; other failures name the
// temporary.
void CreatePart(ReplaceFile& part, const std::string& target) {
    // RefuseOverwritingInputs builds the same name to look for inputs in the way, so the two
    // suffixes must change together.
    const std::string name = target + ".part";
    if (int e = part.Create(name, target); e != 0) {
        if (IsRefusal(e)) throw ImportError(RefusalLines(e, target).front());
        FailOn(name, "cannot be created", IoResult{0, e});
    }
}

// Once this returns, only the rename is left to do. A failed sync is told apart from a failed
// close by the step Seal reports.
void SealPart(ReplaceFile& part) {
    ReplaceFile::Result sealed = part.Seal();
    if (sealed.step == ReplaceFile::Step::kSync) {
        FailOn(part.temporary(), "cannot be synced", IoResult{0, sealed.error});
    }
    if (!sealed.ok()) FailOn(part.temporary(), "cannot be closed", IoResult{0, sealed.error});
}

// "OUT" and "GEN.TXT" give "OUT/GEN.TXT", and "OUT/" gives the same. An empty dir gives the bare
// name, not "/GEN.TXT", which would point at the root.
std::string JoinDir(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    return path + std::string(name);
}

InputIds IdentifyInputs(const std::vector<std::string>& inputs) {
    InputIds ids;
    for (const std::string& input : inputs) {
        // An input that cannot be identified is left out, so the list can be shorter than the
        // inputs.
        if (std::optional<FileId> id = IdentifyFile(input)) ids.emplace_back(input, *id);
    }
    return ids;
}

void RefuseOverwritingInputs(std::string_view dir, const std::vector<std::string>& names,
                             const InputIds& ids) {
    if (ids.empty()) return;
    for (const std::string& name : names) {
        // The temporary is checked as well, because creating it would overwrite an input of that
        // name before the rename is ever reached. Files are compared by identity, so another
        // spelling of the path is still caught.
        for (const std::string& written : {name, name + ".part"}) {
            std::optional<FileId> out = IdentifyFile(JoinDir(dir, written));
            if (!out) continue;
            for (const auto& [input, id] : ids) {
                if (id == *out) {
                    throw ImportError(input + " is one of the files the import writes (" + written +
                                      " in " + std::string(dir) +
                                      "): choose another output directory");
                }
            }
        }
    }
}

BookSpool::BookSpool(std::string dir, const std::vector<std::string>& inputs, std::string label)
    : dir_(std::move(dir)),
      label_(std::move(label)),
      inputs_(inputs),
      input_ids_(IdentifyInputs(inputs)) {}

// Files go before folders, since a folder can be removed only when empty. made_ lists parents
// before children, so walking it backwards takes the deepest first.
BookSpool::~BookSpool() {
    for (Part& p : parts_) p.file.Discard();
    lines_.Remove();
    // Folders made for parts that were never put in place go again (a folder holding anything
    // else stays).
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        std::error_code ignored;
        std::filesystem::remove(*it, ignored);
    }
}

void BookSpool::MakeFolder() {
    if (folder_ready_) return;
    std::string dir = dir_;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (!IsDirectory(dir)) {
        // With trailing slashes gone the last separator splits off the folder itself:
        // "OUT/STRONGS/" gives the parent "OUT/" and the child "STRONGS". A name without a
        // separator has "." as its parent.
        const std::size_t cut = dir.find_last_of("/\\");
        const std::string parent = cut == std::string::npos ? "." : dir.substr(0, cut + 1);
        std::error_code made;
        if (platform::HostPath host = platform::ResolveExisting(parent);
            host.error == 0 && IsDirectory(parent)) {
            // A folder inside one that stands (STRONGS in the output folder): made where the
            // path layer finds the parent, whatever its spelling.
            std::string path =
                JoinDir(host.path, dir.substr(cut == std::string::npos ? 0 : cut + 1));
            // False without an error means the folder already stood, so it is not noted and the
            // destructor leaves it alone.
            if (std::filesystem::create_directory(path, made)) made_.push_back(path);
        } else {
            // A missing output folder is made with its parents, as mkdir -p would.
            std::vector<std::string> missing;
            // Collected before anything is made, as afterwards new folders cannot be told from old
            // ones. For "a/b/c" where only "a" stands this gives "a/b/c", then "a/b"; made_ takes
            // them reversed.
            for (std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
                 !p.empty() && !IsDirectory(p.string()); p = p.parent_path()) {
                missing.push_back(p.string());
                // The parent of a root is the root itself, so without this the walk would not end.
                if (p == p.parent_path()) break;
            }
            std::filesystem::create_directories(dir, made);
            if (!made) made_.assign(missing.rbegin(), missing.rend());
        }
        if (made || !IsDirectory(dir)) {
            throw ImportError(label_ + " " + dir_ + " cannot be made: " +
                              (made ? made.message() : std::string("it is not a folder")));
        }
    }
    folder_ready_ = true;
    // A folder missing when the program took its folders is taken now, whoever made it since:
    // a second import into the same new folder is refused instead of writing the same
    // temporaries. One the program holds already counts as taken.
    const std::string held[] = {JoinDir(dir_, "ZANDORE.DEF")};
    if (platform::LockFoldersOf(held)) throw ImportError(dir_ + platform::kInUseByAnotherProgram);
}

// The pointer holds only until Open adds another part. A part already taken has book 0 and is no
// longer found.
BookSpool::Part* BookSpool::Find(int book) {
    auto found = std::find_if(parts_.begin(), parts_.end(),
                              [book](const Part& p) { return p.book == book; });
    return found == parts_.end() ? nullptr : &*found;
}

void BookSpool::Reopen(Part& part) {
    if (int e = part.file.Reopen(); e != 0) {
        FailOn(part.file.temporary(), "cannot be opened", IoResult{0, e});
    }
}

// Returns the index of the book's part, opened for writing. With verses in the order book 1, book
// 2, book 1, the first part is sealed when book 2 begins, then reopened and marked as given again;
// from then on Close leaves out the sync, and TakePart makes up for it.
std::size_t BookSpool::Open(int book, std::string_view name) {
    if (open_ && parts_[*open_].book == book) return *open_;
    Close();
    Part* found = Find(book);
    if (found != nullptr) {
        // A book given again after another: written on at its end.
        const std::size_t at = static_cast<std::size_t>(found - parts_.data());
        found->again = true;
        Reopen(*found);
        open_ = at;
        return at;
    }
    MakeFolder();
    // Must come before CreatePart, which could otherwise replace an input standing under the
    // temporary's name.
    RefuseOverwritingInputs(dir_, {std::string(name)}, input_ids_);
    Part& p = parts_.emplace_back();
    p.book = book;
    CreatePart(p.file, JoinDir(dir_, name));
    open_ = parts_.size() - 1;
    return *open_;
}

void BookSpool::Append(int book, std::string_view name, std::string_view bytes,
                       std::string_view original) {
    // Empty bytes open no part. BookCollection::Finish spills every book of the canon, and those
    // without verses must leave no file behind.
    if (!bytes.empty()) {
        Part& p = parts_[Open(book, name)];
        IoResult w = p.file.file().Write(bytes.data(), bytes.size());
        if (w.error != 0 || w.count != bytes.size()) {
            FailOn(p.file.temporary(), "cannot be written", w);
        }
    }
    if (original.empty()) return;
    if (!lines_.started()) {
        MakeFolder();
        RefuseOverwritingInputs(dir_, {std::string(OriginalLinesSpool::kName)}, input_ids_);
        lines_.Start(dir_);
    }
    lines_.Append(book, original);
}

void OriginalLinesSpool::Start(std::string_view dir) {
    name_ = JoinDir(dir, kName);
    if (int e = file_.Create(name_, File::AtLink::kReplace); e != 0) {
        if (IsRefusal(e)) throw ImportError(RefusalLines(e, name_).front());
        FailOn(name_, "cannot be created", IoResult{0, e});
    }
}

// Adds to the last run while the book stays the same, else starts a new one at the current end.
// Book 1 with 100 and 50 bytes, book 2 with 30, then book 1 with 20 give the runs (1, at 0, 150),
// (2, at 150, 30) and (1, at 180, 20).
void OriginalLinesSpool::Append(int book, std::string_view lines) {
    IoResult w = file_.Write(lines.data(), lines.size());
    if (w.error != 0 || w.count != lines.size()) FailOn(name_, "cannot be written", w);
    const auto size = static_cast<std::int64_t>(lines.size());
    if (!runs_.empty() && runs_.back().book == book) {
        runs_.back().size += size;
    } else {
        runs_.push_back({book, size_, size});
    }
    size_ += size;
}

// Gives one size per entry of `books`, in that order, and 0 for a book without lines. The runs
// above give 170 and 30 for books 1 and 2.
std::vector<std::int64_t> OriginalLinesSpool::Sizes(const std::vector<int>& books) const {
    // The book's lines in the order they came: runs of a book given again are joined.
    std::vector<std::int64_t> sizes(books.size(), 0);
    for (const Run& run : runs_) {
        for (std::size_t k = 0; k < books.size(); ++k) {
            if (books[k] == run.book) sizes[k] += run.size;
        }
    }
    return sizes;
}

// Writes in the order of `books`, not of arrival, so the bytes match what Sizes announced for the
// same list.
void OriginalLinesSpool::CopyTo(const std::vector<int>& books, File& out,
                                const std::string& out_name) {
    std::string block(kBlock, '\0');
    for (int book : books) {
        for (const Run& run : runs_) {
            if (run.book != book) continue;
            for (std::int64_t at = 0; at < run.size;) {
                std::size_t n = static_cast<std::size_t>(
                    std::min<std::int64_t>(run.size - at, static_cast<std::int64_t>(kBlock)));
                IoResult r = file_.ReadAt(run.at + at, block.data(), n);
                if (r.error != 0 || r.count != n) FailOn(name_, "cannot be read", r);
                IoResult w = out.Write(block.data(), n);
                if (w.error != 0 || w.count != n) FailOn(out_name, "cannot be written", w);
                at += static_cast<std::int64_t>(n);
            }
        }
    }
}

// The cleared name makes a second call harmless: TakeOriginalText removes the file, and the
// destructor calls this again.
void OriginalLinesSpool::Remove() {
    if (file_.IsOpen()) file_.Close();  // nothing in it is kept
    if (!name_.empty()) DeleteFile(name_);
    name_.clear();
    runs_.clear();
    size_ = 0;
}

void BookSpool::Close() {
    if (!open_) return;
    Part& p = parts_[*open_];
    // Cleared before the steps that can throw, so a failed part does not still count as open.
    open_.reset();
    if (p.again) {
        // A book given again, perhaps verse by verse between others: synced once, at the end.
        if (int e = p.file.file().Close(); e != 0) {
            FailOn(p.file.temporary(), "cannot be closed", IoResult{0, e});
        }
        return;
    }
    // Synced now, as its book is left: each part is synced once, and is ready to be put in
    // place without opening it again.
    SealPart(p.file);
}

// Closes the open part first, so that the file is complete when read. A book without a part gives
// an empty string.
std::string BookSpool::ReadBack(int book) {
    Close();
    std::string bytes;
    for (Part& p : parts_) {
        if (p.book != book) continue;
        File f;
        if (int e = f.OpenRead(p.file.temporary()); e != 0) {
            FailOn(p.file.temporary(), "cannot be read", IoResult{0, e});
        }
        std::string block(kBlock, '\0');
        for (;;) {
            IoResult r = f.Read(block.data(), block.size());
            if (r.error != 0) FailOn(p.file.temporary(), "cannot be read", r);
            bytes.append(block.data(), r.count);
            // A short block marks the end. A file of exactly 65,536 bytes takes a second read,
            // which returns 0 bytes.
            if (r.count < block.size()) break;
        }
    }
    return bytes;
}

// Any doubt, such as a missing file or a failed read, counts as different; WriteBookFiles then
// moves the old master aside. Ask before TakePart, after which the part is no longer found.
bool BookSpool::SameAsOnDisk(int book, std::string_view name) {
    Close();
    Part* found = Find(book);
    File old, part;
    if (found == nullptr || old.OpenRead(JoinDir(dir_, name)) != 0 ||
        part.OpenRead(found->file.temporary()) != 0) {
        return false;
    }
    if (old.Size() != part.Size()) return false;
    std::string a(kBlock, '\0'), b(kBlock, '\0');
    for (;;) {
        IoResult ra = old.Read(a.data(), a.size());
        IoResult rb = part.Read(b.data(), b.size());
        if (ra.error != 0 || rb.error != 0 || ra.count != rb.count) return false;
        if (std::string_view(a.data(), ra.count) != std::string_view(b.data(), rb.count)) {
            return false;
        }
        if (ra.count < a.size()) return true;
    }
}

ReplaceFile BookSpool::TakePart(int book) {
    Close();
    Part* found = Find(book);
    if (found == nullptr) throw ImportError("no part was written for book " + std::to_string(book));
    if (found->again) {
        // Close left this part unsynced, so it is opened once more only to be sealed.
        Reopen(*found);
        SealPart(found->file);
    }
    ReplaceFile taken(std::move(found->file));  // sealed by Close, or just now
    found->book = 0;                            // handed over: the spool no longer removes it
    return taken;
}

// The index and the lines must be made from the same list: a book's place in it, not its canon
// number, ties its size to its lines.
ReplaceFile BookSpool::TakeOriginalText(const std::vector<int>& books) {
    Close();
    ReplaceFile part;
    CreatePart(part, JoinDir(dir_, booktext::kOriginalTextName));
    const std::string& part_name = part.temporary();
    const std::string head = booktext::OriginalTextIndex(lines_.Sizes(books));
    IoResult w = part.file().Write(head.data(), head.size());
    if (w.error != 0 || w.count != head.size()) FailOn(part_name, "cannot be written", w);
    lines_.CopyTo(books, part.file(), part_name);
    SealPart(part);
    // Only after the new file is sealed, as the lines exist nowhere else until then.
    lines_.Remove();
    return part;
}

}  // namespace zd::importer
