// The book texts of an import written to disk as the verses are read, so that no Bible is held
// whole in memory: each book's bytes go to its temporary in the output folder ("GEN.TXT.part")
// a piece at a time, and the lines of the original text to one more ("ORIGINAL.TXT.lines.part").
// Nothing takes a file's own name here: WriteBookFiles puts the parts in place only once the
// whole import has been read and checked. A spool dropped before that removes its parts, and the
// folders it made for them, so that a refused import leaves the folder as it found it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"

namespace zd::importer {

// The inputs that are files, each with its identity (device and inode).
using InputIds = std::vector<std::pair<std::string, platform::FileId>>;
InputIds IdentifyInputs(const std::vector<std::string>& inputs);

// Refuses, before anything is written, an output that is one of the inputs: the same file,
// which the path layer also finds for a name that differs only in case; each of `names` in
// `dir` is looked at with and without ".part".
void RefuseOverwritingInputs(std::string_view dir, const std::vector<std::string>& names,
                             const InputIds& inputs);

// The folder `dir` followed by `name`.
std::string JoinDir(std::string_view dir, std::string_view name);

// The steps of writing a part, each failure thrown as ImportError naming the part and the step:
// "PATH cannot be WHAT: the disk is full" or ": DOS error N".
[[noreturn]] void FailOn(const std::string& path, const char* what, const platform::IoResult& r);
// Creates `target`.part to replace `target`; a name the import may not write is refused.
void CreatePart(platform::ReplaceFile& part, const std::string& target);
// Syncs and closes a part.
void SealPart(platform::ReplaceFile& part);

// The lines of the original text as they come, in runs of one book each, in one temporary
// ("ORIGINAL.TXT.lines.part"): the file itself begins with an index known only at the end.
class OriginalLinesSpool {
  public:
    OriginalLinesSpool() = default;
    OriginalLinesSpool(const OriginalLinesSpool&) = delete;
    OriginalLinesSpool& operator=(const OriginalLinesSpool&) = delete;
    ~OriginalLinesSpool() { Remove(); }

    static constexpr std::string_view kName = "ORIGINAL.TXT.lines.part";
    bool started() const { return !name_.empty(); }
    // Creates the temporary in `dir`.
    void Start(std::string_view dir);
    void Append(int book, std::string_view lines);
    // The bytes of each of `books`' lines.
    std::vector<std::int64_t> Sizes(const std::vector<int>& books) const;
    // Writes the lines of `books`, in that order, to `out` (named `out_name` in messages).
    void CopyTo(const std::vector<int>& books, platform::File& out, const std::string& out_name);
    // Closes and removes the temporary.
    void Remove();

  private:
    struct Run {
        int book = 0;
        std::int64_t at = 0, size = 0;
    };
    platform::File file_;
    std::string name_;
    std::int64_t size_ = 0;
    std::vector<Run> runs_;
};

class BookSpool {
  public:
    // Parts go into `dir` (a name for the path layer), made with its parents when first needed.
    // No part is written over one of `inputs`, nor one whose book file is one of them. `label`
    // names the folder in a message.
    BookSpool(std::string dir, const std::vector<std::string>& inputs,
              std::string label = "the output directory");
    BookSpool(const BookSpool&) = delete;
    BookSpool& operator=(const BookSpool&) = delete;
    ~BookSpool();

    const std::string& dir() const { return dir_; }
    const std::vector<std::string>& inputs() const { return inputs_; }
    // Makes the folder (and its parents) if it is missing; Append does it when first needed.
    void MakeFolder();
    // The parts are in place: the folders made for them stay.
    void Kept() { made_.clear(); }

    // Writes `bytes` at the end of book `book`'s part, whose file is `name` ("GEN.TXT"), and
    // `original` (its lines of the original text) at the end of the original text's. Only the
    // part written last stays open. Throws ImportError naming the part when a step fails.
    void Append(int book, std::string_view name, std::string_view bytes, std::string_view original);
    // Syncs and closes the part left open by the last Append.
    void Close();

    // The whole of book `book`'s part, read back.
    std::string ReadBack(int book);
    // True when the part of `book` holds exactly the bytes of the file `name` in the folder.
    bool SameAsOnDisk(int book, std::string_view name);
    // Hands over book `book`'s part, synced and closed (a book given again after another is
    // opened again, and synced again when left), for the caller to put in place.
    platform::ReplaceFile TakePart(int book);
    // The original text file "ORIGINAL.TXT" made in its part from the lines appended, its books
    // in the order of `books`, synced and closed; the lines' own part is removed.
    platform::ReplaceFile TakeOriginalText(const std::vector<int>& books);

  private:
    struct Part {
        int book = 0;
        platform::ReplaceFile file;
        bool again = false;  // opened again after another book's
    };
    std::size_t Open(int book, std::string_view name);
    Part* Find(int book);  // the part of `book`, or null
    void Reopen(Part& part);

    std::string dir_, label_;
    std::vector<std::string> inputs_;
    InputIds input_ids_;
    std::vector<std::string> made_;  // folders made here, the outermost first
    bool folder_ready_ = false;
    std::vector<Part> parts_;
    std::optional<std::size_t> open_;  // the part written last, while it is open
    OriginalLinesSpool lines_;
};

}  // namespace zd::importer
