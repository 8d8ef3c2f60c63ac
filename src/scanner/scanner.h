// The book text scanner: one book text file to word records with their verse references.
//
// The text is read in blocks of 32,000 bytes, its verse markers and words as booktext/ states
// them. A bad byte where a word may start puts the book path and the current chapter:verse in
// "Garbage" and stops the program.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "booktext/words.h"
#include "platform/status.h"

namespace zd::scanner {

// Book, chapter, verse: one unsigned byte each, in this order, as stored in every file.
struct VerseRef {
    std::uint8_t book = 0, chapter = 0, verse = 0;
    bool operator==(const VerseRef&) const = default;
};

inline constexpr int kWordFieldSize = booktext::kMaxWordLength;
inline constexpr int kWordRecordSize = 19;
inline constexpr int kBlockSize = 32000;  // bytes per read of the book text

// One word occurrence as "TempCord.txt" and the run files hold it: 16 bytes of word (lower case,
// zero-filled; a 16-character word has no zero) and the 3 reference bytes.
struct WordRecord {
    std::array<std::uint8_t, kWordRecordSize> bytes{};
    std::string_view Word() const;  // WordField up to its first zero byte
    VerseRef Ref() const { return {bytes[16], bytes[17], bytes[18]}; }
};

// Inline: zdbuild asks it of every word it scans.
inline std::string_view WordRecord::Word() const {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    if constexpr (std::endian::native == std::endian::little && kWordFieldSize == 16) {
        // The first zero byte of each 8-byte half: the lowest byte whose top bit the subtraction
        // sets is the first zero (a borrow can only mark bytes above a zero).
        auto leading = [](const char* at) {
            std::uint64_t v;
            std::memcpy(&v, at, sizeof v);
            std::uint64_t zero = (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
            return zero == 0 ? std::size_t{8}
                             : static_cast<std::size_t>(std::countr_zero(zero) / 8);
        };
        std::size_t n = leading(begin);
        if (n == 8) n += leading(begin + 8);
        return std::string_view(begin, n);
    }
    const auto* end = std::find(begin, begin + kWordFieldSize, '\0');
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// What happens to the verse marker that SkipToVerseMarker stops on.
enum class AfterSkip {
    kPassMarker,   // the word's end steps over the marker byte; its reference is not read
    kParseMarker,  // the scan resumes on the marker, which is read as usual
};

// The running scan as a step may steer it.
class ScanControl {
  public:
    virtual void SkipToVerseMarker(AfterSkip after) = 0;
    // Ends the scan behind the step under way: nothing more is read or handed to the step.
    virtual void Halt() = 0;

  protected:
    ~ScanControl() = default;
};

// The verse state of a run: it lives across books, since a verse marker of one book still names
// the words of the next until that book's own first marker. A fresh one is the state at program
// start (all zero, no marker read).
struct VerseState {
    VerseRef ref;                 // the current verse reference
    std::string text;             // chapter text, ':' and verse text of the last marker ("3:16")
    bool marker_in_book = false;  // a marker of the book being (or last) scanned was read
};

// Row 2 of the scan's status window at a verse marker: seven blanks, then the verse's text
// ("3:16"), the cursor left behind it.
void ShowVerse(std::string_view text);

class WordStep;
// Scans the book text at `path` (a DOS name) with book number `book`, handing every word to
// `step`, to the physical end of the text. A stop when the text cannot be opened (path +
// " - file not found") or is no regular file, or holds a bad byte where a word may start (the
// line is in "Garbage"; the stop has no line of its own); a run-time error naming the path when
// a read fails (before the step's EndBook) or "Garbage" cannot be written; the step's own
// failure (WordStep::Fail) when it fails, which ends the scan there.
// `verse` is the run's verse state, read and updated by the scan.
[[nodiscard]] platform::Status ScanBook(int book, std::string_view path, WordStep& step,
                                        VerseState& verse);

// The step that receives every finished word: zdbuild's FileWord, zdtally's CountWord.
class WordStep {
  public:
    virtual ~WordStep() = default;
    // Called before the book text is opened (zdbuild creates "BadWord" and "TempCord.txt").
    virtual void BeginBook() {}
    // One finished word; `record` lives only for the call. It may call SkipToVerseMarker().
    virtual void Word(const WordRecord& record) = 0;
    // Called before the scan shows or writes anything of its own (the verse on the screen, by
    // default, and the "Garbage" line and its stop). A step that holds back output writes it
    // now, so that a failing write is noticed with the same screen and files as if every word
    // had been written at once.
    virtual void Flush() {}
    // At every verse marker, once its reference is read, with its text: Flush(), then
    // ShowVerse(text). A step may hold both back while nothing can see them, provided that
    // whatever it writes or shows later stands as if each verse had been flushed and shown here.
    virtual void NextVerse(std::string_view text) {
        Flush();
        ShowVerse(text);
    }
    // After the main loop, before the book text is closed (zdbuild closes its files).
    virtual void EndBook() {}
    // In place of EndBook when a read of the book text failed, before that is reported: a step
    // that holds back output writes and shows what Flush and NextVerse would have by now (not
    // what came after the last of them).
    virtual void EndOnReadError() {}
    // A step that acts on one stored word only (zdtally) names it here: the scan may then pass
    // over a verse whose text cannot hold it, after reading the verse's marker as usual, without
    // handing its words over. Empty (the default): every word is handed over.
    virtual std::string_view OnlyWord() const { return {}; }

    // What ended the step (Fail), or Ok.
    const platform::Status& failure() const { return failure_; }

  protected:
    // Inside Word only: moves the scan on until the byte at the scan position is a verse marker
    // (31) or the text has ended, looking at none of the bytes passed (no word, no bad-byte
    // test). With kPassMarker the word then ends by stepping over the marker byte, exactly as
    // after any word; with kParseMarker the marker is read next. Does nothing outside a scan.
    void SkipToVerseMarker(AfterSkip after = AfterSkip::kPassMarker) {
        if (scan_ != nullptr) scan_->SkipToVerseMarker(after);
    }

    // Inside Word only: the verse state of the running scan (words before the book's first
    // marker carry the reference of the book scanned before).
    const VerseState& CurrentVerse() const { return *verse_; }

    // The step cannot go on: the scan ends behind the call under way (no more words, nothing
    // more read or shown, no EndBook) and ScanBook hands `status` back, for the program to end
    // on. The step has shown and written what the stop needs before it; the first failure
    // stays.
    void Fail(platform::Status status) {
        if (failure_.ok()) failure_ = std::move(status);
        if (scan_ != nullptr) scan_->Halt();
    }
    bool failed() const { return !failure_.ok(); }

  private:
    friend platform::Status ScanBook(int book, std::string_view path, WordStep& step,
                                     VerseState& verse);
    ScanControl* scan_ = nullptr;        // the scan this step is handed to, while it runs
    const VerseState* verse_ = nullptr;  // that scan's verse state
    platform::Status failure_;
};

}  // namespace zd::scanner
