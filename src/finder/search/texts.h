// The searcher over the verse texts: the texts of the verses found, and the verses of --show's
// references, read from the folder's book files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "finder/folder.h"
#include "finder/query/books.h"
#include "finder/search/context.h"
#include "finder/verse.h"

namespace zd::finder {

// A problem met on the way, said at once (one line, for standard error) so that it stands
// beside the output it concerns.
using Complaint = std::function<void(const std::string&)>;

// The last chapter of book k's text in the folder (0 when it cannot be read), for --in.
int BookTextLastChapter(int book);

// Where a printer gets the texts of the verses it prints.
class VerseTexts {
  public:
    using Emit = std::function<void(const Verse&, const std::string* text)>;
    virtual ~VerseTexts() = default;
    // Hands each of `verses`, in order, to `emit` with its text, or nullptr where there is
    // none; false when a text was missing (said through the complaint).
    virtual bool ForEach(const std::vector<Verse>& verses, const Emit& emit) = 0;

    // The same with context verses, as grep's -B and -A: each verse found and up to `before`
    // verses in front of it and `after` behind it in its book's text, each verse once, a
    // kSeparator line (its verse unset, no text) between groups that do not touch. `printed`
    // says whether lines went out before (they are then parted from the first group) and is set
    // when some go out. Texts that hold no context hand over the verses alone.
    using ContextEmit = std::function<void(const Verse&, const std::string* text, LineKind)>;
    virtual bool ForEachInContext(const std::vector<Verse>& verses, std::size_t before,
                                  std::size_t after, bool& printed, const ContextEmit& emit);
};

// The texts read from the folder's book files, book by book as the verses come.
class BookTexts final : public VerseTexts {
  public:
    BookTexts(const ShownNames& shown, Complaint complain)
        : shown_(shown), complain_(std::move(complain)) {}
    bool ForEach(const std::vector<Verse>& verses, const Emit& emit) override;
    bool ForEachInContext(const std::vector<Verse>& verses, std::size_t before, std::size_t after,
                          bool& printed, const ContextEmit& emit) override;

  private:
    const ShownNames& shown_;
    Complaint complain_;
};

// Texts already read: the i-th verse handed over has the i-th text.
class HeldTexts final : public VerseTexts {
  public:
    explicit HeldTexts(const std::vector<std::string>& texts) : texts_(texts) {}
    bool ForEach(const std::vector<Verse>& verses, const Emit& emit) override;

  private:
    const std::vector<std::string>& texts_;
};

// The verses of --show's references in the order asked, each with its text.
struct ReferencedVerses {
    std::vector<Verse> verses;
    std::vector<std::string> texts;
    bool complete = true;  // false when a book text could not be read
    bool missing = false;  // a reference named no verse of its book text
};
ReferencedVerses ReadReferences(const std::vector<Reference>& references, const ShownNames& shown,
                                const Complaint& complain);

}  // namespace zd::finder
