// The book text scanner: one book text file to word records with their verse references.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zd {

// Book, chapter, verse: one unsigned byte each, in this order, as stored in every file.
struct VerseRef {
    std::uint8_t book = 0, chapter = 0, verse = 0;
};

inline constexpr int kWordFieldSize = 16;
inline constexpr int kWordRecordSize = 19;

// One word occurrence as "TempCord.txt" and the run files hold it: 16 bytes of word (lower case,
// zero-filled; a 16-character word has no zero) and the 3 reference bytes.
struct WordRecord {
    std::array<std::uint8_t, kWordRecordSize> bytes{};
    std::string_view Word() const;  // WordField up to its first zero byte
    VerseRef Ref() const { return {bytes[16], bytes[17], bytes[18]}; }
};

// The step that receives every finished word: zdbuild's FileWord, zdtally's CountWord.
class WordStep {
public:
    virtual ~WordStep() = default;
    // Called before the book text is opened (zdbuild creates "BadWord" and "TempCord.txt").
    virtual void BeginBook() {}
    // One finished word; `record` lives only for the call.
    virtual void Word(const WordRecord& record) = 0;
    // After the main loop, before the book text is closed (zdbuild closes its files).
    virtual void EndBook() {}
};

// The current verse reference; it lives for the whole run, across books.
VerseRef CurrentVerseRef();

// Scans the book text at `path` (a DOS name) with book number `book`, handing every word to
// `step`. Stops the program when the text is missing (path + " - file not found") or holds a bad
// byte where a word may start (a line in "Garbage").
void ScanBook(int book, std::string_view path, WordStep& step);

}  // namespace zd
