// zdconv's stops: the usage text, files that cannot be opened, an input already converted, an
// output that is the input, failed writes and reads. Every one exits 1 with its message at the
// place the screen's cursor had reached, and leaves the output as it was: the conversion goes
// into ZDCONV.$$$ beside it, which every stop removes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"
#include "v2_fixture.h"
#include "zdconv_run.h"

namespace zd::converter_test {

using concordance::ConcordanceEntry;

namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunOptions;
using testkit::RunResult;
using testkit::TempDir;
using testkit::WriteFile;

const std::string kUsage1 =
    "This program will convert a Trovelin concordace Version 2 to a Version";
const std::string kUsage2 = "concordance. To run it, please read the documentation in ZANDORE.PRN.";
const std::string kOneEntry = Bytes({97, 98, 190, 3, 16});

std::vector<std::string> Listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
        names.push_back(fs::relative(item.path(), dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The usage text from `row` on: an empty line, its two lines, an empty line.
void ExpectUsageAt(const RunResult& run, int row) {
    EXPECT_EQ(run.Row(row), "");
    EXPECT_EQ(run.Row(row + 1), kUsage1);
    EXPECT_EQ(run.Row(row + 2), kUsage2);
    for (int r = row + 3; r <= 25; ++r) EXPECT_EQ(run.Row(r), "") << "row " << r;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ZdconvUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ZdconvUsage, ShowsTheUsageTextAndTouchesNoFile) {
    TempDir dir;
    WriteFile(dir / "in.v2", kOneEntry);
    RunResult run = Zdconv(dir, GetParam().args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(1).substr(0, 6), "ZDCONV");
    ExpectUsageAt(run, 2);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"in.v2"});
    EXPECT_EQ(ReadFile(dir / "in.v2"), kOneEntry);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZdconvUsage,
                         ::testing::Values(UsageCase{"NoArguments", {}},
                                           UsageCase{"InputOnly", {"in.v2"}},
                                           UsageCase{"EmptyInput", {"", "out.v3"}},
                                           UsageCase{"EmptyOutput", {"in.v2", ""}}));

struct OpenCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // row 2
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class ZdconvOpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ZdconvOpenFailure, NamesTheFileAndTheDosError) {
    const OpenCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.v2", kOneEntry);
    testkit::MakeDir(dir / "folder");
    std::vector<std::string> before = Listing(dir);
    RunResult run = Zdconv(dir, c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(2), c.message);
    ExpectUsageAt(run, 3);
    EXPECT_EQ(Listing(dir), before) << "a file was created";
    EXPECT_EQ(ReadFile(dir / "in.v2"), kOneEntry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZdconvOpenFailure,
    ::testing::Values(
        OpenCase{"InputMissing", {"nosuch.v2", "out.v3"}, "Input File nosuch.v2 error 2"},
        OpenCase{"InputPathMissing", {"nodir\\in.v2", "out.v3"}, "Input File nodir\\in.v2 error 3"},
        OpenCase{"InputIsAFolder", {"folder", "out.v3"}, "Input File folder error 5"},
        OpenCase{"InputOnAnUnmappedDrive", {"Q:IN.V2", "out.v3"}, "Input File Q:IN.V2 error 3"},
        OpenCase{
            "OutputPathMissing", {"in.v2", "nodir\\out.v3"}, "Output File nodir\\out.v3 error 3"},
        OpenCase{"OutputIsAFolder", {"in.v2", "FOLDER"}, "Output File FOLDER error 5"},
        OpenCase{
            "OutputOnAnUnmappedDrive", {"in.v2", "Q:OUT.V3"}, "Output File Q:OUT.V3 error 3"}));

TEST(ZdconvRefusal, InputAlreadyConvertedLeavesTheOutputAsItWas) {
    TempDir dir;
    const std::string v3 = Converted({{"ab", Bytes({2, 3, 16})}});
    WriteFile(dir / "in.kjv", v3);
    WriteFile(dir / "out.kjv", "old contents");
    RunResult run = Zdconv(dir, {"in.kjv", "out.kjv"});
    EXPECT_EQ(run.exit_code, 1);
    // The message follows the input count, after a blank and a line break.
    EXPECT_EQ(run.Row(4), "    In         8");
    EXPECT_EQ(run.Row(5), "The concordance you selected has already been converted.");
    for (int r = 6; r <= 25; ++r) EXPECT_EQ(run.Row(r), "") << "row " << r;
    EXPECT_EQ(ReadFile(dir / "out.kjv"), "old contents");
    EXPECT_EQ(ReadFile(dir / "in.kjv"), v3);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"in.kjv", "out.kjv"}));
}

// The output names the input, spelled in another way: refused before anything is created, so
// the input keeps every byte.
struct SameFileCase {
    const char* name;
    std::string output;
};
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class ZdconvSameFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(ZdconvSameFile, IsRefusedAndTheInputStaysWhole) {
    const SameFileCase& c = GetParam();
    TempDir dir;
    const std::string input = V2Bytes(Varied(50));
    testkit::MakeDir(dir / "sub");
    WriteFile(dir / "sub/in.v2", input);
    ASSERT_EQ(::symlink("sub/in.v2", (dir / "link.v2").c_str()), 0);
    ASSERT_EQ(::link((dir / "sub/in.v2").c_str(), (dir / "hard.v2").c_str()), 0);
    std::vector<std::string> before = Listing(dir);
    RunResult run =
        Zdconv(dir, {"sub\\in.v2", c.output}, {.env = {{"ZANDORE_DRIVE_E", dir.path()}}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(2),
              "Input File sub\\in.v2 and Output File " + c.output + " are the same file.");
    EXPECT_EQ(run.Row(3), "Nothing was written: the output must be another file.");
    for (int r = 4; r <= 25; ++r) EXPECT_EQ(run.Row(r), "") << "row " << r;
    EXPECT_EQ(ReadFile(dir / "sub/in.v2"), input);
    EXPECT_EQ(Listing(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZdconvSameFile,
                         ::testing::Values(SameFileCase{"SameName", "sub\\in.v2"},
                                           SameFileCase{"OtherSeparator", "sub/in.v2"},
                                           SameFileCase{"OtherCase", "SUB\\IN.V2"},
                                           SameFileCase{"DotFolder", ".\\sub\\in.v2"},
                                           SameFileCase{"SymbolicLink", "link.v2"},
                                           SameFileCase{"HardLink", "HARD.V2"},
                                           SameFileCase{"DriveMapping", "E:\\SUB\\IN.V2"},
                                           SameFileCase{"DriveWithoutRoot", "E:sub\\in.v2"}));

TEST(ZdconvRefusal, AnotherFileBesideTheInputIsNoSameFile) {
    TempDir dir;
    WriteFile(dir / "in.v2", kOneEntry);
    WriteFile(dir / "in2.v2", kOneEntry);  // same bytes, another file
    RunResult run = Zdconv(dir, {"in.v2", "in2.v2"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "in2.v2"), Bytes({255, 97, 98, 254, 2, 3, 16, 0}));
}

// A disk that fills in the second write: nothing of the conversion stays.
TEST(ZdconvWriteFailure, FullDiskStopsWithTheCountsOfTheShortWrite) {
    TempDir dir;
    testkit::MakeDir(dir / "d");
    std::vector<ConcordanceEntry> entries = {{"ab", References(22000)}};
    WriteFile(dir / "in.v2", V2Bytes(entries));
    RunResult run =
        Zdconv(dir, {"in.v2", "D:OUT.V3"},
               {.env = {{"ZANDORE_DRIVE_D", dir / "d"}, {"ZANDORE_DISK_SIZE_D", "40000"}}});
    EXPECT_EQ(run.exit_code, 1);
    // The second block was read before the second write; the message follows its count.
    EXPECT_EQ(run.Row(4), "    In     64000ioresult = 0 Result = 8000 BufOutSize = 32000");
    EXPECT_EQ(run.Row(5), "Disaster writing Master output probable disk full");
    EXPECT_EQ(run.Row(7), "    ab");
    EXPECT_EQ(run.Row(11), "");
    EXPECT_TRUE(fs::is_empty(dir / "d"));
}

TEST(ZdconvWriteFailure, WriteErrorShowsItsDosNumber) {
    TempDir dir;
    WriteFile(dir / "in.v2", kOneEntry);
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"},
                           {.env = {{"ZANDORE_FAULT_AT", "1"},
                                    {"ZANDORE_FAULT_OPS", "write"},
                                    {"ZANDORE_FAULT_ERROR", "5"}}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(4), "    In         5");
    EXPECT_EQ(run.Row(5), "");
    // The word was the last thing shown; the message goes on from there.
    EXPECT_EQ(run.Row(7), "    abioresult = 5 Result = 0 BufOutSize = 8");
    EXPECT_EQ(run.Row(8), "Disaster writing Master output probable disk full");
    EXPECT_EQ(run.Row(11), "");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"in.v2"});
}

// A read that fails is reported as such; nothing of the conversion is passed off as a finished,
// shorter concordance, and the concordance the output named stays.
TEST(ZdconvReadFailure, FailedReadIsReportedNotTakenForTheEnd) {
    struct Case {
        const char* read;  // which read fails
        int row;           // where the message starts
    };
    std::vector<ConcordanceEntry> entries = Varied(3000);
    const std::string input = V2Bytes(entries);
    ASSERT_GT(input.size(), 64000u);
    for (const Case& c : {Case{"1", 2}, Case{"2", 8}, Case{"3", 8}}) {
        SCOPED_TRACE(std::string("read ") + c.read);
        TempDir dir;
        WriteFile(dir / "in.v2", input);
        WriteFile(dir / "out.v3", "the old concordance");
        RunResult run = Zdconv(dir, {"in.v2", "out.v3"},
                               {.env = {{"ZANDORE_FAULT_AT", c.read},
                                        {"ZANDORE_FAULT_OPS", "read"},
                                        {"ZANDORE_FAULT_ERROR", "30"}}});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.Row(c.row), "Input File in.v2 read error 30");
        EXPECT_EQ(run.Row(c.row + 1), "Output File out.v3 is unchanged.");
        for (int r = 1; r <= 25; ++r) EXPECT_NE(run.Row(r).rfind("Number of", 0), 0u) << r;
        EXPECT_EQ(ReadFile(dir / "in.v2"), input);
        EXPECT_EQ(ReadFile(dir / "out.v3"), "the old concordance");
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"in.v2", "out.v3"}));
    }
}

// Version 3 keeps 0, 254 and 255 for its separators: a version 2 reference whose chapter or verse
// byte holds one, or that the end of the data cuts off, stops the conversion before the byte is
// put. Readers would take it for the end of the data or for an entry marker or word end. So does
// a word the data end behind: the final 0 would stand where its 254 belongs; data that begin with
// a reference: its entry would have no word; and a 188 directly behind a reference, which opens
// no entry there and would be copied among the references.
struct UnstorableCase {
    std::string name;
    std::string input;
    std::vector<std::string> message;  // from `row` on
    int row;                           // where the cursor was: behind In, Out or the word
    std::string word;                  // the word row 7 shows, unless the message covers it
};
void PrintTo(const UnstorableCase& c, std::ostream* os) { *os << c.name; }

const std::string kIncomplete = "Output File out.v3 was not created.";

std::string HoldsLine(const std::string& word, std::size_t offset, int value) {
    return "Input File in.v2: a reference of \"" + word + "\" at offset " + std::to_string(offset) +
           " holds " + std::to_string(value) + ".";
}
const std::string kCannotStore =
    "A version 3 concordance cannot store 0, 254 or 255 in a reference.";

// An entry of a word of `length` letters and `before` references, whose next reference holds
// `value` as its chapter or verse, and more behind it: that reference's book byte stands at
// input offset length + 3 * before, two bytes behind it in the output (255 and 254 go first).
UnstorableCase Straddling(const std::string& where, std::size_t length, int before, bool chapter,
                          int value, int row) {
    std::string bad = chapter ? Bytes({1, value, 7}) : Bytes({1, 7, value});
    std::vector<ConcordanceEntry> entries = {
        {std::string(length, 'q'), References(before, 1) + bad + Bytes({66, 1, 1})},
        {"zz", Bytes({66, 2, 2})}};
    std::size_t offset = length + 3 * static_cast<std::size_t>(before) + (chapter ? 1 : 2);
    return {where + (chapter ? "Chapter" : "Verse") + std::to_string(value),
            V2Bytes(entries),
            {HoldsLine(std::string(length, 'q'), offset, value), kCannotStore, kIncomplete},
            row,
            std::string(length, 'q')};
}

std::vector<UnstorableCase> UnstorableCases() {
    std::vector<UnstorableCase> cases;
    for (int value : {0, 254, 255}) {
        for (bool chapter : {true, false}) {
            std::string position =
                std::string(chapter ? "Chapter" : "Verse") + std::to_string(value);
            std::string bad = chapter ? Bytes({value, 7}) : Bytes({7, value});
            // Deep inside the first blocks; the word was shown last.
            std::vector<ConcordanceEntry> first = {{"ab", Bytes({1}) + bad + Bytes({2, 1, 1})},
                                                   {"cd", Bytes({5, 1, 1})}};
            cases.push_back({"FirstReference" + position,
                             V2Bytes(first),
                             {HoldsLine("ab", chapter ? 3 : 4, value), kCannotStore, kIncomplete},
                             8,
                             "ab"});
            // The second reference of the second entry: the message names that entry's word.
            std::vector<ConcordanceEntry> later = {{"ab", Bytes({1, 1, 1, 1, 1, 2})},
                                                   {"cd", Bytes({1, 2, 3, 1}) + bad}};
            cases.push_back({"LaterEntry" + position,
                             V2Bytes(later),
                             {HoldsLine("cd", chapter ? 14 : 15, value), kCannotStore, kIncomplete},
                             8,
                             "cd"});
            // Book byte at input offset 31994: the last reference the 4-byte copy takes in the
            // first blocks (its output ends at 31999); nothing written yet.
            cases.push_back(Straddling("At31994", 2, 10664, chapter, value, 8));
            // 31996: the chapter fills the first output block.
            cases.push_back(Straddling("At31996", 1, 10665, chapter, value, chapter ? 8 : 6));
            // 31997: the book byte fills the first output block, the rest is in the first input
            // block.
            cases.push_back(Straddling("At31997", 2, 10665, chapter, value, 6));
            // 31998: the verse is the first byte of the second input block, whose read moves
            // the cursor to row 4.
            cases.push_back(Straddling("At31998", 3, 10665, chapter, value, chapter ? 6 : 5));
            // 31999: chapter and verse in the second input block.
            cases.push_back(Straddling("At31999", 1, 10666, chapter, value, 5));
            // Deep in the second input block: offsets count from the start of the file.
            cases.push_back(Straddling("At40000", 1, 13333, chapter, value, 5));
        }
    }
    // The word as the screen holds it: 17 letters and "..." if longer.
    const std::string long_word = "abcdefghijklmnopqrst";
    std::vector<ConcordanceEntry> longer = {{long_word, Bytes({1, 255, 1})}};
    cases.push_back({"LongWord",
                     V2Bytes(longer),
                     {HoldsLine("abcdefghijklmnopq...", 21, 255), kCannotStore, kIncomplete},
                     8,
                     long_word.substr(0, 17)});
    // The end of the data cuts a reference off: a 0 from the cleared buffer would be put.
    auto ends = [](std::size_t offset, const std::string& word) {
        return "Input File in.v2: the data end at offset " + std::to_string(offset) +
               " inside a reference of \"" + word + "\".";
    };
    cases.push_back({"EndBeforeTheChapter", Bytes({97, 190}), {ends(2, "a"), kIncomplete}, 8, "a"});
    cases.push_back(
        {"EndBeforeTheVerse", Bytes({97, 190, 5}), {ends(3, "a"), kIncomplete}, 8, "a"});
    // Input of exactly one block that ends behind a book byte, or a book and a chapter byte:
    // the missing byte is met through the empty second read.
    std::vector<ConcordanceEntry> book_last = {{"a", References(10666) + Bytes({1})}};
    cases.push_back(
        {"BlockEndsBehindABookByte", V2Bytes(book_last), {ends(32000, "a"), kIncomplete}, 5, "a"});
    std::vector<ConcordanceEntry> chapter_last = {{"abc", References(10665) + Bytes({1, 9})}};
    cases.push_back({"BlockEndsBehindAChapterByte",
                     V2Bytes(chapter_last),
                     {ends(32000, "abc"), kIncomplete},
                     5,
                     "abc"});
    // The data end behind letters before their first reference: the final 0 would follow the
    // word where its 254 belongs, and readers would take it into the word.
    auto no_reference = [](const std::string& word, std::size_t offset) {
        return "Input File in.v2: the word \"" + word +
               "\" has no reference; the data end at offset " + std::to_string(offset) + ".";
    };
    cases.push_back({"ZeroBehindTheFirstWord",
                     Bytes({97, 98, 0}),
                     {no_reference("ab", 2), kIncomplete},
                     5,
                     ""});
    // A 0 that is not the input's last byte: taken for the end, it dropped what follows.
    auto stray = [](std::size_t offset) {
        return "Input File in.v2: a 0 at offset " + std::to_string(offset) +
               ", before the end of the data.";
    };
    const std::string kOnlyLast = "A version 2 concordance holds a 0 only as its last byte.";
    cases.push_back({"ZeroFirstThenMore",
                     Bytes({0, 97, 190, 1, 1}),
                     {stray(0), kOnlyLast, kIncomplete},
                     5,
                     ""});
    cases.push_back({"ZeroInsideAWord",
                     Bytes({97, 98, 0, 99, 190, 1, 1}),
                     {stray(2), kOnlyLast, kIncomplete},
                     5,
                     ""});
    cases.push_back({"ZeroAfterAReferenceThenMore",
                     Bytes({97, 189, 1, 1, 0, 98, 189, 1, 1}),
                     {stray(4), kOnlyLast, kIncomplete},
                     8,
                     "a"});
    // The 0 last in a full first block, with more behind it: met through the next read.
    std::vector<ConcordanceEntry> zero_at_31999 = {{"a", References(10666)}};
    cases.push_back({"ZeroLastInAFullBlockThenMore",
                     V2Bytes(zero_at_31999) + Bytes({0, 98, 189, 1, 1}),
                     {stray(31999), kOnlyLast, kIncomplete},
                     5,
                     "a"});
    cases.push_back({"FileEndsBehindAWord",
                     Bytes({97, 189, 1, 1, 98, 99}),
                     {no_reference("bc", 6), kIncomplete},
                     8,
                     "a"});
    std::vector<ConcordanceEntry> word_last = {{"a", References(10666)}, {"b", ""}};
    cases.push_back({"BlockEndsBehindAWord",
                     V2Bytes(word_last),
                     {no_reference("b", 32000), kIncomplete},
                     5,
                     "a"});
    // A book byte first: the entry would be 255 and 254 with no word between them.
    const std::string kBeforeAnyWord =
        "Input File in.v2: a reference at offset 0 comes before any word.";
    const std::string kNoWord = "A version 3 concordance cannot store an entry without a word.";
    cases.push_back({"ReferenceBeforeAnyWord",
                     Bytes({189, 112, 1}),
                     {kBeforeAnyWord, kNoWord, kIncomplete},
                     5,
                     ""});
    // ... met before the reference's own bytes are looked at.
    cases.push_back({"ReferenceBeforeAnyWordHolding0",
                     Bytes({190, 0, 1, 97, 190, 1, 1}),
                     {kBeforeAnyWord, kNoWord, kIncomplete},
                     5,
                     ""});
    // A 188 directly behind a reference: neither a word's first letter there nor a book byte.
    auto behind = [](std::size_t offset, const std::string& word) {
        return "Input File in.v2: a 188 at offset " + std::to_string(offset) +
               ", directly behind a reference of \"" + word + "\".";
    };
    const std::string kNeither = "Behind a reference, 188 opens no word and is no book byte.";
    cases.push_back({"Byte188BehindAReference",
                     Bytes({97, 98, 189, 1, 1, 188, 99, 100, 189, 1, 2}),
                     {behind(5, "ab"), kNeither, kIncomplete},
                     8,
                     "ab"});
    cases.push_back({"Byte188BehindTheLastReference",
                     Bytes({97, 98, 189, 1, 1, 188}),
                     {behind(5, "ab"), kNeither, kIncomplete},
                     8,
                     "ab"});
    cases.push_back({"Byte188ThenTheEnd",
                     Bytes({97, 189, 1, 1, 188, 0, 98}),
                     {behind(4, "a"), kNeither, kIncomplete},
                     8,
                     "a"});
    cases.push_back({"Byte188BehindALaterEntry",
                     V2Bytes({{"ab", Bytes({1, 1, 1})}, {"cd", Bytes({2, 2, 2, 2, 2, 3})}}) +
                         Bytes({188, 189, 1, 1}),
                     {behind(13, "cd"), kNeither, kIncomplete},
                     8,
                     "cd"});
    // The last byte the 4-byte copy sees in the first blocks, and the first of the second input
    // block, met through its read.
    std::vector<ConcordanceEntry> to_31999 = {{"a", References(10666)}};
    cases.push_back({"Byte188At31999",
                     V2Bytes(to_31999) + Bytes({188, 189, 1, 1}),
                     {behind(31999, "a"), kNeither, kIncomplete},
                     6,
                     "a"});
    std::vector<ConcordanceEntry> to_32000 = {{"ab", References(10666)}};
    cases.push_back({"Byte188At32000",
                     V2Bytes(to_32000) + Bytes({188, 189, 1, 1}),
                     {behind(32000, "ab"), kNeither, kIncomplete},
                     5,
                     "ab"});
    return cases;
}

class ZdconvUnstorable : public ::testing::TestWithParam<UnstorableCase> {};

TEST_P(ZdconvUnstorable, StopsBeforeTheByteAndCreatesNoOutput) {
    const UnstorableCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.v2", c.input);
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(run.exit_code, 1);
    for (std::size_t i = 0; i < c.message.size(); ++i) {
        EXPECT_EQ(run.Row(c.row + static_cast<int>(i)), c.message[i]) << "row " << c.row + i;
    }
    const int after = c.row + static_cast<int>(c.message.size());
    if (after <= 7) {
        EXPECT_EQ(run.Row(7), c.word.empty() ? "" : "    " + c.word);
    }
    for (int r = std::max(after, 8); r <= 25; ++r) EXPECT_EQ(run.Row(r), "") << "row " << r;
    EXPECT_EQ(ReadFile(dir / "in.v2"), c.input);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"in.v2"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ZdconvUnstorable, ::testing::ValuesIn(UnstorableCases()),
                         [](const ::testing::TestParamInfo<UnstorableCase>& info) {
                             return info.param.name;
                         });

// A stop over an existing concordance says so, and leaves it as it was.
TEST(ZdconvUnstorable, OverAnExistingOutputLeavesItAsItWas) {
    TempDir dir;
    WriteFile(dir / "in.v2", Bytes({97, 190, 1, 255}));
    WriteFile(dir / "out.v3", "the old concordance");
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(8), HoldsLine("a", 3, 255));
    EXPECT_EQ(run.Row(9), kCannotStore);
    EXPECT_EQ(run.Row(10), "Output File out.v3 is unchanged.");
    EXPECT_EQ(ReadFile(dir / "out.v3"), "the old concordance");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"in.v2", "out.v3"}));
}

// The output names an existing concordance and a file operation of the run fails, each in turn
// (DOS error 5 on any operation, a write the disk cuts short, or a kill just before it): the
// concordance is replaced by the whole conversion when the run ends with exit 0, and otherwise
// stays as it was (a kill after the rename leaves the conversion, its record not yet written).
// Only a kill leaves ZDCONV.$$$ behind.
TEST(ZdconvFaultWalk, AnExistingOutputIsReplacedWholeOrNotAtAll) {
    const std::vector<ConcordanceEntry> entries = Varied(3000);
    const std::string input = V2Bytes(entries), converted = Converted(entries);
    ASSERT_GT(input.size(), 64000u);
    const std::string old = "the old concordance";
    const std::vector<std::string> names = {"in.v2", "out.v3"};
    for (std::string fault : {"5", "short", "kill"}) {
        int fired = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("fault " + fault + " at operation " + std::to_string(n));
            TempDir dir, record;
            WriteFile(dir / "in.v2", input);
            WriteFile(dir / "out.v3", old);
            RunOptions options;
            options.env = {{"ZANDORE_FAULT_AT", std::to_string(n)},
                           {"ZANDORE_FAULT_ERROR", fault},
                           {"ZANDORE_FAULT_HIT", record / "hit"}};
            if (fault == "short") options.env["ZANDORE_FAULT_OPS"] = "write";
            RunResult run = Zdconv(dir, {"in.v2", "out.v3"}, options);
            EXPECT_EQ(ReadFile(dir / "in.v2"), input);
            // The record names the output at its name or is empty (none): a stop or a kill
            // between the two, or a record that could not be written.
            const std::string out = ReadFile(dir / "out.v3");
            const std::string out_record = ReadFile(dir / "out.v3.zd-record");
            EXPECT_TRUE(out_record.empty() || out_record == testkit::RecordOf(out)) << out_record;
            std::vector<std::string> left = Listing(dir);
            if (fault == "kill") std::erase(left, "ZDCONV.$$$");
            std::erase(left, "out.v3.zd-record");
            EXPECT_EQ(left, names);
            if (!testkit::Exists(record / "hit")) {
                EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
                EXPECT_EQ(out, converted);
                EXPECT_EQ(out_record, testkit::RecordOf(converted));
                break;
            }
            ++fired;
            if (run.exit_code == 0) {
                EXPECT_EQ(out, converted) << ReadFile(record / "hit");
            } else {
                const int expected = fault == "kill" ? 128 + 9 : 1;
                EXPECT_TRUE(run.exit_code == expected || (fault == "5" && run.exit_code == 5))
                    << run.exit_code;
                // Killed before the record was written, the conversion stands without one.
                const bool killed_after = fault == "kill" && out == converted && out_record.empty();
                EXPECT_TRUE(out == old || killed_after) << ReadFile(record / "hit");
            }
            ASSERT_LT(n, 100) << "the walk does not end";
            if (HasFailure()) return;
        }
        // Open, create, reads, writes, the closes, the sync and the rename: far more than these.
        EXPECT_GT(fired, fault == "short" ? 2 : 10);
    }
}

// A second fault: the temporary file cannot be removed after the stop. The output is untouched
// all the same, and the last line says what is left and that it is to be deleted.
TEST(ZdconvTemporaryFile, ThatCannotBeRemovedIsNamed) {
    TempDir dir;
    WriteFile(dir / "in.v2", Bytes({97, 190, 1, 255}));
    WriteFile(dir / "out.v3", "the old concordance");
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"},
                           {.env = {{"ZANDORE_FAULT_AT", "1"}, {"ZANDORE_FAULT_OPS", "delete"}}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.Row(10), "Output File out.v3 is unchanged.");
    EXPECT_EQ(run.Row(11), "ZDCONV.$$$ could not be removed (error 5); delete it.");
    EXPECT_EQ(run.Row(12), "");
    EXPECT_EQ(ReadFile(dir / "out.v3"), "the old concordance");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"ZDCONV.$$$", "in.v2", "out.v3"}));
}

// The temporary file must never be the input or the output: creating it empties it.
TEST(ZdconvTemporaryFile, IsNeitherTheInputNorTheOutput) {
    struct Case {
        const char* input;
        const char* output;
    };
    for (const Case& c : {Case{"ZDCONV.$$$", "out.v3"}, Case{"in.v2", "zdconv.$$$"},
                          Case{"zdconv.$$1", "ZDCONV.$$$"}}) {
        SCOPED_TRACE(std::string(c.input) + " into " + c.output);
        TempDir dir;
        WriteFile(dir / c.input, kOneEntry);
        RunResult run = Zdconv(dir, {c.input, c.output});
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_EQ(ReadFile(dir / c.input), kOneEntry);
        const std::string converted = Bytes({255, 97, 98, 254, 2, 3, 16, 0});
        EXPECT_EQ(ReadFile(dir / c.output), converted);
        EXPECT_EQ(ReadFile(dir / (std::string(c.output) + ".zd-record")),
                  testkit::RecordOf(converted));
        std::vector<std::string> names = {c.input, c.output, std::string(c.output) + ".zd-record"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Listing(dir), names);
    }
}

}  // namespace
}  // namespace zd::converter_test
