#include "importer/bible_text.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "books/book_names.h"
#include "importer/ascii_text.h"
#include "importer/strongs_tagger.h"

namespace zd::importer {
namespace {

using books::FindBook;
using books::IsPeripheralUsfmCode;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string LineLabel(std::string_view file, int line) {
    return std::string(file) + " line " + std::to_string(line) + ": ";
}

[[noreturn]] void Fail(std::string_view file, int line, const std::string& what) {
    throw ImportError(LineLabel(file, line) + what);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Decimal digits only; past 9 digits the value is simply "too big" and reported as such.
std::int64_t DigitsValue(std::string_view digits) {
    if (digits.size() > 9) return 999999999;
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// The lines of a text, counted for messages.
class Lines {
  public:
    explicit Lines(std::string_view content) : rest_(content) {
        // A UTF-8 byte order mark says nothing about the text.
        if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);
    }
    bool Next(std::string_view& line) {
        if (!TakeLine(rest_, line)) return false;
        ++number_;
        return true;
    }
    int number() const { return number_; }

  private:
    std::string_view rest_;
    int number_ = 0;
};

bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

// "chapter:verse" at `pos`, both plain digits; on success `pos` is behind the verse digits.
bool ReadReference(std::string_view line, std::size_t& pos, std::int64_t& chapter,
                   std::int64_t& verse) {
    std::size_t p = pos, start = p;
    while (p < line.size() && IsDigit(line[p])) ++p;
    if (p == start || p >= line.size() || line[p] != ':') return false;
    chapter = DigitsValue(line.substr(start, p - start));
    start = ++p;
    while (p < line.size() && IsDigit(line[p])) ++p;
    if (p == start) return false;
    verse = DigitsValue(line.substr(start, p - start));
    pos = p;
    return true;
}

struct LineVerse {
    std::string_view name, text;
    std::int64_t chapter = 0, verse = 0;
};

// `bible -f`: an optional digit and letters, glued to chapter:verse, then a blank and the text.
bool ParseBibleLine(std::string_view line, LineVerse& out) {
    std::size_t p = 0;
    if (p < line.size() && IsDigit(line[p])) ++p;
    std::size_t letters = p;
    while (p < line.size() && IsLetter(line[p])) ++p;
    if (p == letters) return false;
    out.name = line.substr(0, p);
    if (!ReadReference(line, p, out.chapter, out.verse)) return false;
    if (p < line.size() && !IsBlank(line[p])) return false;
    out.text = TrimBlanks(line.substr(p));
    return true;
}

// VPL: the book (which may hold blanks: "1 Samuel", "Song of Solomon"), a blank, chapter:verse,
// a blank and the text. The first blank followed by a reference ends the book's name.
bool ParseVplLine(std::string_view line, LineVerse& out) {
    for (std::size_t blank = line.find(' '); blank != std::string_view::npos;
         blank = line.find(' ', blank + 1)) {
        std::size_t p = blank + 1;
        if (blank == 0 || !ReadReference(line, p, out.chapter, out.verse)) continue;
        if (p < line.size() && !IsBlank(line[p])) continue;
        out.name = TrimBlanks(line.substr(0, blank));
        if (out.name.empty()) return false;
        out.text = TrimBlanks(line.substr(p));
        return true;
    }
    return false;
}

// `text` in double quotes (built by appending: GCC 12 warns wrongly on "literal" + string).
std::string Quoted(std::string_view text) {
    std::string q = "\"";
    q.append(text).push_back('"');
    return q;
}

std::string Reference(std::string_view name, std::int64_t chapter, std::int64_t verse) {
    return std::string(name) + " " + std::to_string(chapter) + ":" + std::to_string(verse);
}

// The checks every format shares, then the verse goes to the sink. Chapter and verse 0 go on:
// the sink leaves them out or joins a title to its verse 1.
void Emit(VerseSink& sink, std::string_view file, int line, std::string_view name, int book,
          std::int64_t chapter, std::int64_t verse, std::string_view text,
          std::int64_t last_verse = 0, bool title = false,
          std::span<const strongs::Mark> marks = {}) {
    std::string ref = Reference(name, chapter, verse);
    if (chapter > kMaxNumber) {
        Fail(file, line,
             ref + ": chapter " + std::to_string(chapter) +
                 " is above 253, the highest a reference can hold");
    }
    if (verse > kMaxNumber) {
        Fail(file, line,
             ref + ": verse " + std::to_string(verse) +
                 " is above 253, the highest a reference can hold");
    }
    if (last_verse > kMaxNumber) {
        Fail(file, line,
             ref + "-" + std::to_string(last_verse) + ": verse " + std::to_string(last_verse) +
                 " is above 253, the highest a reference can hold");
    }
    SourceVerse v;
    v.file = file;
    v.line = line;
    v.name = name;
    v.book = book;
    v.chapter = static_cast<int>(chapter);
    v.verse = static_cast<int>(verse);
    v.last_verse = static_cast<int>(last_verse);
    v.title = title;
    v.text = text;
    v.marks = marks;
    sink.Verse(v);
}

void ReadLineFormat(std::string_view file, std::string_view content, Format format,
                    VerseSink& sink) {
    Lines lines(content);
    std::string_view line;
    // Consecutive lines nearly always name the same book: look a name up once per run of them.
    std::string last_name;
    int last_book = 0;
    while (lines.Next(line)) {
        if (IsBlankLine(line)) continue;
        LineVerse v;
        bool ok = format == Format::kBible ? ParseBibleLine(line, v) : ParseVplLine(line, v);
        if (!ok) {
            Fail(file, lines.number(),
                 format == Format::kBible
                     ? "not a verse of the form \"Ge1:1 In the beginning ...\""
                     : "not a verse of the form \"Gen 1:1 In the beginning ...\"");
        }
        if (v.name != last_name) {
            last_name = std::string(v.name);
            last_book = FindBook(v.name);
        }
        if (last_book == 0) Fail(file, lines.number(), "unknown book name \"" + last_name + "\"");
        Emit(sink, file, lines.number(), v.name, last_book, v.chapter, v.verse, v.text);
    }
}

// USFM markers whose text is not verse text: headings, titles, introductions, remarks. Their text
// is dropped up to the end of the line (or an earlier \c or \v).
bool IsHeadingMarker(std::string_view m) {
    static const char* const kExact[] = {
        "h",   "r",   "d",   "sp",  "cl",  "cd",     "rem",     "ide", "sts", "usfm", "ib",
        "iot", "ie",  "iex", "lit", "cp",  "periph", "restore", "mr",  "sr",  "toc",  "toca",
        "ip",  "ipi", "im",  "imi", "ipq", "imq",    "ipr",     "ir",  "sd"};
    // Numbered forms: \mt1, \s2, \toc3, \io2, ...
    std::string_view stem = m;
    while (!stem.empty() && IsDigit(stem.back())) stem.remove_suffix(1);
    for (const char* e : kExact) {
        if (stem == e) return true;
    }
    static const char* const kNumbered[] = {"mt",   "mte", "ms", "s",   "is", "imt",
                                            "imte", "io",  "iq", "ili", "h"};
    for (const char* e : kNumbered) {
        if (stem == e) return true;
    }
    return false;
}

// USFM notes and other spans whose whole content is dropped, up to their closing marker:
// footnotes, cross references, figures, alternate and published verse numbers.
bool IsDroppedSpan(std::string_view m) {
    static const char* const kSpans[] = {"f",  "fe", "x",  "ef", "ex", "fig",
                                         "ca", "va", "vp", "rq", "cat"};
    for (const char* e : kSpans) {
        if (m == e) return true;
    }
    return false;
}

// Character markers sit inside words and text ("\nd LORD\nd*'s"): no blank goes in their place.
bool IsCharacterMarker(std::string_view m) {
    static const char* const kChars[] = {
        "add", "bk",  "dc",  "k",   "nd",   "ord", "pn", "png", "addpn", "qt",  "sig", "sls", "tl",
        "wj",  "em",  "bd",  "it",  "bdit", "no",  "sc", "sup", "w",     "wg",  "wh",  "wa",  "rb",
        "pro", "lik", "liv", "qac", "qs",   "jmp", "fv", "xt",  "ior",   "iqt", "rq"};
    for (const char* e : kChars) {
        if (m == e) return true;
    }
    return false;
}

class UsfmReader {
  public:
    UsfmReader(std::string_view file, VerseSink& sink) : file_(file), sink_(sink) {}

    void Read(std::string_view content) {
        Lines lines(content);
        std::string_view line;
        bool preamble = true;
        while (lines.Next(line)) {
            line_ = lines.number();
            // USFM files are often distributed with a licence or a note above the \id line.
            if (preamble && !TrimBlanks(line).starts_with("\\id")) continue;
            preamble = false;
            ReadLine(line);
            if (skip_file_) return;
        }
        if (!note_.empty()) {
            Fail(file_, note_line_, NoteNotClosed());
        }
        Flush();
        if (book_ == 0) Fail(file_, lines.number(), "no \\id line names the book");
    }

  private:
    void ReadLine(std::string_view s) {
        bool heading = false;
        std::size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '\\') {
                i = Marker(s, i, heading);
                if (skip_file_) return;
                continue;
            }
            ++i;
            if (!note_.empty() || heading) continue;
            if (c == '|' && in_verse_) {
                // Word attributes (\w grace|strong="H2580"\w*) run to the next marker.
                std::size_t from = i;
                while (i < s.size() && s[i] != '\\') ++i;
                numbers_.AddNumbers(StrongAttribute(s.substr(from, i - from)));
                continue;
            }
            if (c == '~') c = ' ';  // USFM's no-break space
            if (c == '/' && i < s.size() && s[i] == '/') {
                ++i;  // "//", an optional line break
                c = ' ';
            }
            if (in_verse_) {
                text_.push_back(c);
            } else if (in_title_) {
                title_.push_back(c);
            }
        }
        if (in_verse_) text_.push_back(' ');
        FlushTitle();
    }

    // A psalm title (\d) goes to the sink as verse 0 of its chapter, marked as the title.
    void FlushTitle() {
        if (!in_title_) return;
        in_title_ = false;
        std::string collapsed = CollapseBlanks(title_);
        title_.clear();
        if (!collapsed.empty()) {
            Emit(sink_, file_, title_line_, code_, book_, chapter_, 0, collapsed, 0, true);
        }
    }

    // Handles the marker at s[i] (a backslash); returns the position behind it.
    std::size_t Marker(std::string_view s, std::size_t i, bool& heading) {
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == '+') ++j;  // nested character marker
        std::size_t start = j;
        while (j < s.size() && !IsBlank(s[j]) && s[j] != '\\' && s[j] != '*') ++j;
        std::string name(s.substr(start, j - start));
        bool closing = j < s.size() && s[j] == '*';
        if (closing) {
            ++j;
        } else if (j < s.size() && IsBlank(s[j])) {
            ++j;  // the one blank behind an opening marker belongs to it
        }
        if (!note_.empty()) {
            if (closing && name == note_) {
                note_.clear();
            } else if (!closing && (name == "v" || name == "c" || name == "id")) {
                Fail(file_, note_line_, NoteNotClosed());
            }
            return j;
        }
        if (name == "w" && in_verse_) {
            int depth = s[i + 1] == '+' ? 1 : 0;
            if (closing) {
                numbers_.Close(depth, text_.size());
            } else {
                numbers_.Open(depth, {}, text_.size());
            }
        }
        if (closing) return j;
        if (name == "id") {
            Flush();
            std::string_view code = Token(s, j);
            if (IsPeripheralUsfmCode(code)) {
                skip_file_ = true;
                return s.size();
            }
            book_ = FindBook(code);
            if (book_ == 0) {
                Fail(file_, line_, "unknown book code \"" + std::string(code) + "\"");
            }
            code_ = std::string(code);
            chapter_ = 0;
            return s.size();
        }
        if (name == "c") {
            Flush();
            if (book_ == 0) Fail(file_, line_, "\\c before the \\id line that names the book");
            std::string_view number = Token(s, j);
            if (!AllDigits(number)) {
                Fail(file_, line_, Quoted(number) + " is not a chapter number");
            }
            chapter_ = DigitsValue(number);
            heading = false;
            return j;
        }
        if (name == "v") {
            Flush();
            if (book_ == 0) Fail(file_, line_, "\\v before the \\id line that names the book");
            if (chapter_ == 0) Fail(file_, line_, "\\v before the first \\c");
            FlushTitle();
            std::string_view number = Token(s, j);
            // A range (\v 1-2) holds the text of both: it stands once, under its first verse.
            std::size_t dash = number.find('-');
            std::string_view first = number.substr(0, dash);
            std::string_view last =
                dash == std::string_view::npos ? std::string_view() : number.substr(dash + 1);
            if (!AllDigits(first) || (dash != std::string_view::npos && !AllDigits(last))) {
                Fail(file_, line_,
                     code_ + " " + std::to_string(chapter_) + ":" + std::string(number) + ": \"" +
                         std::string(number) + "\" is not a verse number");
            }
            verse_ = DigitsValue(first);
            last_verse_ = last.empty() ? 0 : DigitsValue(last);
            verse_line_ = line_;
            in_verse_ = true;
            heading = false;
            if (j < s.size() && IsBlank(s[j])) ++j;
            return j;
        }
        if (name == "d" && book_ != 0 && chapter_ != 0 && !in_verse_) {
            FlushTitle();
            in_title_ = true;
            title_line_ = line_;
            return j;
        }
        if (IsHeadingMarker(name)) {
            heading = true;
            return j;
        }
        if (IsDroppedSpan(name)) {
            note_ = name;
            note_line_ = line_;
            return j;
        }
        // A paragraph or poetry marker (\p, \q1, \m, ...) separates the words around it; a
        // character marker does not. Either way its text stays.
        if (!heading && in_verse_ && !IsCharacterMarker(name)) text_.push_back(' ');
        return j;
    }

    std::string NoteNotClosed() const {
        std::string m = "the note \\";
        m.append(note_).append(" is not closed with \\").append(note_).append("*");
        return m;
    }

    static bool AllDigits(std::string_view t) {
        if (t.empty()) return false;
        for (char c : t) {
            if (!IsDigit(c)) return false;
        }
        return true;
    }

    // The next word of the line from j (blanks before it skipped); j moves behind it.
    static std::string_view Token(std::string_view s, std::size_t& j) {
        while (j < s.size() && IsBlank(s[j])) ++j;
        std::size_t start = j;
        while (j < s.size() && !IsBlank(s[j]) && s[j] != '\\') ++j;
        return s.substr(start, j - start);
    }

    void Flush() {
        FlushTitle();
        if (!in_verse_) return;
        in_verse_ = false;
        std::string collapsed = CollapseBlanks(text_);
        marks_.clear();
        if (!numbers_.empty()) marks_ = numbers_.Marks(text_);
        numbers_.Clear();
        text_.clear();
        Emit(sink_, file_, verse_line_, code_, book_, chapter_, verse_, collapsed, last_verse_,
             false, marks_);
    }

    // The value of strong="..." among a word's attributes, empty when it has none.
    static std::string_view StrongAttribute(std::string_view attributes) {
        std::size_t at = attributes.find("strong=\"");
        if (at == std::string_view::npos) return {};
        attributes.remove_prefix(at + 8);
        return attributes.substr(0, attributes.find('"'));
    }

    std::string_view file_;
    VerseSink& sink_;
    int line_ = 0;
    int book_ = 0;
    std::string code_;
    std::int64_t chapter_ = 0, verse_ = 0, last_verse_ = 0;
    int verse_line_ = 0;
    bool in_verse_ = false;
    std::string text_;
    StrongsTagger numbers_;  // the \w ...|strong="..."\w* of the verse
    std::vector<strongs::Mark> marks_;
    bool in_title_ = false;  // in a \d title, which runs to the line's end
    std::string title_;
    int title_line_ = 0;
    std::string note_;  // the note being dropped (its marker name), or empty
    int note_line_ = 0;
    bool skip_file_ = false;
};

}  // namespace

bool TakeLine(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    std::size_t end = rest.find_first_of("\r\n");
    line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
    } else {
        bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    return true;
}

Format FormatFromName(std::string_view name) {
    std::string n;
    for (char c : name) n.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    if (n == "bible") return Format::kBible;
    if (n == "vpl") return Format::kVpl;
    if (n == "usfm") return Format::kUsfm;
    if (n == "osis") return Format::kOsis;
    return Format::kAuto;
}

std::string_view FormatName(Format format) {
    switch (format) {
        case Format::kBible:
            return "verse per line (bible -f)";
        case Format::kVpl:
            return "VPL";
        case Format::kUsfm:
            return "USFM";
        case Format::kOsis:
            return "OSIS";
        case Format::kSword:
            return "SWORD module";
        default:
            return "unknown";
    }
}

Format DetectFormat(std::string_view file, std::string_view content) {
    Lines lines(content);
    std::string_view line;
    for (Lines look(content); look.Next(line);) {
        std::string_view t = TrimBlanks(line);
        if (t.starts_with("\\id ") || t == "\\id") return Format::kUsfm;
    }
    while (lines.Next(line)) {
        if (IsBlankLine(line)) continue;
        std::string_view t = TrimBlanks(line);
        if (t.front() == '\\') return Format::kUsfm;
        LineVerse v;
        if (ParseBibleLine(line, v)) return Format::kBible;
        if (ParseVplLine(line, v)) return Format::kVpl;
        Fail(file, lines.number(),
             "not a verse (\"Ge1:1 text\" or \"Gen 1:1 text\") nor USFM (\"\\id GEN\")");
    }
    throw ImportError(std::string(file) + ": the text is empty");
}

Format ReadBibleText(std::string_view file, std::string_view content, Format format,
                     VerseSink& sink) {
    if (format == Format::kAuto) format = DetectFormat(file, content);
    if (format == Format::kUsfm) {
        UsfmReader reader(file, sink);
        reader.Read(content);
    } else {
        ReadLineFormat(file, content, format, sink);
    }
    return format;
}

}  // namespace zd::importer
