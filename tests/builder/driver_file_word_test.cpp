// zdbuild's word step in process: what reaches "TempCord.txt" and "BadWord", the exclusion list,
// and the words the concordance cannot place. The step hands its failures back through the scan
// as a Status; the stop the program makes of it is caught through the exit hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book_text.h"
#include "builder/file_word.h"
#include "builder_fixture.h"
#include "platform/console.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "settings/exclude.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::ExitTrap;
using platform::kExitStopped;
using platform::ProgramExit;

namespace {

using testkit::Verse;
using testkit::VerseMarkerText;

using testing_builder::Record;

class FileWordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        verse_ = {};
        Exclude({});
        console::ClearScreen();
        console::Window(1, 2, 80, 5);
    }
    // Loads an exclusion list of these lines (none: a missing file, so an empty list).
    void Exclude(const std::vector<std::string>& lines) {
        const std::string name = dir_ / "CONWORD.XCL";
        std::filesystem::remove(name);
        if (!lines.empty()) {
            std::string text;
            for (const auto& line : lines) text += line + "\r\n";
            testkit::WriteFile(name, text);
        }
        EndOn(settings::LoadExcludeList(name, excluded_));
    }
    // Scans `text` as book `book` through FileWord; returns the exit status of the stop the
    // program makes of what the scan hands back, -1 for none, or kEndedInsideTheScan when the
    // program was ended inside it (the step must hand its failures back as a Status instead).
    static constexpr int kEndedInsideTheScan = -2;
    int Build(const std::string& text, int book = 1) {
        path_ = dir_ / "BOOK.TXT";
        testkit::WriteFile(path_, text);
        console::Window(1, 2, 80, 5);  // as the driver sets it for every book
        FileWord step(path_, excluded_);
        platform::Status status;
        try {
            status = scanner::ScanBook(book, path_, step, verse_);
        } catch (const ProgramExit&) {
            return kEndedInsideTheScan;
        }
        try {
            EndOn(status);
        } catch (const ProgramExit& stop) {
            return stop.status;
        }
        return -1;
    }
    std::string TempCord() { return testkit::ReadFile(dir_ / "TempCord.txt"); }
    std::string BadWord() { return testkit::ReadFile(dir_ / "BadWord"); }
    static std::string Row(int r) {
        std::string row = console::Row(r);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }

    testkit::TempWorkDir dir_;
    std::string path_;
    scanner::VerseState verse_;
    settings::ExcludeList excluded_;
    ExitTrap trap_;
};

TEST_F(FileWordTest, SortsWordsIntoTempCordBadWordAndNothing) {
    Exclude({"the", "AND"});
    testkit::WriteFile(dir_ / "TempCord.txt", "old records");
    testkit::WriteFile(dir_ / "BadWord", "old lines\r\n");
    EXPECT_EQ(Build(Verse(3, 16, "For God so loved the world, 'tis 12 -- and o'er ") +
                        Verse(3, 17, "Sent"),
                    43),
              -1);
    EXPECT_EQ(TempCord(), Record("for", 43, 3, 16) + Record("god", 43, 3, 16) +
                              Record("so", 43, 3, 16) + Record("loved", 43, 3, 16) +
                              Record("world", 43, 3, 16) + Record("o'er", 43, 3, 16) +
                              Record("sent", 43, 3, 17));
    EXPECT_EQ(BadWord(), "'tis\r\n\r\n\r\n\r\n");  // 'tis, 12 and the two hyphens
}

TEST_F(FileWordTest, AnEmptyExclusionEntryDropsEmptyWords) {
    Exclude({"", "x"});
    EXPECT_EQ(Build(Verse(1, 1, "12 , x 'tis y")), -1);
    EXPECT_EQ(BadWord(), "'tis\r\n");
    EXPECT_EQ(TempCord(), Record("y", 1, 1, 1));
}

TEST_F(FileWordTest, ManyRecordsInOneVerseAreAllWritten) {
    // More than one held-back write's worth, in a verse with no marker to flush at.
    std::string text = Verse(1, 1);
    std::string expected;
    const int words = 2 * static_cast<int>(FileWord::kRecordsPerWrite) + 5;
    for (int i = 0; i < words; ++i) {
        std::string word(1, static_cast<char>('a' + i % 26));
        word += static_cast<char>('a' + (i / 26) % 26);
        text += word + " ";
        expected += Record(word, 2, 1, 1);
    }
    EXPECT_EQ(Build(text, 2), -1);
    EXPECT_EQ(TempCord(), expected);
    EXPECT_EQ(BadWord(), "");
}

// Records held back for many verses up to and past the point where they go out together, then
// verses longer than one write: every record reaches the file once, in order, whatever the held
// bytes stood at when a long verse began.
TEST_F(FileWordTest, RecordsHeldAcrossManyVersesAreAllWrittenInOrder) {
    Exclude({"zz"});
    const int per_write = static_cast<int>(FileWord::kRecordsPerWrite);
    const int to_fill = static_cast<int>(FileWord::kHeldBytes / scanner::kWordRecordSize);
    for (int before : {to_fill - per_write - 1, to_fill - 2, to_fill - 1, to_fill, to_fill + 1}) {
        SCOPED_TRACE(before);
        std::string text, expected;
        int verse = 1, words = 0;
        auto add = [&](int count) {
            text += Verse(1, verse);
            for (int i = 0; i < count; ++i, ++words) {
                std::string word(1, static_cast<char>('a' + words % 25));
                word += static_cast<char>('a' + (words / 25) % 25);
                text += word + " ";
                expected += Record(word, 3, 1, verse);
            }
            text += "zz ";  // excluded
            ++verse;
        };
        for (int left = before; left > 0; left -= 1000) add(std::min(left, 1000));
        add(2 * per_write + 1);
        add(per_write);
        text += "'bad ";  // a BadWord line, which writes the records held before it
        add(3);
        EXPECT_EQ(Build(text, 3), -1);
        EXPECT_EQ(TempCord(), expected);
        EXPECT_EQ(BadWord(), "'bad\r\n");
    }
}

struct RefusalCase {
    const char* name;
    std::string text;
    std::string temp_cord;  // what went out before the stop
    int row;                // the screen row of the message
    std::string message;    // after the book path
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refusals : public FileWordTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, StopWithALineNamingTheBookAndVerse) {
    const auto& c = GetParam();
    EXPECT_EQ(Build(c.text), kExitStopped);
    EXPECT_EQ(TempCord(), c.temp_cord);
    EXPECT_EQ(Row(c.row), path_ + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    FileWord, Refusals,
    ::testing::Values(RefusalCase{"WordBeforeFirstMarker", "In " + Verse(1, 1, "the"), "", 2,
                                  " - word before the first verse marker"},
                      RefusalCase{"Chapter256", Verse(1, 1, "a ") + Verse(256, 1, "b"),
                                  Record("a", 1, 1, 1), 4,
                                  " 256:1 - chapter or verse not 1 to 253"},
                      RefusalCase{"Verse254", Verse(2, 254, "b"), "", 4,
                                  " 2:254 - chapter or verse not 1 to 253"},
                      RefusalCase{"Verse255", Verse(2, 255, "b"), "", 4,
                                  " 2:255 - chapter or verse not 1 to 253"},
                      RefusalCase{"ChapterNotANumber", VerseMarkerText("x", "1") + "b", "", 4,
                                  " x:1 - chapter or verse not 1 to 253"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a record that would reach "TempCord.txt" is refused.
TEST_F(FileWordTest, UnplacedWordsThatGoNowhereAreNoError) {
    Exclude({"the"});
    EXPECT_EQ(Build("12 the " + Verse(1, 0, "'tis the -") + Verse(253, 253, "last")), -1);
    EXPECT_EQ(BadWord(), "\r\n'tis\r\n\r\n");
    EXPECT_EQ(TempCord(), Record("last", 1, 253, 253));
}

// Each book needs a marker of its own before its first word: the reference of the book scanned
// before would name the wrong book.
TEST_F(FileWordTest, TheNextBookNeedsItsOwnMarker) {
    EXPECT_EQ(Build(Verse(1, 1, "a"), 3), -1);
    EXPECT_EQ(Build("b " + Verse(1, 1, "c"), 2), kExitStopped);
    EXPECT_EQ(Row(2), path_ + " - word before the first verse marker");
}

TEST_F(FileWordTest, WorkFileThatCannotBeCreatedIsARuntimeError) {
    testkit::MakeDir(dir_ / "TempCord.txt");
    EXPECT_EQ(Build(Verse(1, 1, "a")), 5);
    EXPECT_EQ(BadWord(), "");  // created before "TempCord.txt" was tried
    EXPECT_TRUE(testkit::Exists(dir_ / "BadWord"));
}

}  // namespace
}  // namespace zd::builder
