// Reading Bible texts: the verse-per-line form of Debian's `bible -f` ("Ge1:1 In the ..."), the
// VPL form ("Gen 1:1 In the ...") and USFM ("\id GEN", "\c 1", "\v 1 In the ...").
//
// Every reader hands each verse to a VerseSink with its book (1 to 66), chapter, verse and raw
// text; on input it cannot read it throws ImportError with a message naming the file and line.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "concordance/layout.h"
#include "strongs/marks.h"

namespace zd::importer {

// Bad input: the message names the file and the line ("kjv.txt line 7: ...").
class ImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Format { kAuto, kBible, kVpl, kUsfm, kOsis, kSword };

// "bible", "vpl", "usfm" (any case) to the format; kAuto for anything else.
Format FormatFromName(std::string_view name);
std::string_view FormatName(Format format);

struct SourceVerse {
    std::string_view file;  // the input's name, for messages
    int line = 0;           // the line on which the verse begins
    std::string_view name;  // the book as the input names it
    int book = 0;           // 1 to 66, or a book beyond them (canon.h)
    int chapter = 0;        // 0 (an introduction) to 253
    int verse = 0;          // 0 (a title or an introduction) to 253
    int last_verse = 0;     // a verse range (\v 1-2) stands under its first verse: its last
    bool title = false;     // a heading the text marks as the chapter's title (a psalm title)
    std::string_view
        text;  // the verse text as the input holds it (UTF-8), without its ends' blanks
    // The Strong's numbers of its words, where the input tags them (strongs_files.h).
    std::span<const strongs::Mark> marks;
};

class VerseSink {
  public:
    virtual ~VerseSink() = default;
    virtual void Verse(const SourceVerse& verse) = 0;
};

// The highest chapter and verse number a reference can carry.
inline constexpr int kMaxNumber = concordance::kLastReferenceNumber;

// Takes the next line off `rest` into `line`, without its end: a line ends at LF, CR LF or a
// lone CR (texts saved on old Macs end lines so). False when `rest` is empty.
bool TakeLine(std::string_view& rest, std::string_view& line);

// The format of a text: USFM when a line starts with "\id " (after any preamble, such as a
// licence, that USFM files are distributed with); else from its first line that is not blank:
// a backslash begins USFM, a book glued to chapter:verse the `bible -f` form, a book and a
// blank before chapter:verse VPL.
// Throws ImportError naming that line when it is none of them, or when the text has no line.
Format DetectFormat(std::string_view file, std::string_view content);

// Reads the whole text in `format` (kAuto detects it) and hands every verse to `sink`, in the
// order of the text, verses numbered 0 (titles, introductions) and USFM's psalm titles (\d) among
// them, which the sink may leave out. Returns the format read. A chapter or verse above 253, an
// unknown book, or a line that is not a verse throws ImportError.
Format ReadBibleText(std::string_view file, std::string_view content, Format format,
                     VerseSink& sink);

}  // namespace zd::importer
