// zdbuild's word step: every word the scanner finishes is dropped (excluded), logged in
// "BadWord" (no leading letter) or appended to "TempCord.txt" as its 19-byte record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "scanner/scanner.h"
#include "settings/exclude.h"

namespace zd {

inline constexpr std::string_view kTempCordName = "TempCord.txt";
inline constexpr std::string_view kBadWordName = "BadWord";

class FileWord : public WordStep {
  public:
    // Records go out in writes of this many (32,756 bytes, within the 32,760 of one DOS block).
    static constexpr std::size_t kRecordsPerWrite = 1724;

    // `book_path` names the book text in the step's own messages; the words of `excluded` are
    // not recorded.
    FileWord(std::string_view book_path, const ExcludeList& excluded);

    // Creates "BadWord" and "TempCord.txt" anew; a failure is the run-time error report.
    void BeginBook() override;
    // Excluded words: nothing. An empty word or one that starts below 'a': its text and a line
    // end in "BadWord". Any other: its record for "TempCord.txt". Stops the program, with a line
    // naming the book text, when the word has no verse marker of its own book before it or its
    // chapter or verse byte is 0, 254 or 255, which the concordance cannot hold.
    void Word(const WordRecord& record) override;
    // Writes the records held back. A failed or short write: "Write error N on TempCord.txt"
    // (N = 0 for a full disk) and a stop. Records are held back only between two visible
    // actions (a verse shown, a "BadWord" line, a stop), so a failing write stops the program
    // with the same screen, "BadWord" and "TempCord.txt" bytes as one write per record would.
    void Flush() override;
    // Flushes and closes both files; a failing close is the run-time error report.
    void EndBook() override;

  private:
    [[noreturn]] void RefuseReference(std::string_view verse_text, std::string_view why);

    std::string book_path_;
    const ExcludeList& excluded_;
    File temp_cord_, bad_word_;
    std::vector<unsigned char> held_;  // records not yet written, whole records only
    std::int64_t records_ = 0;         // records of this book so far
};

}  // namespace zd
