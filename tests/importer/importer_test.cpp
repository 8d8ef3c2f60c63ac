// The importer's parts in process: book names, the ASCII table, the three readers, the verse
// checks and the exclusion list.
#include "importer/importer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "bible_kjv_abbrevs.h"
#include "books/book_names.h"
#include "importer/ascii_text.h"
#include "importer/bible_text.h"
#include "importer/book_files.h"
#include "importer/book_spool.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::importer {
namespace {

using namespace books;

// ---- Book names -------------------------------------------------------------------------

TEST(BookNames, NoNameIsClaimedByTwoBooks) {
    // emplace leaves a key that is already there alone, so the map keeps the first book that
    // claimed a name and later entries are compared with that one. A name listed twice for the
    // same book passes.
    std::map<std::string, int> owner;
    for (const KnownName& n : AllKnownNames()) {
        auto [it, fresh] = owner.emplace(n.key, n.book);
        EXPECT_EQ(it->second, n.book) << "\"" << n.key << "\" names two books";
    }
}

using testing_importer::kBibleKjvAbbrevs;

TEST(BookNames, EveryBookByEachOfItsStandardForms) {
    for (int k = 1; k <= kBookCount; ++k) {
        // Books are numbered from 1 and the table is indexed from 0, hence k - 1.
        EXPECT_EQ(FindBook(kBibleKjvAbbrevs[k - 1]), k) << kBibleKjvAbbrevs[k - 1];
        EXPECT_EQ(FindBook(UsfmCode(k)), k) << UsfmCode(k);
        EXPECT_EQ(FindBook(books::DefaultBookAbbrev(k)), k) << books::DefaultBookAbbrev(k);
    }
}

// A 0 means that no book is found. "Jo" and "Ez" could begin several books and must not settle on
// one, a numeral alone names nothing, and "Revelation of John" fails although both "Revelation"
// and "John" are known: the whole name has to match. Near neighbours such as Ecclesiastes (21) and
// Ecclesiasticus (71) must stay apart.
TEST(BookNames, EnglishNamesInTheirCommonSpellings) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"Genesis", 1},
        {"GEN", 1},
        {"gen.", 1},
        {"1 Samuel", 9},
        {"I Samuel", 9},
        {"1 Sam.", 9},
        {"First Samuel", 9},
        {"II Kings", 12},
        {"2nd Kings", 12},
        {"Song of Solomon", 22},
        {"Song of Songs", 22},
        {"Canticles", 22},
        {"Psalm", 19},
        {"Psalms", 19},
        {"Ecclesiastes", 21},
        {"Ezekiel", 26},
        {"Joel", 29},
        {"Philippians", 50},
        {"Philemon", 57},
        {"III John", 64},
        {"3 John", 64},
        {"1 John", 62},
        {"John", 43},
        {"Jude", 65},
        {"Judges", 7},
        {"Revelation", 66},
        {"Revelation of John", 0},
        {"Tobit", 67},
        {"Ecclesiasticus", 71},
        {"1 Maccabees", 77},
        {"II Esdras", 82},
        {"", 0},
        {"Jo", 0},
        {"Ez", 0},
        {"4 John", 0},
        {"I", 0},
    };
    for (const auto& [name, book] : cases) EXPECT_EQ(FindBook(name), book) << name;
}

// ---- ASCII for the scanner --------------------------------------------------------------

struct AsciiCase {
    std::string in, out;
    // bytes counts the source bytes that were replaced, while to_ascii and to_blank count
    // replacements: two curly quotes of 3 bytes each give bytes 6 and to_ascii 2. A dropped soft
    // hyphen still counts under to_ascii. not_utf8 is the part of to_blank that came from
    // malformed input; it defaults to 0, so a row may omit it.
    std::int64_t bytes, to_ascii, to_blank, not_utf8 = 0;
};

// Malformed input gives one blank per byte, a well-formed character without a close form one blank
// in all: the surrogate's ED A0 80 becomes three blanks, the emoji's four bytes one. Some literals
// are split in two because a hex escape takes in every hex digit after it, so a following "b" or
// "4" would become part of the escape.
TEST(AsciiText, ClosestFormOrBlank) {
    const std::vector<AsciiCase> cases = {
        {"In the beginning.", "In the beginning.", 0, 0, 0},
        {"\xE2\x80\x9CLet\xE2\x80\x9D", "\"Let\"", 6, 2, 0},  // curly double quotes
        {"Lord\xE2\x80\x99s", "Lord's", 3, 1, 0},             // curly apostrophe
        {"light\xE2\x80\x94"
         "and",
         "light-and", 3, 1, 0},                                       // em dash: one hyphen
        {"caf\xC3\xA9 na\xC3\xAFve", "cafe naive", 4, 2, 0},          // accented letters
        {"cafe\xCC\x81", "cafe", 2, 1, 0},                            // a combining accent
        {"\xC3\x86gypt \xC3\x9F \xC5\x93", "AEgypt ss oe", 6, 3, 0},  // ligatures
        {"wo\xC2\xADrd", "word", 2, 1, 0},                            // soft hyphen: dropped
        {"a\xC2\xA0"
         "b",
         "a b", 2, 1, 0},  // no-break space
        {"wait\xE2\x80\xA6", "wait...", 3, 1, 0},
        {"a\tb", "a b", 1, 0, 1},  // control bytes: blanks
        {"a\x1f"
         "b\x7f",
         "a b ", 2, 0, 2},                    // 31 would start a verse
        {"\xCE\xB1\xCF\x89", "ao", 4, 2, 0},  // Greek: transliterated
        {"3\xC3\xB7"
         "4",
         "3/4", 2, 1, 0},  // division sign
        // Not UTF-8: a stray byte, an overlong form, a cut-off sequence, a UTF-16 surrogate,
        // a Latin-1 e-acute.
        {std::string("\xFF") + "x\xC0\xAF", " x  ", 3, 0, 3, 3},
        {"\xE2\x80", "  ", 2, 0, 2, 2},
        {"\xED\xA0\x80", "   ", 3, 0, 3, 3},
        {std::string("caf\xE9") + " au lait", "caf  au lait", 1, 0, 1, 1},
        {"\xF0\x9F\x99\x82", " ", 4, 0, 1},  // an emoji
    };
    // One folder serves all rows, so anything it carried over from one text would show in the rows
    // after it. The output and the counters are new for each row, which makes the expected counts
    // those of that row alone.
    zd::folding::Folder folder;
    for (const AsciiCase& c : cases) {
        std::string out;
        TextChanges changes;
        // A returned error means the text was refused. The assertion ends the test there, since
        // output and counts would then say nothing about the folding.
        ASSERT_FALSE(AppendScannerText(folder, c.in, out, changes).has_value()) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(changes.bytes, c.bytes) << c.in;
        EXPECT_EQ(changes.to_ascii, c.to_ascii) << c.in;
        EXPECT_EQ(changes.to_blank, c.to_blank) << c.in;
        EXPECT_EQ(changes.not_utf8, c.not_utf8) << c.in;
    }
}

// Encodes one code point by its size: 0xE9 is below 0x800, so it becomes C3 (0xC0 | 3) and A9
// (0x80 | 0x29). Surrogates and values above 0x10FFFF are not checked for; the caller must not
// pass them.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Example: 0x1F642 splits into 0, 0x1F, 0x19 and 0x02, which gives F0 9F 99 82, the emoji
        // bytes of the table above.
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

// Whatever comes in, only bytes 32 to 126 come out: the scanner can never stop on them. A
// character that is no part of Unicode, or of a script without a transliteration, is refused.
TEST(AsciiText, OutputIsAlwaysPrintableAscii) {
    std::vector<std::string> inputs;
    std::string bytes;
    // All 256 byte values in rising order, NUL included; push_back keeps the NUL from ending the
    // string. From 0x80 up nothing here forms a valid sequence, because the continuation bytes
    // come before the lead bytes, so this one input covers malformed bytes of each value.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    inputs.push_back(bytes);
    // Each code point stands between two letters, so a character that combines with its neighbour
    // or drops out is tried in the middle of a word.
    for (char32_t cp = 0x80; cp < 0x3000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        // The reference holds only until the next emplace_back, which may move the vector's
        // storage; the string is therefore finished within this pass.
        std::string& in = inputs.emplace_back("a");
        in += Utf8(cp);
        in += 'b';
    }
    // Samples from above the loop's range, two of three bytes in UTF-8 and one of four.
    for (char32_t cp : {0xFB01, 0xFEFF, 0x1F642}) inputs.push_back(Utf8(cp));
    zd::folding::Folder folder;
    for (const std::string& in : inputs) {
        std::string out;
        TextChanges changes;
        if (auto error = AppendScannerText(folder, in, out, changes)) {
            // A refusal is acceptable here, but not for bad UTF-8: malformed bytes turn into
            // blanks and are counted, they do not stop the text. What a refused input left in
            // `out` is not looked at.
            EXPECT_NE(error->kind, zd::folding::FoldError::Kind::kNotUtf8) << in;
            // Greek, Cyrillic and Hebrew are always transliterated.
            EXPECT_TRUE(error->script != "Greek" && error->script != "Cyrillic" &&
                        error->script != "Hebrew")
                << in;
            continue;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Plain char may be signed, and a byte from 0x80 up would then compare as negative and
            // print as a negative number.
            unsigned char c = static_cast<unsigned char>(out[i]);
            ASSERT_TRUE(c >= 32 && c <= 126) << "byte " << int(c) << " at " << i << " of " << in;
        }
    }
}

// ---- Readers ------------------------------------------------------------------------------

struct Got {
    // The fields stand in the order in which Recorder::Verse fills them by position; swapping two
    // of the ints would still compile and mix up the expectations.
    int line, book, chapter, verse;
    std::string name, text;
    bool operator==(const Got&) const = default;
};

// GoogleTest finds this operator through the namespace of Got and prints verses with it when a
// comparison fails, also inside a vector.
std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << "{line " << g.line << ", " << g.name << "=" << g.book << " " << g.chapter << ":"
              << g.verse << " \"" << g.text << "\"}";
}

// Keeps the verses in the order in which the reader hands them over, with its own copies of name
// and text so that they outlast the call. The end of a range and the title flag are not recorded:
// a range shows up as its first verse, a title as verse 0.
class Recorder : public VerseSink {
  public:
    void Verse(const SourceVerse& v) override {
        got.push_back(
            {v.line, v.book, v.chapter, v.verse, std::string(v.name), std::string(v.text)});
    }
    std::vector<Got> got;
};

std::vector<Got> Read(const std::string& text, Format format = Format::kAuto,
                      Format* detected = nullptr) {
    Recorder r;
    // The return value is the format actually read, which under kAuto is how a test learns what
    // was detected. An ImportError passes through to the caller, and the verses recorded before it
    // are lost.
    Format f = ReadBibleText("in.txt", text, format, r);
    if (detected) *detected = f;
    return r.got;
}

// The message of the ImportError that reading `text` throws, or "" when none is thrown.
std::string ErrorOf(const std::string& text, Format format = Format::kAuto) {
    try {
        Read(text, format);
    } catch (const ImportError& e) {
        return e.what();
    }
    return "";
}

TEST(BibleFormat, VersePerLineAsBiblePrintsIt) {
    Format f;
    auto got = Read(
        "\xEF\xBB\xBFGe1:1 In the beginning God\r\n"
        "\n"
        "1Sm3:4 That the LORD called Samuel:  \n"
        "Ge1:2\n"
        "SSol2:1 I am the rose",
        Format::kAuto, &f);
    EXPECT_EQ(f, Format::kBible);
    std::vector<Got> want = {{1, 1, 1, 1, "Ge", "In the beginning God"},
                             {3, 9, 3, 4, "1Sm", "That the LORD called Samuel:"},
                             {4, 1, 1, 2, "Ge", ""},
                             {5, 22, 2, 1, "SSol", "I am the rose"}};
    EXPECT_EQ(got, want);
}

// The name runs up to the first chapter:verse pair, so "1 Samuel 3:4" is not cut at its leading 1,
// and a later "2:3" in the text of a verse stays text.
TEST(VplFormat, BookNamesWithBlanks) {
    Format f;
    auto got = Read(
        "Gen 1:1 In the beginning\n"
        "1 Samuel 3:4 That the LORD called\n"
        "Song of Solomon 2:1 I am the rose of Sharon\n"
        "III John 1:14 But I trust 2:3 times\n",
        Format::kAuto, &f);
    EXPECT_EQ(f, Format::kVpl);
    std::vector<Got> want = {{1, 1, 1, 1, "Gen", "In the beginning"},
                             {2, 9, 3, 4, "1 Samuel", "That the LORD called"},
                             {3, 22, 2, 1, "Song of Solomon", "I am the rose of Sharon"},
                             {4, 64, 1, 14, "III John", "But I trust 2:3 times"}};
    EXPECT_EQ(got, want);
}

TEST(UsfmFormat, KeepsVerseTextAndDropsNotesHeadingsAndMarkers) {
    Format f;
    auto got = Read(
        "\\id PSA Psalms, King James Version\n"
        "\\usfm 3.0\n"
        "\\h Psalms\n"
        "\\toc1 The Book of Psalms\n"
        "\\mt1 The Psalms\n"
        "\\c 3\n"
        "\\d A Psalm of David, when he fled from Absalom his son.\n"
        "\\q1 \\v 1 \\nd LORD\\nd*, how are they increased\\f + \\fr 3:1 \\ft Or, multiplied\\f* "
        "that\n"
        "\\q2 trouble me!\n"
        "\\v 2 Many \\w there|strong=\"H7227\"\\w* be which say of my soul,\\x - \\xo 3:2 \\xt "
        "Ps 71:11\\x* There is\n"
        "\\q2 no help for him in God. \\qs Selah.\\qs*\n"
        "\\s1 A heading\n"
        "\\p\n"
        "\\v 3 But thou, O~\\add LORD\\add*'s shield // for me\n"
        "\\c 4\n"
        "\\v 1 Hear me\n",
        Format::kAuto, &f);
    EXPECT_EQ(f, Format::kUsfm);
    // The psalm title comes as verse 0; the collection leaves it out or puts it before verse 1.
    std::vector<Got> want = {
        {7, 19, 3, 0, "PSA", "A Psalm of David, when he fled from Absalom his son."},
        {8, 19, 3, 1, "PSA", "LORD, how are they increased that trouble me!"},
        {10, 19, 3, 2, "PSA",
         "Many there be which say of my soul, There is no help for him in God. Selah."},
        {14, 19, 3, 3, "PSA", "But thou, O LORD's shield for me"},
        {16, 19, 4, 1, "PSA", "Hear me"}};
    EXPECT_EQ(got, want);
}

// FRT is a code the reader knows as no book, so the file yields no verses and no error. An unknown
// code such as ABC is refused instead.
TEST(UsfmFormat, FrontMatterIsPassedOver) {
    EXPECT_TRUE(Read("\\id FRT\n\\mt Preface\n\\p Some words.\n").empty());
}

TEST(Formats, DetectionNeedsAVerseOrAMarker) {
    EXPECT_EQ(ErrorOf("\n  \nhello world\nGe1:1 x\n"),
              "in.txt line 3: not a verse (\"Ge1:1 text\" or \"Gen 1:1 text\") nor USFM "
              "(\"\\id GEN\")");
    EXPECT_EQ(ErrorOf("\n\n"), "in.txt: the text is empty");
}

TEST(Formats, BadInputNamesTheLineAndTheVerse) {
    struct Case {
        Format format;
        std::string text, message;
    };
    // The format is given outright, so the messages come from that reader and not from detection.
    // Rows that begin with a good verse show that the line is really counted. A number of too many
    // digits is held at 999999999 before it is compared with 253, and an unclosed note is reported
    // where it opened, whether the next verse or the end of the file reveals it.
    const std::vector<Case> cases = {
        {Format::kBible, "Ge1:1 ok\nGe1 no reference\n",
         "in.txt line 2: not a verse of the form \"Ge1:1 In the beginning ...\""},
        {Format::kBible, "Ge1:1 ok\nGe 1:2 a blank too many\n",
         "in.txt line 2: not a verse of the form \"Ge1:1 In the beginning ...\""},
        {Format::kBible, "Xyz1:1 text\n", "in.txt line 1: unknown book name \"Xyz\""},
        {Format::kVpl, "Gen 1:1 ok\nno verse here\n",
         "in.txt line 2: not a verse of the form \"Gen 1:1 In the beginning ...\""},
        {Format::kBible, "Ge1:1 ok\nGe254:1 text\n",
         "in.txt line 2: Ge 254:1: chapter 254 is above 253, the highest a reference can hold"},
        {Format::kBible, "Ge1:256 text\n",
         "in.txt line 1: Ge 1:256: verse 256 is above 253, the highest a reference can hold"},
        {Format::kBible, "Ge1:1234567890123 text\n",
         "in.txt line 1: Ge 1:999999999: verse 999999999 is above 253, the highest a reference "
         "can hold"},
        {Format::kUsfm, "\\c 1\n", "in.txt line 1: no \\id line names the book"},
        {Format::kUsfm, "\\id ABC\n\\c 1\n\\v 1 x\n", "in.txt line 1: unknown book code \"ABC\""},
        {Format::kUsfm, "\\id GEN\n\\c 1\n\\v 1-x y\n",
         "in.txt line 3: GEN 1:1-x: \"1-x\" is not a verse number"},
        {Format::kUsfm, "\\id GEN\n\\v 1 x\n", "in.txt line 2: \\v before the first \\c"},
        {Format::kUsfm, "\\id GEN\n\\c x\n", "in.txt line 2: \"x\" is not a chapter number"},
        {Format::kUsfm, "\\id GEN\n\\c 1\n\\v 1 a\\f + note\n\\v 2 b\n",
         "in.txt line 3: the note \\f is not closed with \\f*"},
        {Format::kUsfm, "\\id GEN\n\\c 1\n\\v 1 a\\f + note\n",
         "in.txt line 3: the note \\f is not closed with \\f*"},
        {Format::kUsfm, "\\mt Title\n", "in.txt line 1: no \\id line names the book"},
        // A range past 253 would be stored under its first verse as if it ended at 253.
        {Format::kUsfm, "\\id GEN\n\\c 1\n\\v 1-300 x\n",
         "in.txt line 3: GEN 1:1-300: verse 300 is above 253, the highest a reference can hold"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text, c.format), c.message) << c.text;
}

// Verses numbered 0, ranges, a preamble before \id and books beyond the 66 all reach the sink;
// the collection decides what to keep.
TEST(Formats, NumberedZeroRangesAndOtherBooksReachTheSink) {
    EXPECT_EQ(
        Read("Psa3:0 A Psalm of David\nPsa3:1 LORD\n"),
        (std::vector<Got>{{1, 19, 3, 0, "Psa", "A Psalm of David"}, {2, 19, 3, 1, "Psa", "LORD"}}));
    EXPECT_EQ(Read("Gen 0:1 intro\nTobit 1:1 text\n", Format::kVpl),
              (std::vector<Got>{{1, 1, 0, 1, "Gen", "intro"}, {2, 67, 1, 1, "Tobit", "text"}}));
    EXPECT_EQ(Read("The licence text, with no marker.\n\n\\id TOB\n\\c 1\n\\v 1-2 x y\n"),
              (std::vector<Got>{{5, 67, 1, 1, "TOB", "x y"}}));
}

// Lone CRs end lines as LF and CR LF do: verses stay apart.
TEST(Formats, CarriageReturnAloneEndsALine) {
    EXPECT_EQ(Read("Ge1:1 In the beginning\rGe1:2 And the earth\r\nGe1:3 And God\r"),
              (std::vector<Got>{{1, 1, 1, 1, "Ge", "In the beginning"},
                                {2, 1, 1, 2, "Ge", "And the earth"},
                                {3, 1, 1, 3, "Ge", "And God"}}));
    EXPECT_EQ(
        Read("\\id GEN\r\\c 1\r\\v 1 In the\rbeginning\r\\v 2 And\r"),
        (std::vector<Got>{{3, 1, 1, 1, "GEN", "In the beginning"}, {5, 1, 1, 2, "GEN", "And"}}));
    EXPECT_EQ(ParseExcludeWords("x.xcl", "the\rand\rof\r"),
              (std::vector<std::string>{"the", "and", "of"}));
}

// ---- Book text bytes ----------------------------------------------------------------------

TEST(BookCollection, VerseBytesAndRepeatedReferences) {
    BookCollection books;
    Recorder unused;
    // The collection is itself the sink, so the reader fills it directly.
    ReadBibleText("in.txt",
                  "Ge1:1 In the beginning\n3Jn1:14 peace \xE2\x80\x9C"
                  "be\xE2\x80\x9D\nJoel2:3 x\n",
                  Format::kAuto, books);
    // A verse is stored as byte 31, the book's name in capitals, chapter:verse, the folded text
    // and CR LF. Name and chapter together fill five columns in these samples: "GE  1", "3JN 1",
    // "JOEL2".
    EXPECT_EQ(books.Bytes(1), "\x1fGE  1:1 In the beginning\r\n");
    EXPECT_EQ(books.Bytes(64),
              "\x1f"
              "3JN 1:14 peace \"be\"\r\n");
    EXPECT_EQ(books.Bytes(29), "\x1fJOEL2:3 x\r\n");
    EXPECT_EQ(books.BooksPresent(), 3);
    EXPECT_EQ(books.TotalVerses(), 3);
    // Two curly quotes of 3 bytes each; the other verses are plain ASCII and add nothing.
    EXPECT_EQ(books.changes().bytes, 6);
    try {
        // The collection remembers verses across files: Ge 1:2 is new and is taken, Ge 1:1 clashes
        // with the one from in.txt, and the error gives the position in the second file.
        ReadBibleText("more.txt", "Ge1:2 a\nGe1:1 again\n", Format::kAuto, books);
        FAIL() << "a verse given twice was taken";
    } catch (const ImportError& e) {
        EXPECT_STREQ(e.what(), "more.txt line 2: Ge 1:1 is given a second time");
    }
}

// What the collection keeps: books beyond the 66 only with --canon=all, verses numbered 0 left
// out and counted, or a title put before its verse 1; a range stored once and counted.
TEST(BookCollection, CanonTitlesAndRanges) {
    // Holds both ways in which a verse 0 arises, the \d title of Psalm 3 and the written \v 0 of
    // Psalm 4, and one range, 2-3.
    const std::string text =
        "\\id PSA\n\\c 3\n\\d A Psalm of David.\n\\v 1 LORD\n\\v 2-3 Many\n"
        "\\c 4\n\\v 0 To the chief Musician\n\\v 1 Hear me\n";
    const std::string tobit = "\\id TOB\n\\c 1\n\\v 1 The book of the words of Tobit\n";
    {
        BookCollection books;
        ReadBibleText("psa.usfm", text, Format::kAuto, books);
        ReadBibleText("tob.usfm", tobit, Format::kAuto, books);
        EXPECT_EQ(books.Bytes(19),
                  "\x1fPS  3:1 LORD\r\n\x1fPS  3:2 Many\r\n\x1fPS  4:1 Hear me\r\n");
        EXPECT_FALSE(books.Has(67));
        EXPECT_EQ(books.BooksPresent(), 1);
        CollectCounts c = books.Counts();
        // Both verse 0s are left out and counted here; the range is stored as 3:2 and there is no
        // record for 3:3.
        EXPECT_EQ(c.numbered_zero, 2);
        EXPECT_EQ(c.titles_joined, 0);
        EXPECT_EQ(c.ranges, 1);
        EXPECT_EQ(c.other_books_left_out, std::vector<std::string>{"TOB"});
    }
    {
        // kAll admits Tobit as book 67, and the second option joins titles to verse 1. Each verse
        // 0 then moves from numbered_zero to titles_joined, so the counts change from 2 and 0 to 0
        // and 2.
        BookCollection books({Canon::kAll, true});
        ReadBibleText("psa.usfm", text, Format::kAuto, books);
        ReadBibleText("tob.usfm", tobit, Format::kAuto, books);
        EXPECT_EQ(books.Bytes(19),
                  "\x1fPS  3:1 A Psalm of David. LORD\r\n\x1fPS  3:2 Many\r\n"
                  "\x1fPS  4:1 To the chief Musician Hear me\r\n");
        EXPECT_EQ(books.Bytes(67), "\x1fTOB 1:1 The book of the words of Tobit\r\n");
        EXPECT_EQ(books.BooksPresent(), 2);
        CollectCounts c = books.Counts();
        EXPECT_EQ(c.numbered_zero, 0);
        EXPECT_EQ(c.titles_joined, 2);
        EXPECT_TRUE(c.other_books_left_out.empty());
    }
}

// ---- Exclusion list -----------------------------------------------------------------------

TEST(ExcludeWords, OneWordALine) {
    // Lines starting with "#" and empty lines are skipped, and words come back in lower case.
    EXPECT_EQ(ParseExcludeWords("x.txt", "# function words\r\nThe\r\n\r\nand\no'er\n"),
              (std::vector<std::string>{"the", "and", "o'er"}));
    std::string hundred, more;
    for (int i = 0; i < 100; ++i) hundred += "w\n";
    // Repeated words are kept, so the limit of 100 applies to the words listed, not to the
    // distinct ones.
    EXPECT_EQ(ParseExcludeWords("x.txt", hundred).size(), 100u);
    struct Case {
        std::string text, message;
    };
    // Blanks are not trimmed, so "the " is refused. The letters a to q are 17, one above the
    // limit. In the last row the 101st word is refused on its own line.
    const std::vector<Case> cases = {
        {"the\nthe end\n",
         "x.txt line 2: \"the end\" is not a word (letters and apostrophes only)"},
        {"the \n", "x.txt line 1: \"the \" is not a word (letters and apostrophes only)"},
        {"abcdefghijklmnopq\n",
         "x.txt line 1: \"abcdefghijklmnopq\" is longer than 16 letters, the longest word the "
         "concordance holds"},
        {hundred + "w\n", "x.txt line 101: more than 100 words; zdbuild excludes at most 100"},
    };
    for (const Case& c : cases) {
        try {
            ParseExcludeWords("x.txt", c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ImportError& e) {
            // The message is a std::string, so this compares the characters and not two pointers.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// The verses of each word, by the scanner's rules: once per verse, "lamb's" is "lamb", a word
// cut at 16 letters; a word passes the limit only past the verses its entry holds.
TEST(ExcludeWords, VersesCountedByTheScannersRules) {
    // Whole division: 32755 / 3 gives 10918. The last number subtracted is the length of the word,
    // so a longer word is allowed slightly fewer verses.
    EXPECT_EQ(MaxVersesOfWord("the"), (32760 - 2 - 3) / 3);
    WordVerseCounter counter;
    const std::int64_t limit = MaxVersesOfWord("the");
    // Each verse has "the" and "lamb" twice. Counted by occurrence both would be far past the
    // limit; counted by verse they stand exactly at it, which is still allowed.
    for (std::int64_t i = 0; i < limit; ++i) counter.AddVerse("the Lamb, the lamb's; O'er");
    EXPECT_TRUE(counter.TooFrequent().empty());
    // One more verse with "the", in capitals to show that case does not matter. "lamb" and "o'er"
    // are absent from it and stay at their limit, so "the" is the only word reported.
    counter.AddVerse("THE abcdefghijklmnopqrstuvwxyz");
    auto over = counter.TooFrequent();
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].word, "the");
    EXPECT_EQ(over[0].verses, limit + 1);
    WordVerseCounter words;
    // The <= runs one pass more than the limit of "lamb": 10919 verses against 10918. The
    // 16-letter word, allowed 10914, is over as well.
    for (std::int64_t i = 0; i <= MaxVersesOfWord("lamb"); ++i) {
        words.AddVerse("lamb's o'er abcdefghijklmnopqrstuvwxyz");
    }
    std::vector<std::string> got;
    for (const auto& w : words.TooFrequent()) got.push_back(w.word);
    // The 16 letters stored are the word; its entry holds fewer verses than one of "lamb".
    EXPECT_EQ(got, (std::vector<std::string>{"abcdefghijklmnop", "lamb", "o'er"}));
    EXPECT_EQ(MaxVersesOfWord("abcdefghijklmnop"), (32760 - 2 - 16) / 3);
}

// ---- The spool of book texts ----------------------------------------------------------

// An output folder missing when the import took its folders, which another import made and
// holds by the time the first part is written: refused, not shared, and left where it stands.
TEST(BookSpool, AFolderAnotherImportMadeMeanwhileIsRefusedNotShared) {
    testkit::TempDir dir;
    const std::string out = dir / "new";
    // Constructed while the folder does not exist yet; making the folder first would test a
    // different case, that of a folder present from the start.
    BookSpool spool(out, {});
    testkit::MakeDir(dir / "new");
    const int other = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // flock belongs to the open file description, so a lock taken here conflicts with one taken
    // through another open of the same folder even within one process. That lets the test play the
    // other import. LOCK_NB makes it fail at once instead of waiting.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    try {
        // The folder is first needed at this call, so this is where the refusal must come. The
        // other lock is released only after the checks on the message and on the part file.
        spool.Append(1, "GEN.TXT", "text", "");
        ADD_FAILURE() << "the part was written in a folder another import holds";
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()), out + " is in use by another program.");
    }
    EXPECT_FALSE(testkit::Exists(dir / "new/GEN.TXT.part"));
    ::close(other);
    // The folder belongs to whoever made it, so the refused import must not remove it while
    // backing out.
    EXPECT_TRUE(testkit::Exists(dir / "new"));
}

}  // namespace
}  // namespace zd::importer
