#include "importer/osis_text.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "books/book_names.h"
#include "importer/ascii_text.h"
#include "importer/input_file.h"
#include "importer/strongs_tagger.h"

namespace zd::importer {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 128;
}

// The element's name without a namespace prefix ("osis:verse" is "verse").
std::string_view LocalName(const char* name) {
    std::string_view n = name;
    std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Expat's list alternates names and values and ends with a null pointer, hence the step of 2. The
// result is null when no name matches.
const char* Attribute(const char** attrs, const char* key) {
    for (int i = 0; attrs[i] != nullptr; i += 2) {
        if (LocalName(attrs[i]) == key) return attrs[i + 1];
    }
    return nullptr;
}

// Elements whose whole content is no verse text.
bool IsDropped(std::string_view n) {
    return n == "note" || n == "header" || n == "figure" || n == "index" || n == "rdg";
}

// Elements whose edges separate the words around them.
bool IsBlock(std::string_view n) {
    // Inline elements such as w or hi are not listed, so their edges add no blank and a word split
    // by one stays a single word.
    return n == "p" || n == "l" || n == "lg" || n == "lb" || n == "list" || n == "item" ||
           n == "div" || n == "chapter" || n == "milestone" || n == "table" || n == "row" ||
           n == "cell" || n == "closer" || n == "salute" || n == "signed" || n == "speech";
}

struct VerseId {
    std::string book;
    std::int64_t chapter = 0, verse = 0;
};

// "Gen.1.1" (a grain "!a" passed over); false when the ID is not book.chapter.verse.
bool ParseId(std::string_view id, VerseId& out) {
    id = id.substr(0, id.find('!'));
    std::size_t a = id.find('.');
    if (a == std::string_view::npos) return false;
    std::size_t b = id.find('.', a + 1);
    if (b == std::string_view::npos) return false;
    auto number = [](std::string_view d, std::int64_t& v) {
        // At most 9 digits, so the value fits std::int64_t and the later cast to int. A further
        // part, as in "Gen.1.1.2", leaves "1.2" for the verse, and its dot is refused below.
        if (d.empty() || d.size() > 9) return false;
        v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    out.book = std::string(id.substr(0, a));
    return number(id.substr(a + 1, b - a - 1), out.chapter) && number(id.substr(b + 1), out.verse);
}

}  // namespace

// The reading shared by files and fragments: expat's events to verse text.
struct OsisFragment::State {
    // Set for a file; a fragment has no sink and is one verse as a whole.
    VerseSink* sink = nullptr;
    std::string_view file;
    XML_Parser parser = nullptr;

    int depth = 0;
    int drop_depth = 0;   // inside a dropped element: its nesting
    int title_depth = 0;  // inside a psalm title: the title's depth, else 0
    bool gap = false;     // a dropped note stood here: the next word may need a blank
    bool in_verse = false;
    int container_depth = 0;  // a container verse: its depth, else 0 (a milestone verse)
    VerseId id;
    std::int64_t last_verse = 0;
    int verse_line = 0;
    std::string text, title;
    StrongsTagger text_numbers, title_numbers;  // the <w lemma="strong:..."> of each
    std::vector<strongs::Mark> marks, title_marks;
    std::string error;  // the first fault, which stops the parse
    // What the sink threw, held until expat has returned: an exception through its C frames
    // would leave the parser's memory behind.
    std::exception_ptr thrown;
    std::string buffer;  // a fragment with its element around it
    // Where expat last handed an event: the bytes fed past it are one token still being read.
    std::int64_t last_event = 0;

    void Seen() {
        if (parser != nullptr) last_event = XML_GetCurrentByteIndex(parser);
    }

    // Keeps the first fault, since expat may still deliver an event after the stop. XML_FALSE
    // makes the stop final: the running XML_Parse returns an error, and ReadOsisFile prefers this
    // message to expat's own.
    void Fail(const std::string& what) {
        if (error.empty()) {
            error = std::string(file) + " line " +
                    std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + what;
        }
        XML_StopParser(parser, XML_FALSE);
    }

    void Append(std::string& to, const char* s, int len) {
        if (len <= 0) return;
        // A note between two letters becomes a blank: "Lord", a note, "God" gives "Lord God",
        // while "Lord", a note, "," gives "Lord,". The first text after the note settles it, so
        // gap is cleared either way.
        if (gap && !to.empty() && IsLetter(to.back()) && IsLetter(s[0])) to.push_back(' ');
        gap = false;
        to.append(s, static_cast<std::size_t>(len));
        // Expat may deliver one text in many pieces, so the limit is tested on the sum. It bounds
        // a title as well, and a verse whose end never comes.
        if (to.size() > kMaxVerseBytes) Fail("a verse longer than 1 MB: is this a Bible text?");
    }

    void Blank() {
        if (in_verse && !text.empty() && text.back() != ' ') text.push_back(' ');
    }

    void BeginVerse(std::string_view ids, bool container) {
        if (in_verse) EndVerse();
        std::string_view first = ids.substr(0, ids.find_first_of(" -"));
        std::string_view last = ids.substr(ids.find_last_of(" -") + 1);
        if (!ParseId(first, id)) {
            std::string what = "\"";  // appended: GCC 12 warns wrongly on "literal" + string
            what.append(ids).append("\" is not a verse reference (Gen.1.1)");
            Fail(what);
            return;
        }
        VerseId end;
        last_verse =
            ParseId(last, end) && end.chapter == id.chapter && end.verse > id.verse ? end.verse : 0;
        in_verse = true;
        container_depth = container ? depth : 0;
        verse_line = static_cast<int>(XML_GetCurrentLineNumber(parser));
        text.clear();
        text_numbers.Clear();
        gap = false;
        if (!title.empty()) {
            // A psalm title stands before its verse 1: it is that chapter's title.
            std::string t = CollapseBlanks(title);
            title_numbers.Take(title, title_marks);
            title.clear();
            Emit(0, t, true, title_marks);
        }
    }

    void EndVerse() {
        if (!in_verse) return;
        in_verse = false;
        container_depth = 0;
        text_numbers.Take(text, marks);
        Emit(id.verse, CollapseBlanks(text), false, marks);
        text.clear();
    }

    void Emit(std::int64_t verse, const std::string& t, bool is_title,
              const std::vector<strongs::Mark>& verse_marks) {
        if (sink == nullptr || !error.empty() || thrown) return;
        int book = books::FindBook(id.book);
        if (book == 0) return Fail("unknown book \"" + id.book + "\"");
        std::string ref = id.book + " " + std::to_string(id.chapter) + ":" + std::to_string(verse);
        if (id.chapter > kMaxNumber || verse > kMaxNumber) {
            return Fail(ref + ": above 253, the highest chapter or verse a reference can hold");
        }
        if (!is_title && last_verse > kMaxNumber) {
            return Fail(ref + "-" + std::to_string(last_verse) +
                        ": above 253, the highest chapter or verse a reference can hold");
        }
        SourceVerse v;
        v.file = file;
        v.line = verse_line;
        v.name = id.book;
        v.book = book;
        v.chapter = static_cast<int>(id.chapter);
        v.verse = static_cast<int>(verse);
        v.last_verse =
            is_title ? 0 : static_cast<int>(std::min<std::int64_t>(last_verse, kMaxNumber));
        v.title = is_title;
        v.text = t;
        v.marks = verse_marks;
        try {
            sink->Verse(v);
        } catch (...) {
            thrown = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }

    void Start(const char* name, const char** attrs) {
        // expat keeps every open element: without a bound, nesting alone would take any memory.
        if (++depth > kMaxXmlDepth) {
            return Fail("elements nested more than " + std::to_string(kMaxXmlDepth) +
                        " deep: is this a Bible text?");
        }
        if (drop_depth > 0) {
            ++drop_depth;
            return;
        }
        std::string_view n = LocalName(name);
        if (n == "verse") {
            if (sink == nullptr) return;
            const char* eid = Attribute(attrs, "eID");
            const char* sid = Attribute(attrs, "sID");
            const char* osis_id = Attribute(attrs, "osisID");
            if (eid != nullptr) {
                EndVerse();
            } else if (osis_id != nullptr || sid != nullptr) {
                BeginVerse(osis_id != nullptr ? osis_id : sid, sid == nullptr);
            }
            return;
        }
        if (IsDropped(n)) {
            drop_depth = 1;
            if (n == "note") gap = true;
            return;
        }
        if (n == "title") {
            const char* type = Attribute(attrs, "type");
            if (title_depth == 0 && type != nullptr && std::strcmp(type, "psalm") == 0) {
                title_depth = depth;
                if (!title.empty()) title.push_back(' ');
            } else {
                drop_depth = 1;
            }
            return;
        }
        if (n == "w") {
            const char* lemma = Attribute(attrs, "lemma");
            std::string_view numbers = lemma == nullptr ? std::string_view() : lemma;
            if (title_depth > 0) title_numbers.Open(depth, numbers, title.size());
            if (title_depth == 0 && in_verse) text_numbers.Open(depth, numbers, text.size());
            return;
        }
        if (IsBlock(n)) Blank();
    }

    void End(const char* name) {
        if (drop_depth > 0) {
            --drop_depth;
            --depth;
            return;
        }
        std::string_view n = LocalName(name);
        if (title_depth == depth && n == "title") {
            title_depth = 0;
        } else if (n == "w") {
            text_numbers.Close(depth, text.size());
            title_numbers.Close(depth, title.size());
        } else if (n == "verse") {
            if (container_depth == depth) EndVerse();
        } else if (IsBlock(n)) {
            Blank();
        }
        --depth;
    }

    void Characters(const char* s, int len) {
        // The order matters: dropped text goes first, and a title inside a verse is added to
        // title, not to the verse. Text outside both is lost, such as that between two verses.
        if (drop_depth > 0) return;
        if (title_depth > 0) {
            Append(title, s, len);
        } else if (in_verse) {
            Append(text, s, len);
        }
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
        static_cast<State*>(self)->Seen();
        static_cast<State*>(self)->Start(name, attrs);
    }
    static void OnEnd(void* self, const XML_Char* name) {
        static_cast<State*>(self)->Seen();
        static_cast<State*>(self)->End(name);
    }
    static void OnText(void* self, const XML_Char* s, int len) {
        static_cast<State*>(self)->Seen();
        static_cast<State*>(self)->Characters(s, len);
    }
    // Comments, processing instructions, declarations: only where the reading stands.
    static void OnOther(void* self, const XML_Char*, int) { static_cast<State*>(self)->Seen(); }

    void Attach() {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser, OnText);
        XML_SetDefaultHandlerExpand(parser, OnOther);
#if ZD_HAVE_REPARSE_DEFERRAL
        // A long token is then read on once per block instead of again from its start.
        XML_SetReparseDeferralEnabled(parser, XML_TRUE);
#endif
    }

    std::string ParseError() const {
        return std::string(file) + " line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
               ": not well-formed XML (" + XML_ErrorString(XML_GetErrorCode(parser)) + ")";
    }
};

bool LooksLikeXml(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    while (!head.empty() && IsBlank(head.front())) head.remove_prefix(1);
    return head.starts_with("<?xml") || head.starts_with("<osis");
}

void ReadOsisFile(std::string_view file, VerseSink& sink) {
    InputFile in(file);  // a .xml.gz or .xml.xz unpacked as it is read
    OsisFragment::State state;
    state.sink = &sink;
    state.file = file;
    state.parser = XML_ParserCreate(nullptr);
    if (state.parser == nullptr) throw ImportError("no memory for the XML parser");
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } free_parser{state.parser};
    state.Attach();
    std::vector<char> block(64 * 1024);
    std::int64_t fed = 0;
    for (;;) {
        const std::size_t count = in.Read(block.data(), block.size());
        bool last = count < block.size();
        const bool failed = XML_Parse(state.parser, block.data(), static_cast<int>(count), last) ==
                            XML_STATUS_ERROR;
        if (state.thrown) std::rethrow_exception(state.thrown);
        if (failed) {
            throw ImportError(state.error.empty() ? state.ParseError() : state.error);
        }
        // expat holds a token it has not finished whole, and reads it again with each block.
        fed += static_cast<std::int64_t>(count);
        if (fed - state.last_event > static_cast<std::int64_t>(kMaxXmlToken)) {
            throw ImportError(std::string(file) + " behind byte " +
                              std::to_string(state.last_event) +
                              ": one XML token (a tag with its attributes, a comment) longer " +
                              "than 1 MB: is this a Bible text?");
        }
        if (last) break;
    }
    state.EndVerse();
    if (state.thrown) std::rethrow_exception(state.thrown);
    if (!state.error.empty()) throw ImportError(state.error);
}

// One parser reads every fragment, each as an element <v> of one open document: a parser per
// fragment would cost more than the parsing. A fragment that is not well formed breaks the
// document at its own </v> at the latest; the parser is then made anew.
namespace {

// Leaves the root element open, so that depth is 1 between fragments. The counters are set to 0
// first, because parsing the root runs Start, which raises depth. On failure s.parser is null, and
// the next Read tries again.
XML_Parser OpenDocument(OsisFragment::State& s) {
    if (s.parser != nullptr) XML_ParserFree(s.parser);
    s.parser = XML_ParserCreate(nullptr);
    if (s.parser == nullptr) return nullptr;
    s.Attach();
    s.depth = s.drop_depth = s.title_depth = 0;
    static constexpr std::string_view kRoot = "<r>";
    if (XML_Parse(s.parser, kRoot.data(), kRoot.size(), XML_FALSE) == XML_STATUS_ERROR) {
        XML_ParserFree(s.parser);
        s.parser = nullptr;
    }
    return s.parser;
}

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
bool IsNameByte(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The length of the well-formed UTF-8 character (an XML character) at p, 0 for any other bytes.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;                   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;                  // a surrogate
        if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

// The plain run of nearly every SWORD entry, read without expat and handing the same events to
// the same State: tags with quoted attributes, text in well-formed UTF-8. Anything else (an
// entity or character reference, a comment, CDATA, a CR, a tab or line end in an attribute,
// a name beyond ASCII, a control byte, a mismatched tag) is declined before any judgement, and
// the entry goes to expat as a whole.
struct OsisFragment::FastReader {
    std::vector<std::string_view> open;  // the entry's open elements, innermost last
    std::string scratch;                 // a tag's names and values, each ended by a 0
    std::vector<std::size_t> offsets;
    std::vector<const char*> attrs;

    // kDeclined leaves the verdict to expat; kFailed means State itself refused the text, so expat
    // is not asked.
    enum class Result { kDone, kDeclined, kFailed };

    Result Read(State& s, std::string_view markup) {
        const auto* p = reinterpret_cast<const unsigned char*>(markup.data());
        const unsigned char* end = p + markup.size();
        open.clear();
        static const char* const kNoAttributes[] = {nullptr};
        // Stands for the wrapper element that OsisFragment::Read puts around the markup for expat,
        // so both ways count the same depth.
        s.Start("v", const_cast<const char**>(kNoAttributes));
        while (p < end) {
            if (*p != '<') {
                const unsigned char* run = p;
                while (p < end && *p != '<') {
                    unsigned char c = *p;
                    if (c >= 0x80) {
                        std::size_t n = Utf8Length(p, end);
                        if (n == 0) return Result::kDeclined;
                        p += n;
                        continue;
                    }
                    if (c == '&' || (c < 0x20 && c != '\t' && c != '\n')) return Result::kDeclined;
                    if (c == '>' && p - run >= 2 && p[-1] == ']' && p[-2] == ']') {
                        return Result::kDeclined;
                    }
                    ++p;
                }
                s.Characters(reinterpret_cast<const char*>(run), static_cast<int>(p - run));
                if (!s.error.empty()) return Result::kFailed;
                continue;
            }
            ++p;
            if (p < end && *p == '/') {
                ++p;
                const unsigned char* name = p;
                if (p == end || !IsNameStart(*p)) return Result::kDeclined;
                while (p < end && IsNameByte(*p)) ++p;
                std::string_view n(reinterpret_cast<const char*>(name),
                                   static_cast<std::size_t>(p - name));
                while (p < end && IsTagBlank(static_cast<char>(*p))) ++p;
                if (p == end || *p != '>' || open.empty() || open.back() != n) {
                    return Result::kDeclined;
                }
                ++p;
                open.pop_back();
                // Start and End take names ended by a 0, which a view into the markup lacks. open
                // holds views into the markup, so reusing scratch does not disturb them.
                scratch.assign(n).push_back('\0');
                s.End(scratch.data());
                continue;
            }
            if (p == end || !IsNameStart(*p)) return Result::kDeclined;
            const unsigned char* name = p;
            while (p < end && IsNameByte(*p)) ++p;
            std::string_view n(reinterpret_cast<const char*>(name),
                               static_cast<std::size_t>(p - name));
            scratch.assign(n).push_back('\0');
            offsets.clear();
            bool empty = false;
            for (;;) {
                const unsigned char* before = p;
                while (p < end && IsTagBlank(static_cast<char>(*p))) ++p;
                if (p == end) return Result::kDeclined;
                if (*p == '>') {
                    ++p;
                    break;
                }
                if (*p == '/') {
                    if (p + 1 == end || p[1] != '>') return Result::kDeclined;
                    p += 2;
                    empty = true;
                    break;
                }
                // An attribute: after a blank, name = "value" or 'value'.
                if (p == before || !IsNameStart(*p)) return Result::kDeclined;
                const unsigned char* key = p;
                while (p < end && IsNameByte(*p)) ++p;
                std::string_view k(reinterpret_cast<const char*>(key),
                                   static_cast<std::size_t>(p - key));
                while (p < end && IsTagBlank(static_cast<char>(*p))) ++p;
                if (p == end || *p != '=') return Result::kDeclined;
                ++p;
                while (p < end && IsTagBlank(static_cast<char>(*p))) ++p;
                if (p == end || (*p != '"' && *p != '\'')) return Result::kDeclined;
                unsigned char quote = *p++;
                const unsigned char* value = p;
                while (p < end && *p != quote) {
                    unsigned char c = *p;
                    if (c >= 0x80) {
                        std::size_t len = Utf8Length(p, end);
                        if (len == 0) return Result::kDeclined;
                        p += len;
                        continue;
                    }
                    // Expat would turn a tab or line end in a value into a blank, so these are
                    // left to it.
                    if (c == '<' || c == '&' || c < 0x20) return Result::kDeclined;
                    ++p;
                }
                if (p == end) return Result::kDeclined;
                // A repeated attribute is not well-formed XML. offsets holds name and value in
                // turn, so a step of 2 compares names alone.
                for (std::size_t i = 0; i < offsets.size(); i += 2) {
                    if (std::string_view(scratch.data() + offsets[i]) == k)
                        return Result::kDeclined;
                }
                // Offsets, not pointers, since scratch may move as it grows. For an element w with
                // lemma="x", scratch holds w, lemma and x, each with its 0, and the offsets are 2
                // and 8.
                offsets.push_back(scratch.size());
                scratch.append(k).push_back('\0');
                offsets.push_back(scratch.size());
                scratch.append(reinterpret_cast<const char*>(value),
                               static_cast<std::size_t>(p - value));
                scratch.push_back('\0');
                ++p;  // the closing quote
            }
            attrs.clear();
            for (std::size_t o : offsets) attrs.push_back(scratch.data() + o);
            attrs.push_back(nullptr);
            s.Start(scratch.data(), attrs.data());
            // An empty element gets both events at once, as expat gives them, and never enters
            // open.
            if (empty) {
                s.End(scratch.data());
            } else {
                open.push_back(n);
            }
        }
        if (!open.empty()) return Result::kDeclined;
        s.End("v");
        return s.error.empty() ? Result::kDone : Result::kFailed;
    }
};

OsisFragment::OsisFragment()
    : state_(std::make_unique<State>()), fast_(std::make_unique<FastReader>()) {
    OpenDocument(*state_);
}

OsisFragment::~OsisFragment() {
    if (state_->parser != nullptr) XML_ParserFree(state_->parser);
}

bool OsisFragment::Read(std::string_view markup, std::string& text, std::string& title) {
    State& s = *state_;
    if (s.parser == nullptr && OpenDocument(s) == nullptr) return false;
    s.gap = false;
    s.in_verse = true;
    s.text.clear();
    s.title.clear();
    s.text_numbers.Clear();
    s.title_numbers.Clear();
    s.error.clear();
    // The fast reading's events change only these, so a declined entry can go to expat as if
    // the fast reading had never begun.
    int depth = s.depth, drop_depth = s.drop_depth, title_depth = s.title_depth;
    switch (fast_->Read(s, markup)) {
        case FastReader::Result::kDone:
            s.text_numbers.Take(s.text, s.marks);
            s.title_numbers.Take(s.title, s.title_marks);
            text = CollapseBlanks(s.text);
            title = CollapseBlanks(s.title);
            return true;
        case FastReader::Result::kFailed:
            OpenDocument(s);
            return false;
        case FastReader::Result::kDeclined:
            s.depth = depth;
            s.drop_depth = drop_depth;
            s.title_depth = title_depth;
            s.gap = false;
            s.text.clear();
            s.title.clear();
            s.text_numbers.Clear();
            s.title_numbers.Clear();
            break;
    }
    s.buffer.assign("<v>").append(markup).append("</v>");
    bool ok = XML_Parse(s.parser, s.buffer.data(), static_cast<int>(s.buffer.size()), XML_FALSE) !=
                  XML_STATUS_ERROR &&
              s.error.empty() && s.depth == 1;
    if (!ok) {
        OpenDocument(s);
        return false;
    }
    s.text_numbers.Take(s.text, s.marks);
    s.title_numbers.Take(s.title, s.title_marks);
    text = CollapseBlanks(s.text);
    title = CollapseBlanks(s.title);
    return true;
}

const std::vector<strongs::Mark>& OsisFragment::marks() const { return state_->marks; }
const std::vector<strongs::Mark>& OsisFragment::title_marks() const { return state_->title_marks; }

}  // namespace zd::importer
