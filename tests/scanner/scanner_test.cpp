// The scanner in process: word rules, verse markers, block boundaries, bad bytes and the stops.
// A stop is caught through the exit hook, so the screen model and the files can be looked at.
#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "book_text.h"
#include "booktext/verse_marker.h"
#include "booktext/words.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testkit.h"

namespace zd::scanner {

namespace console = platform::console;
using platform::EndOn;
using platform::ExitTrap;
using platform::kExitStopped;
using platform::ProgramExit;
using platform::ReadWholeNumber;

namespace {

using testkit::PadTo;
using testkit::Verse;
using testkit::VerseMarkerText;

std::string Describe(const WordRecord& r) {
    VerseRef ref = r.Ref();
    return std::string(r.Word()) + "@" + std::to_string(ref.book) + "." +
           std::to_string(ref.chapter) + "." + std::to_string(ref.verse);
}

// Keeps every word, and the order of words and flushes.
class Collect : public WordStep {
  public:
    void Word(const WordRecord& record) override {
        records.push_back(record);
        events.push_back(std::string(record.Word()));
    }
    void Flush() override { events.push_back("<flush>"); }
    std::vector<std::string> Words() const {
        std::vector<std::string> words;
        for (const auto& r : records) words.emplace_back(r.Word());
        return words;
    }
    std::vector<std::string> Described() const {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(Describe(r));
        return out;
    }
    std::vector<WordRecord> records;
    std::vector<std::string> events;
};

class ScannerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        verse_ = {};
        console::ClearScreen();
        console::Window(1, 2, 80, 5);  // the status window, as the driver sets it
    }
    // Writes `bytes` as a book text and scans it as book `book`; its DOS name is its host path.
    std::string Book(const std::string& name, const std::string& bytes) {
        std::string path = dir_ / name;
        testkit::WriteFile(path, bytes);
        return path;
    }
    void Scan(const std::string& bytes, Collect& step, int book = 1) {
        EndOn(ScanBook(book, Book("BOOK.TXT", bytes), step, verse_));
    }
    // Scans and expects a stop with exit status 1.
    void ScanExpectingStop(const std::string& bytes, Collect& step, int book = 1) {
        try {
            Scan(bytes, step, book);
            ADD_FAILURE() << "the scan returned instead of stopping";
        } catch (const ProgramExit& stop) {
            EXPECT_EQ(stop.status, kExitStopped);
        }
    }
    std::string Garbage() { return testkit::ReadFile(dir_ / "Garbage"); }
    static std::string Row(int r) {
        std::string row = console::Row(r);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }

    testkit::TempWorkDir dir_;
    VerseState verse_;
    ExitTrap trap_;
};

struct WordCase {
    const char* name;
    std::string text;  // follows the marker of 1:1
    std::vector<std::string> words;
    friend void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }
};

class WordRules : public ScannerTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordRules, GiveTheseWords) {
    Collect step;
    Scan(Verse(1, 1, GetParam().text), step);
    EXPECT_EQ(step.Words(), GetParam().words);
    EXPECT_EQ(Garbage(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, WordRules,
    ::testing::Values(
        WordCase{"Sentence",
                 "And God said, Let there be light:",
                 {"and", "god", "said", "let", "there", "be", "light"}},
        WordCase{"PossessiveS", "DAVID'S David's", {"david", "david"}},
        WordCase{"ApostropheThenBlank", "fathers' house", {"fathers", "house"}},
        WordCase{"ApostropheInside", "o'clock", {"o'clock"}},
        // The byte after an apostrophe is never looked at again: the comma does not end it.
        WordCase{"ApostropheThenComma", "fathers', and", {"fathers'", "and"}},
        WordCase{"ApostropheThenDigit", "a'1b c", {"a'b", "c"}},
        WordCase{"LeadingApostrophe", "'tis so", {"'tis", "so"}},
        WordCase{"Number", "12 men", {"", "men"}}, WordCase{"LoneComma", "a , b", {"a", "", "b"}},
        WordCase{"DoubleHyphen", "a--b", {"a", "", "b"}},
        WordCase{"Brackets", "(Selah) amen", {"selah", "amen"}},
        WordCase{"QuotesAndDigits", "\"wo1rd\" x", {"word", "x"}},
        WordCase{"EighteenLetters", "abcdefghijklmnopqr z", {"abcdefghijklmnop", "z"}},
        WordCase{"TabBehindWord", "word\tnext", {"word", "next"}},
        WordCase{"HighByteInsideWord",
                 "wor\xe9"
                 "d x",
                 {"word", "x"}},
        WordCase{"CtrlZInText", "a\x1a b\x1a", {"a", "b"}},
        WordCase{"CrLfBetweenWords", "a\r\nb", {"a", "b"}},
        WordCase{"LongLine", std::string(10000, 'a') + " b", {"aaaaaaaaaaaaaaaa", "b"}},
        WordCase{"LastByteTabPassesOver", "word \t", {"word"}},
        // A byte of 128 or more as the very last byte starts a word of other text: an empty word.
        WordCase{"LastByteHighIsEmptyWord", "word \xe9", {"word", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerTest, RecordHoldsWordZeroFilledAndReference) {
    Collect step;
    Scan(Verse(3, 16, "God abcdefghijklmnop"), step, 7);
    ASSERT_EQ(step.records.size(), 2u);
    const auto& god = step.records[0].bytes;
    EXPECT_EQ(std::string(god.begin(), god.end()),
              std::string("god") + std::string(13, '\0') + "\x07\x03\x10");
    const auto& full = step.records[1].bytes;
    EXPECT_EQ(std::string(full.begin(), full.end()), "abcdefghijklmnop\x07\x03\x10");
}

TEST_F(ScannerTest, VerseMarkersSetTheReference) {
    Collect step;
    Scan(Verse(1, 1, "a ") + Verse(1, 2, "b ") + Verse(300, 5, "c ") + VerseMarkerText("x", "9") +
             "d " + VerseMarkerText("$1F", "+7") + "e",
         step, 2);
    EXPECT_EQ(step.Described(),
              (std::vector<std::string>{"a@2.1.1", "b@2.1.2", "c@2.44.5", "d@2.0.9", "e@2.31.7"}));
    EXPECT_EQ(verse_.ref, (VerseRef{2, 31, 7}));
    EXPECT_EQ(verse_.text, "$1F:+7");
}

// Marker texts without their ':' or blank within four bytes: all four are taken as the number.
TEST_F(ScannerTest, OverlongMarkerNumbersTakeFourBytes) {
    Collect step;
    Scan(std::string(1, '\x1f') + "    12345 word", step);
    EXPECT_EQ(step.Described(), (std::vector<std::string>{"word@1.210.5"}));
    EXPECT_EQ(verse_.text, "1234:5");
}

// Behind a word the marker only ends the word; what follows it is ordinary text.
TEST_F(ScannerTest, MarkerDirectlyBehindWordIsNotRead) {
    Collect step;
    Scan(Verse(1, 1, "word") + VerseMarkerText("2", "5", "abcd") + "next", step);
    EXPECT_EQ(step.Described(),
              (std::vector<std::string>{"word@1.1.1", "abcd@1.1.1", "@1.1.1", "next@1.1.1"}));
}

TEST_F(ScannerTest, ReferenceCarriesAcrossBooks) {
    Collect first, second;
    Scan("early " + Verse(4, 9, "a"), first, 3);
    EXPECT_EQ(first.Described(), (std::vector<std::string>{"early@0.0.0", "a@3.4.9"}));
    EXPECT_TRUE(verse_.marker_in_book);
    Scan("late " + Verse(1, 1, "b"), second, 2);
    EXPECT_EQ(second.Described(), (std::vector<std::string>{"late@3.4.9", "b@2.1.1"}));
    Scan("none", second, 1);
    EXPECT_FALSE(verse_.marker_in_book);
}

TEST_F(ScannerTest, StatusWindowShowsTheVerse) {
    Collect step;
    Scan(Verse(10, 100, "a ") + Verse(2, 3, "b"), step);
    EXPECT_EQ(Row(3), "2:3");  // the 7 blanks wiped the longer "10:100"
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(4), "");
}

TEST_F(ScannerTest, FlushComesBeforeEachVerseIsShown) {
    Collect step;
    Scan(Verse(1, 1, "a b ") + Verse(1, 2, "c"), step);
    EXPECT_EQ(step.events, (std::vector<std::string>{"<flush>", "a", "b", "<flush>", "c"}));
}

TEST_F(ScannerTest, EmptyBookGivesNoWords) {
    Collect step;
    Scan("", step);
    EXPECT_TRUE(step.records.empty());
    EXPECT_EQ(Row(3), "");
}

// A word, an apostrophe and a marker placed so that each byte of them in turn is the last byte
// of the first block: each reads as if it stood inside one block.
TEST_F(ScannerTest, TokensStraddlingTheBlockEnd) {
    const std::string head = Verse(1, 1);
    for (const std::string token : {"David's", "fathers'", "o'clock", "word"}) {
        for (std::size_t before = 1; before <= token.size(); ++before) {
            SCOPED_TRACE(token + " with " + std::to_string(before) + " bytes in block 1");
            Collect step;
            Scan(PadTo(head, kBlockSize - before) + token + " tail", step);
            std::string expected = token == "David's"    ? "david"
                                   : token == "fathers'" ? "fathers"
                                                         : token;
            EXPECT_EQ(step.Words(), (std::vector<std::string>{expected, "tail"}));
        }
    }
    const std::string marker = VerseMarkerText("12", "34");
    for (std::size_t before = 1; before <= marker.size(); ++before) {
        SCOPED_TRACE("marker with " + std::to_string(before) + " bytes in block 1");
        Collect step;
        Scan(PadTo(head + "a", kBlockSize - before) + marker + "b", step);
        EXPECT_EQ(step.Described(), (std::vector<std::string>{"a@1.1.1", "b@1.12.34"}));
    }
}

// The words of a text with no marker and no bad byte, read with the word rules in one pass over
// the whole text (no blocks): what the scan must hand over however the blocks cut the text.
std::vector<std::string> WordsInOnePass(std::string_view text) {
    std::vector<std::string> words;
    booktext::TextCursor at{text};
    while (at.i < text.size()) {
        if (static_cast<std::uint8_t>(text[at.i]) <= booktext::kBlank) {
            at.Advance();
            continue;
        }
        std::string word;
        booktext::ReadWord(at, [&](std::uint8_t c) {
            if (word.size() < booktext::kMaxWordLength) word += static_cast<char>(c);
        });
        words.push_back(word);
        at.Advance();
    }
    return words;
}

// Words of every shape (letters only and longer than the field, capitals, apostrophes, other
// bytes inside, a terminator behind, the text's last bytes) placed so that the block end falls
// on each of their bytes in turn: the scan's words are those of one pass over the whole text.
TEST_F(ScannerTest, WordsCutByTheBlockEndAreThoseOfOnePass) {
    const std::string head = Verse(1, 1);
    const std::string tokens[] = {"ABCDEFGHIJKLMNOPQRSTU",
                                  "abcdefghijklmnop",
                                  "Lord's",
                                  "o'CLOCK",
                                  "wor\xe9"
                                  "d,",
                                  "fathers' x",
                                  "a'1b",
                                  "Zz-yY",
                                  "x"};
    for (const std::string& token : tokens) {
        for (const std::string& tail : {std::string(" tail"), std::string()}) {
            for (std::size_t before = 1; before <= token.size() + 1; ++before) {
                SCOPED_TRACE(token + " with " + std::to_string(before) + " bytes in block 1" +
                             (tail.empty() ? ", at the text's end" : ""));
                std::string text = PadTo(head + "Q ", kBlockSize - before) + token + tail;
                Collect step;
                Scan(text, step);
                EXPECT_EQ(step.Words(), WordsInOnePass(std::string_view(text).substr(head.size())));
            }
        }
    }
}

// A marker's number against the whole-number rule it stands for, over every text of up to four
// bytes made of digits, blanks, signs, '$' and hex letters.
TEST(MarkerNumber, IsTheLow8BitsOfTheWholeNumber) {
    const std::string bytes = "0123456789 +-$aF";
    std::vector<std::string> texts = {""};
    for (std::size_t from = 0, length = 1; length <= 4; ++length) {
        std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i) {
            for (char c : bytes) texts.push_back(texts[i] + c);
        }
        from = to;
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(booktext::MarkerNumber(text),
                  static_cast<std::uint8_t>(ReadWholeNumber(text) & 0xff))
            << "\"" << text << "\"";
    }
}

// Word() against a plain search for the first zero, with bytes behind it that a borrow across
// the zero could mark (1, 128, 255).
TEST(WordRecord, WordEndsAtTheFirstZeroByte) {
    for (std::size_t length = 0; length <= static_cast<std::size_t>(kWordFieldSize); ++length) {
        for (std::uint8_t behind : {0, 1, 128, 255}) {
            WordRecord record;
            for (std::size_t i = 0; i < length; ++i)
                record.bytes[i] = static_cast<std::uint8_t>('a' + i);
            if (length < static_cast<std::size_t>(kWordFieldSize)) {
                for (std::size_t i = length + 1; i < static_cast<std::size_t>(kWordFieldSize);
                     ++i) {
                    record.bytes[i] = behind;
                }
            }
            record.bytes[16] = 1;
            const char* begin = reinterpret_cast<const char*>(record.bytes.data());
            std::string_view expected(
                begin,
                static_cast<std::size_t>(std::find(begin, begin + kWordFieldSize, '\0') - begin));
            EXPECT_EQ(record.Word(), expected) << length << " letters, then " << int{behind};
            EXPECT_EQ(record.Word().size(), length);
        }
    }
}

// SkipLetters against IsLetter byte by byte: every byte value as the first one after 0 to 20
// letters (upper and lower case, the values next to each range among them), with letters or
// any byte value behind it; a carry from one byte of the 8 into the next would show here.
TEST(SkipLetters, StopsAtTheFirstByteIsLetterRefuses) {
    const std::string letters = "AZazMmBYby";
    for (int count = 0; count <= 20; ++count) {
        for (int value = 0; value < 256; ++value) {
            for (int behind : {int{'a'}, int{'Z'}, 0, 0x40, 0x5b, 0x60, 0x7b, 0xc1, 0xff, value}) {
                std::vector<std::uint8_t> text(static_cast<std::size_t>(count) + 24,
                                               static_cast<std::uint8_t>(behind));
                for (int i = 0; i < count; ++i)
                    text[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                        letters[static_cast<std::size_t>(i) % letters.size()]);
                text[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(value);
                // A byte no letter, and 7 readable bytes behind it, as the caller guarantees.
                text[static_cast<std::size_t>(count) + 16] = 0;
                const std::uint8_t* expected = text.data();
                while (booktext::IsLetter(*expected)) ++expected;
                ASSERT_EQ(booktext::SkipLetters(text.data()), expected)
                    << count << " letters, then " << value << ", then " << behind;
            }
        }
    }
}

#if defined(__SSE2__)
// The 16-byte forms of IsLetter and EndsWord, which zdfind's verse readers use, against the
// rules themselves: every byte value at every place of the 16, among bytes of all kinds.
TEST(WordBytes, SixteenAtOnceAreTheRulesByteByByte) {
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 16; ++at) {
            std::uint8_t bytes[16];
            for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
            bytes[at] = static_cast<std::uint8_t>(value);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const auto letters = static_cast<unsigned>(_mm_movemask_epi8(booktext::LetterBytes(v)));
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(booktext::WordEndBytes(v)));
            for (std::size_t i = 0; i < 16; ++i) {
                ASSERT_EQ((letters >> i) & 1, booktext::IsLetter(bytes[i]) ? 1u : 0u)
                    << int{bytes[i]} << " at " << i;
                ASSERT_EQ((ends >> i) & 1, booktext::EndsWord(bytes[i]) ? 1u : 0u)
                    << int{bytes[i]} << " at " << i;
            }
        }
    }
}
#endif

TEST_F(ScannerTest, WordEndingAtTheBlockEndAndExactBlockBook) {
    // Exactly 32,000 bytes, the last word ending on the last byte: one full block, then an empty
    // read whose zero bytes end the word.
    std::string text = Verse(1, 1, "a ");
    text = PadTo(text, kBlockSize - 4) + "last";
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kBlockSize));
    Collect step;
    Scan(text, step);
    EXPECT_EQ(step.Words(), (std::vector<std::string>{"a", "last"}));
}

struct BadByteCase {
    const char* name;
    std::string text;
    bool stops;
    friend void PrintTo(const BadByteCase& c, std::ostream* os) { *os << c.name; }
};

class BadBytes : public ScannerTest, public ::testing::WithParamInterface<BadByteCase> {};

// Every class of byte at a word start, in the middle and at block ends.
TEST_P(BadBytes, StopOnlyWhereAWordMayStartAndNotOnABlockEnd) {
    Collect step;
    const auto& c = GetParam();
    if (!c.stops) {
        Scan(c.text, step);
        EXPECT_EQ(Garbage(), "");
    } else {
        ScanExpectingStop(c.text, step);
        EXPECT_EQ(Garbage(), dir_ / "BOOK.TXT" + " 1:1\r\n");
    }
}

std::string Block1(std::string tail_of_block) {
    return PadTo(Verse(1, 1, "a "), kBlockSize - tail_of_block.size()) + tail_of_block;
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, BadBytes,
    ::testing::Values(BadByteCase{"TabBehindBlank", Verse(1, 1, "a \tb"), true},
                      BadByteCase{"ZeroByte", Verse(1, 1, std::string("a \0b", 4)), true},
                      BadByteCase{"HighByteAtWordStart", Verse(1, 1, "a \xe9t"), true},
                      BadByteCase{"Byte127IsText",
                                  Verse(1, 1,
                                        "a \x7f"
                                        "b"),
                                  false},
                      BadByteCase{"ControlAtBlockEnd", Block1("\x01") + "more", false},
                      BadByteCase{"ControlBeforeBlockEnd", Block1("\x01 ") + "more", true},
                      BadByteCase{"ControlFirstOfBlock2",
                                  Block1(" ") + "\x01"
                                                "more",
                                  true},
                      BadByteCase{"ControlLastOfBook", Verse(1, 1, "a \x02"), false},
                      BadByteCase{"ControlInMarker",
                                  std::string("\x1f\x01\x02\x03\x04"
                                              "1:1 \x01"),
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerTest, GarbageIsAppendedWithTheCurrentVerse) {
    testkit::WriteFile(dir_ / "Garbage", "OLD 1:1\r\n");
    Collect step;
    ScanExpectingStop(Verse(3, 4, "a ") + Verse(12, 200, "b \x05 c"), step, 9);
    EXPECT_EQ(Garbage(), "OLD 1:1\r\n" + (dir_ / "BOOK.TXT") + " 12:200\r\n");
    EXPECT_EQ(step.Words(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(step.events.back(), "<flush>");  // held-back words are out before the stop
}

TEST_F(ScannerTest, MissingOrDirectoryBookStopsWithMessage) {
    testkit::MakeDir(dir_ / "FOLDER.TXT");
    for (const std::string name : {"NOBOOK.TXT", "FOLDER.TXT"}) {
        console::ClearWindow();
        Collect step;
        std::string path = dir_ / name;
        try {
            EndOn(ScanBook(1, path, step, verse_));
            ADD_FAILURE() << "no stop for " << name;
        } catch (const ProgramExit& stop) {
            EXPECT_EQ(stop.status, kExitStopped);
        }
        EXPECT_EQ(Row(2), path + " - file not found");
    }
}

// A step that skips the rest of the verse after the word "x".
class Skipper : public Collect {
  public:
    explicit Skipper(AfterSkip after) : after_(after) {}
    void Word(const WordRecord& record) override {
        Collect::Word(record);
        if (record.Word() == "x") SkipToVerseMarker(after_);
    }

  private:
    AfterSkip after_;
};

TEST_F(ScannerTest, SkipToVerseMarkerPassesOverTheRestOfTheVerse) {
    // The bad byte behind the match is never looked at.
    const std::string text = Verse(1, 1, "a x b \x01 c ") + VerseMarkerText("2", "2", "four") + "d";
    Skipper pass(AfterSkip::kPassMarker);
    Scan(text, pass);
    EXPECT_EQ(pass.Described(),
              (std::vector<std::string>{"a@1.1.1", "x@1.1.1", "four@1.1.1", "@1.1.1", "d@1.1.1"}));
    verse_ = {};
    Skipper parse(AfterSkip::kParseMarker);
    Scan(text, parse);
    EXPECT_EQ(parse.Described(), (std::vector<std::string>{"a@1.1.1", "x@1.1.1", "d@1.2.2"}));
    EXPECT_EQ(Garbage(), "");
}

TEST_F(ScannerTest, SkipToVerseMarkerEndsAtTheEndOfTheText) {
    for (std::size_t size : {std::size_t{100}, static_cast<std::size_t>(kBlockSize),
                             static_cast<std::size_t>(kBlockSize) + 7}) {
        Skipper skip(AfterSkip::kParseMarker);
        Scan(PadTo(Verse(1, 1, "x y"), size, 'z'), skip);
        EXPECT_EQ(skip.Words(), (std::vector<std::string>{"x"}));
    }
}

}  // namespace
}  // namespace zd::scanner
