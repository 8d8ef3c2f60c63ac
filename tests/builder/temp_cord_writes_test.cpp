// zdbuild's writes of "TempCord.txt": they go out many flushes at a time; with the test switch
// ZANDORE_ONE_WRITE_PER_FLUSH one per flush as they always did. Wherever the two
// could part (a real file-size limit met at, just before or just after the end of each
// one-per-flush write, or inside one; "BadWord" lines between them; a verse too long for one
// write; a verse text row 2 cannot keep; a stop of the scan; a book that ends with records held;
// a screen drawn live on a terminal) every file, the screen, standard output and error and the
// exit code must be those of one write per flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "book_text.h"
#include "builder/file_word.h"
#include "builder/run_sort.h"
#include "builder_fixture.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::builder {
namespace {

namespace fs = std::filesystem;
using testing_builder::Record;
using testkit::RunResult;

// A word of letters only, different for each n.
std::string WordFor(int n) {
    std::string word = "w";
    do {
        word += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

// A book text and where each write of one flush ends in "TempCord.txt" (the records of a verse
// up to a "BadWord" word or the verse's end, at most FileWord::kRecordsPerWrite of them).
struct BookText {
    std::string text;
    std::vector<std::size_t> ends;
    std::size_t huge_verse_start = 0;  // where the records of the verse of 2,000 words begin
    std::size_t odd_marker_at = 0;     // where the records behind the 9-character marker begin

    void Write(std::size_t& written, std::size_t& since_flush) {
        if (since_flush == 0) return;
        ends.push_back(written);
        since_flush = 0;
    }
};

// `verses` verses of 8 to 30 words; a word "12" (a "BadWord" line) in every 97th and in every
// other one from 400 to 420; verse 150 has 2,000 words; verse 60's marker reads "001:0002"
// (chapter 1, verse 2, shown as written).
BookText MakeBook(int verses) {
    BookText book;
    std::size_t written = 0, since_flush = 0;
    int word = 0;
    for (int v = 1; v <= verses; ++v) {
        const int chapter = 1 + (v - 1) / 200, number = 1 + (v - 1) % 200;
        book.Write(written, since_flush);  // the marker flushes the verse before
        if (v == 60) {
            book.text += testkit::VerseMarkerText("001", "0002");
            book.odd_marker_at = written;
        } else {
            book.text += testkit::Verse(chapter, number);
        }
        if (v == 150) book.huge_verse_start = written;
        const int words = v == 150 ? 2000 : 8 + (v * 7) % 23;
        for (int w = 0; w < words; ++w) {
            if ((v % 97 == 0 || (v >= 400 && v <= 420 && v % 2 == 0)) && w == words / 2) {
                book.Write(written, since_flush);
                book.text += "12 ";
            }
            if (since_flush == FileWord::kRecordsPerWrite) book.Write(written, since_flush);
            book.text += WordFor(word++ % 5000) + (w % 11 == 10 ? "\r\n" : " ");
            written += scanner::kWordRecordSize;
            ++since_flush;
        }
    }
    book.Write(written, since_flush);
    return book;
}

class TempCordWrites : public testkit::DriveCTest {
  protected:
    void Book(const std::string& bytes) { testkit::WriteFile(Data("GEN.TXT"), bytes); }

    // zdbuild 1 1 in a new work folder, under a file-size limit, one write per flush or not:
    // what it printed and exited with, and every file it left (the book text aside).
    struct Outcome {
        RunResult run;
        std::map<std::string, std::string> files;
    };
    Outcome Build(long long size_limit, bool one_write_per_flush) {
        EmptyWork();
        fs::remove(Data("ZANDORE.KJV"));
        testkit::RunOptions options;
        if (one_write_per_flush) options.env["ZANDORE_ONE_WRITE_PER_FLUSH"] = "1";
        if (one_write_per_flush && on_terminal_) options.env["ZANDORE_MERGE_BY_STEP"] = "1";
        options.terminal = on_terminal_;
        options.max_file_bytes = size_limit;
        options.timeout_seconds = 60;
        Outcome outcome;
        outcome.run = Program("zdbuild", {"1", "1"}, options);
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            if (!entry.is_regular_file() || entry.path().filename() == "GEN.TXT") continue;
            outcome.files[fs::relative(entry.path(), dir_.path()).string()] =
                testkit::ReadFile(entry.path().string());
        }
        return outcome;
    }

    // The same run both ways; the outcome of one write per flush.
    Outcome ExpectSameBothWays(long long size_limit, const std::string& when) {
        Outcome together = Build(size_limit, false);
        Outcome alone = Build(size_limit, true);
        EXPECT_EQ(together.run.exit_code, alone.run.exit_code) << when;
        if (!on_terminal_) {
            EXPECT_EQ(together.run.out, alone.run.out) << when;
        }
        EXPECT_EQ(together.run.err, alone.run.err) << when;
        EXPECT_EQ(together.run.screen, alone.run.screen) << when;
        EXPECT_EQ(together.files.size(), alone.files.size()) << when;
        for (const auto& [name, bytes] : alone.files) {
            auto it = together.files.find(name);
            if (it == together.files.end()) {
                ADD_FAILURE() << when << ": " << name << " missing";
            } else if (it->second != bytes) {
                ADD_FAILURE() << when << ": " << name << " differs (" << it->second.size()
                              << " bytes against " << bytes.size() << ")";
            }
        }
        return alone;
    }

    // Standard output a terminal: the screen drawn live. One write per flush then also takes
    // every merge step, as a build on a terminal once did.
    bool on_terminal_ = false;
};

// The limit at, beside and inside the writes around the places where held writes go out
// together or alone: the book's first writes, a stretch in the middle of what is held, the
// first request of many writes, the long verse's two writes, the odd marker, the last writes of
// the book (held when it ends) and a limit the book fits under.
TEST_F(TempCordWrites, FileSizeLimitAtEveryKindOfPlaceStopsAsOneWritePerFlush) {
    const BookText book = MakeBook(600);
    Book(book.text);
    const std::vector<std::size_t>& ends = book.ends;
    ASSERT_GT(ends.back(), 3 * FileWord::kHeldBytes) << "the book must outgrow several requests";

    auto first_end_from = [&](std::size_t at) {
        return *std::lower_bound(ends.begin(), ends.end(), at);
    };
    // Not below 3,000 bytes: the limit holds for the screen's file too.
    std::vector<std::size_t> places = {first_end_from(3000),
                                       first_end_from(3001),
                                       first_end_from(30000),
                                       first_end_from(FileWord::kHeldBytes),
                                       first_end_from(FileWord::kHeldBytes + 1),
                                       book.odd_marker_at,
                                       first_end_from(book.odd_marker_at + 1),
                                       book.huge_verse_start,
                                       book.huge_verse_start + FileWord::kRecordsPerWrite * 19,
                                       ends[ends.size() - 2],
                                       ends.back()};
    int stopped = 0;
    for (std::size_t place : places) {
        for (std::size_t at : {place - 1, place, place + 1, place + 7, place + 19}) {
            const auto limit = static_cast<long long>(at);
            const std::string when = "limit " + std::to_string(limit);
            Outcome outcome = ExpectSameBothWays(limit, when);
            if (limit < static_cast<long long>(ends.back())) {
                ++stopped;
                EXPECT_EQ(outcome.run.exit_code, 1) << when;
                EXPECT_EQ(static_cast<long long>(outcome.files["work/TempCord.txt"].size()), limit)
                    << when;
                EXPECT_NE(outcome.run.Row(3).find("Write error 0 on TempCord.txt"),
                          std::string::npos)
                    << when << ": " << outcome.run.Row(3);
            }
        }
    }
    EXPECT_GT(stopped, 40);
    Outcome done = ExpectSameBothWays(1 << 24, "no limit felt");
    EXPECT_EQ(done.run.exit_code, 0) << done.run.out << done.run.err;
    EXPECT_EQ(done.files["work/TempCord.txt"].size(), ends.back());
}

// The scan's own stops in the middle of what is held, with and without a limit just before
// them: everything held before goes out (or fails) first, in the order of one write per flush.
TEST_F(TempCordWrites, StopsOfTheScanComeAfterTheWritesBeforeThem) {
    const BookText book = MakeBook(400);
    struct Case {
        const char* name;
        std::string insert;  // put in at the start of verse 300
    };
    const Case cases[] = {
        {"a bad byte (Garbage)", std::string("word \x01 more ")},
        {"a verse of chapter 0", testkit::VerseMarkerText("0", "5") + "refused "},
        {"a word starting below a (BadWord)", "9lives "},
    };
    // The start of verse 300: its marker, found from the 300th marker byte.
    std::size_t at = 0;
    for (int n = 1; n < 300; ++n) at = book.text.find(testkit::kVerseMarkerByte, at + 1);
    for (const Case& c : cases) {
        std::string text = book.text;
        text.insert(at, c.insert);
        Book(text);
        ExpectSameBothWays(1 << 24, c.name);
        Outcome alone = Build(1 << 24, true);
        const std::size_t held = alone.files["work/TempCord.txt"].size();
        ASSERT_GT(held, 2 * FileWord::kHeldBytes) << c.name;
        for (std::size_t limit : {held - 300, held - 19, held - 1}) {
            ExpectSameBothWays(static_cast<long long>(limit),
                               std::string(c.name) + ", limit " + std::to_string(limit));
        }
    }
}

// On a terminal, where the screen is drawn as it changes, the writes go out together too: a
// limit at, beside or inside them, a scan's stop and a whole build end as one write per flush.
TEST_F(TempCordWrites, OnATerminalTheyEndAsOneWritePerFlush) {
    on_terminal_ = true;
    BookText book = MakeBook(600);
    book.text.insert(book.text.size() / 2, "word \x01 more ");  // Garbage: the scan stops
    Book(book.text);
    Outcome stopped = ExpectSameBothWays(1 << 24, "a bad byte");
    EXPECT_EQ(stopped.run.exit_code, 1);
    Book(MakeBook(600).text);
    for (std::size_t place : {FileWord::kHeldBytes, 3 * FileWord::kHeldBytes}) {
        const std::size_t end = *std::lower_bound(book.ends.begin(), book.ends.end(), place);
        for (std::size_t at : {end - 1, end, end + 7}) {
            const std::string when = "terminal, limit " + std::to_string(at);
            Outcome outcome = ExpectSameBothWays(static_cast<long long>(at), when);
            EXPECT_EQ(outcome.run.exit_code, 1) << when;
            EXPECT_EQ(outcome.files["work/TempCord.txt"].size(), at) << when;
        }
    }
    Outcome done = ExpectSameBothWays(1 << 24, "terminal, no limit felt");
    EXPECT_EQ(done.run.exit_code, 0) << done.run.err;
    EXPECT_EQ(done.run.out.rfind("\x1b[2J", 0), 0u) << "not drawn live";
    EXPECT_EQ(done.run.Row(1), "GEN.TXT");
}

// More records than a book may have: the writes ended before the word that is one too many are
// in "TempCord.txt", the records of its own verse since the last flush are not.
TEST_F(TempCordWrites, TooLargeABookStopsWithTheWritesEndedBeforeIt) {
    std::string text;
    const int words = static_cast<int>(kMaxBookRecords) + 5;
    for (int w = 0; w < words; ++w) {
        if (w % 25 == 0) text += testkit::Verse(1 + w / 25 / 200, 1 + w / 25 % 200);
        text += WordFor(w % 3000) + " ";
    }
    Book(text);
    Outcome alone = ExpectSameBothWays(1 << 26, "too large");
    EXPECT_EQ(alone.run.exit_code, 1);
    EXPECT_EQ(alone.files["work/TempCord.txt"].size() % (25 * scanner::kWordRecordSize), 0u);
}

// The point of the two ways: the records of many verses go out in one request, and one request
// per flush only when the test switch asks for it. The fault switch armed (at an operation the
// run never reaches) leaves the requests as they are, so that a fault walk meets the writes a
// user's run makes.
TEST_F(TempCordWrites, ManyVersesGoOutInOneRequest) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace (apt-get install strace)";
    const BookText book = MakeBook(600);
    Book(book.text);
    // The size of each write request to "TempCord.txt", in order.
    auto requests = [&](std::map<std::string, std::string> env) {
        EmptyWork();
        testkit::RunOptions options;
        options.env = Env();
        options.env.merge(env);
        // The leak check of a sanitizer build cannot run under ptrace.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
        const std::string log = dir_ / "writes";
        RunResult run = testkit::Run(
            "/usr/bin/strace",
            {"-f", "-y", "-e", "trace=write", "-o", log, testkit::ProgramPath("zdbuild"), "1", "1"},
            dir_ / "work", options);
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        std::ifstream in(log);
        std::vector<std::string> sizes;
        for (std::string line; std::getline(in, line);) {
            if (line.find("TempCord.txt>") == std::string::npos) continue;
            sizes.push_back(line.substr(line.rfind(", ") + 2));  // "65536) = 65536"
        }
        return sizes;
    };
    const std::size_t alone = requests({{"ZANDORE_ONE_WRITE_PER_FLUSH", "1"}}).size();
    if (alone == 0) GTEST_SKIP() << "strace traced nothing here (no ptrace?)";
    EXPECT_EQ(alone, book.ends.size());
    const std::vector<std::string> together = requests({});
    // One request per kHeldBytes, plus one at each "BadWord" line and at the odd marker.
    EXPECT_LT(together.size(), book.ends.size() / 4);
    EXPECT_GT(together.size(), 0u);
    EXPECT_EQ(requests({{"ZANDORE_FAULT_AT", "2000000000"}}), together)
        << "the fault switch changes how the writes go out";
}

}  // namespace
}  // namespace zd::builder
