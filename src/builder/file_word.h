// zdbuild's word step: every word the scanner finishes is dropped (excluded), logged in
// "BadWord" (no leading letter) or appended to "TempCord.txt" as its 19-byte record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "scanner/scanner.h"
#include "scanner/work_files.h"
#include "settings/exclude.h"

namespace zd::builder {

class FileWord : public scanner::WordStep {
  public:
    // Records go out in writes of this many (32,756 bytes, within the 32,760 of one DOS block).
    static constexpr std::size_t kRecordsPerWrite = 1724;
    // Unless the tests ask for one write per flush, those of many flushes go out together once this
    // many bytes are held (on a live screen too, which then shows the verse reached at each).
    static constexpr std::size_t kHeldBytes = 64 * 1024;

    // `book_path` names the book text in the step's own messages; the words of `excluded` are
    // not recorded.
    FileWord(std::string_view book_path, const settings::ExcludeList& excluded);

    // Every failure below ends the scan with the Status to end on (WordStep::Fail): the program
    // decides how to stop, with the screen and files as the step left them.
    //
    // Creates "BadWord" and "TempCord.txt" anew; a failure is the run-time error report.
    void BeginBook() override;
    // Excluded words: nothing. An empty word or one that starts below 'a': its text and a line
    // end in "BadWord". Any other: its record for "TempCord.txt". A stop, after a line
    // naming the book text, when the word has no verse marker of its own book before it or its
    // chapter or verse byte is 0, 254 or 255, which the concordance cannot hold.
    void Word(const scanner::WordRecord& record) override;
    // Writes the records held back and shows the verse kept back. A failed or short write:
    // "Write error N on TempCord.txt" (N = 0 for a full disk) and a stop, with the file and the
    // screen as that write of one flush left them.
    void Flush() override;
    // Ends the write of the verse before (see HeldWrite below) and shows this one on row 2 of the
    // scan's status window (a window of at least two rows, which only the scan writes to).
    void NextVerse(std::string_view text) override;
    // Flushes and closes both files; a failing close is the run-time error report.
    void EndBook() override;
    // Writes what was due before the last flush, as it would have been written by now.
    void EndOnReadError() override;

  private:
    // A verse text not yet on the screen; size 0: none. Only a plain one of at most 7 characters
    // is kept, whose cells and cursor the next verse's seven blanks and text replace.
    struct Row {
        std::array<char, 7> text{};
        std::uint8_t size = 0;
    };
    // One write of the records since the flush before: where it ends in held_, and the verse
    // not yet shown at the time, which the screen shows when this write is the one that fails.
    struct HeldWrite {
        std::size_t end;
        Row row;
    };

    [[gnu::noinline]] void WordTested(const scanner::WordRecord& record, std::string_view word);
    void EndWrite();
    void WriteHeld();
    void ShowRow();
    void WriteFailed(int error, const Row& row);
    void RefuseReference(std::string_view verse_text, std::string_view why);

    std::string book_path_;
    const settings::ExcludeList& excluded_;
    platform::File temp_cord_, bad_word_;
    const bool together_;  // writes go out together (kHeldBytes)
    const bool watched_;   // the screen is drawn as it changes
    // Records not yet written, whole records only, in held_[0, held_end_): a buffer made once at
    // the size the writes can reach, so that a record is only copied into it.
    std::unique_ptr<unsigned char[]> held_;
    std::size_t held_capacity_ = 0;
    std::size_t held_end_ = 0;
    std::vector<HeldWrite> writes_;  // the writes held_ holds up to open_from_, in order
    std::size_t open_from_ = 0;      // where the records of the write not yet ended begin
    Row row_;                        // the verse row 2 should show and does not yet
    std::int64_t records_ = 0;       // records of this book so far
};

}  // namespace zd::builder
