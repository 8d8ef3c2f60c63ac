// OSIS XML, the interchange format of Bible texts (mod2osis writes it for any SWORD module), read
// as a stream with expat: a file of any size in blocks of 64 KB, in bounded memory.
//
// Verses are milestones (<verse sID="Gen.1.1" osisID="Gen.1.1"/> ... <verse eID="Gen.1.1"/>) or
// containers (<verse osisID="Gen.1.1">...</verse>); a verse of several IDs ("Gen.1.1 Gen.1.2")
// is a range, stored under its first. Kept: the text of <w> (Strong's numbers and morphology are
// attributes, never text), <transChange>, <divineName>, <q>, <foreign>, <hi> and the like.
// Dropped with all they hold: <note>, <title> (a psalm title goes to the sink as verse 0 of its
// chapter, marked as the title), <header>, <figure>, <index>; text outside every verse (book and
// chapter titles, introductions, colophons). Paragraph, line and line-group boundaries are blanks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "importer/bible_text.h"

namespace zd::importer {

// True when the text starts (after a byte order mark and blanks) like an XML document.
bool LooksLikeXml(std::string_view head);

// Reads the OSIS file `file` (a name for the path layer) block by block and hands every verse
// to `sink`. Throws ImportError naming the file and line on XML that is not well formed, an
// unknown book, a chapter or verse above 253, a verse longer than kMaxVerseBytes, elements
// nested deeper than kMaxXmlDepth or one XML token (a tag with its attributes, a comment) longer
// than kMaxXmlToken: whatever the XML, the reader's memory stays within a few megabytes.
void ReadOsisFile(std::string_view file, VerseSink& sink);

inline constexpr std::size_t kMaxVerseBytes = 1024 * 1024;
// An OSIS Bible nests a dozen elements deep and its longest tag is a few hundred bytes.
inline constexpr int kMaxXmlDepth = 1000;
inline constexpr std::size_t kMaxXmlToken = 1024 * 1024;

// The plain text of one verse's OSIS markup, as a SWORD module stores it: the same rules as the
// file reader, the whole fragment being the verse. False when the markup is not well formed.
// A psalm title in the fragment goes to `title`.
class OsisFragment {
  public:
    OsisFragment();
    ~OsisFragment();
    OsisFragment(const OsisFragment&) = delete;
    OsisFragment& operator=(const OsisFragment&) = delete;
    bool Read(std::string_view markup, std::string& text, std::string& title);
    // The Strong's numbers of the text and of the title of the last fragment read.
    const std::vector<strongs::Mark>& marks() const;
    const std::vector<strongs::Mark>& title_marks() const;

    struct State;  // the reading shared with ReadOsisFile
    struct FastReader;

  private:
    std::unique_ptr<State> state_;
    std::unique_ptr<FastReader> fast_;
};

}  // namespace zd::importer
