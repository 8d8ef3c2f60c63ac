// zdconv end to end: the real program in a temporary directory, its output file byte for byte,
// its screen through ZANDORE_SCREEN and its exit code.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drive_c.h"
#include "testkit.h"
#include "v2_fixture.h"
#include "zdconv_run.h"

namespace zd::converter_test {

using concordance::ConcordanceEntry;

namespace {

using testkit::ReadFile;
using testkit::RunOptions;
using testkit::RunResult;
using testkit::TempDir;
using testkit::WriteFile;

constexpr int kBlock = 32000;

std::string InRow(long long count) {
    std::string digits = std::to_string(count);
    return "    In  " + std::string(digits.size() < 8 ? 8 - digits.size() : 0, ' ') + digits;
}
std::string OutRow(long long count) {
    std::string digits = std::to_string(count);
    return "    Out " + std::string(digits.size() < 8 ? 8 - digits.size() : 0, ' ') + digits;
}

// The summary rows 11 and 12 and the exit code of a finished conversion.
void ExpectSummary(const RunResult& run, long long in, long long out) {
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.Row(10), "");
    EXPECT_EQ(run.Row(11), "Number of input bytes  " + InRow(in).substr(8));
    EXPECT_EQ(run.Row(12), "Number of output bytes " + OutRow(out).substr(8));
    EXPECT_EQ(run.Row(4), InRow(in));
    EXPECT_EQ(run.Row(5), OutRow(out));
}

struct ConversionCase {
    const char* name;
    std::string input;
    std::string output;
    std::string word_row;  // row 7: the word shown last
};
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ZdconvConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ZdconvConversion, WritesTheVersion3BytesAndTheSummary) {
    const ConversionCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.v2", c.input);
    // An existing output is emptied first: none of its bytes may survive.
    WriteFile(dir / "out.v3", std::string(70000, 'x'));
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(ReadFile(dir / "out.v3"), c.output);
    EXPECT_EQ(ReadFile(dir / "in.v2"), c.input) << "the input was changed";
    EXPECT_EQ(run.Row(1).substr(0, 6), "ZDCONV");
    EXPECT_EQ(run.Row(2), "");
    EXPECT_EQ(run.Row(3), "");
    EXPECT_EQ(run.Row(6), "");
    EXPECT_EQ(run.Row(7), c.word_row);
    ExpectSummary(run, static_cast<long long>(c.input.size()),
                  static_cast<long long>(c.output.size()));
    for (int row = 13; row <= 25; ++row) EXPECT_EQ(run.Row(row), "") << "row " << row;
}

const std::string kLong = "abcdefghijklmnopqrst";  // 20 letters; the screen shows 17

INSTANTIATE_TEST_SUITE_P(
    Cases, ZdconvConversion,
    ::testing::Values(
        ConversionCase{"EmptyInput", "", Bytes({255, 0}), ""},
        ConversionCase{"OneEntry", Bytes({97, 98, 190, 3, 16}),
                       Bytes({255, 97, 98, 254, 2, 3, 16, 0}), "    ab"},
        ConversionCase{"ReferencesInARowThenANewWord",
                       V2Bytes({{"ab", Bytes({2, 3, 16, 2, 4, 1})}, {"cd", Bytes({5, 1, 1})}}),
                       Converted({{"ab", Bytes({2, 3, 16, 2, 4, 1})}, {"cd", Bytes({5, 1, 1})}}),
                       "    cd"},
        ConversionCase{"BookByte255IsBook67", Bytes({97, 255, 1, 2}),
                       Bytes({255, 97, 254, 67, 1, 2, 0}), "    a"},
        ConversionCase{"BookByte189IsBook1", Bytes({97, 189, 9, 9}),
                       Bytes({255, 97, 254, 1, 9, 9, 0}), "    a"},
        // Every chapter and verse byte a reference can hold is copied unchanged: 1 to 253, 188
        // (a letter elsewhere) included. 0, 254 and 255 stop the conversion (zdconv_refusal_test).
        ConversionCase{"ChapterAndVerse1To253AreCopied", Bytes({97, 189, 1, 253, 189, 253, 188}),
                       Bytes({255, 97, 254, 1, 1, 253, 1, 253, 188, 0}), "    a"},
        // A 0 where a letter or a book byte may stand ends the data as the input's last byte
        // (anywhere else it stops the conversion: zdconv_refusal_test).
        ConversionCase{"ZeroAfterAReferenceEnds", Bytes({97, 189, 1, 1, 0}),
                       Bytes({255, 97, 254, 1, 1, 1, 0}), "    a"},
        ConversionCase{"ZeroFirstEnds", Bytes({0}), Bytes({255, 0}), ""},
        ConversionCase{
            "Letter187AfterAReferenceOpensAnEntry", Bytes({97, 189, 1, 1, 187, 189, 2, 2}),
            Bytes({255, 97, 254, 1, 1, 1, 255, 187, 254, 1, 2, 2, 0}), "    " + Bytes({187})},
        // 188 is a letter where a word may begin; behind a reference it stops the conversion
        // (zdconv_refusal_test).
        ConversionCase{"Letter188StartsAWord", Bytes({188, 189, 1, 1}),
                       Bytes({255, 188, 254, 1, 1, 1, 0}), "    " + Bytes({188})},
        ConversionCase{"LongWordIsWrittenWholeAndShownWith17", V2Bytes({{kLong, Bytes({1, 1, 1})}}),
                       Converted({{kLong, Bytes({1, 1, 1})}}), "    " + kLong.substr(0, 17)},
        // Only 16 columns are blanked before a word is shown: the 17th letter of a longer
        // word before it stays on the screen.
        ConversionCase{
            "ShortWordAfterA17LetterOne",
            V2Bytes({{kLong.substr(0, 17), Bytes({1, 1, 1})}, {"xy", Bytes({1, 1, 2})}}),
            Converted({{kLong.substr(0, 17), Bytes({1, 1, 1})}, {"xy", Bytes({1, 1, 2})}}),
            "    xy              q"},
        // The screen takes a carriage return in a word as the DOS screen did: back to column 1.
        ConversionCase{"CarriageReturnInAWordMovesTheCursor", Bytes({97, 13, 98, 190, 1, 1}),
                       Bytes({255, 97, 13, 98, 254, 2, 1, 1, 0}), "b   a"}));

TEST(ZdconvBlocks, InputOfExactlyOneBlockEndsThroughAnEmptyRead) {
    std::vector<ConcordanceEntry> entries = {{"ab", References(10666)}};
    std::string input = V2Bytes(entries);
    ASSERT_EQ(input.size(), static_cast<std::size_t>(kBlock));
    TempDir dir;
    WriteFile(dir / "in.v2", input);
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(ReadFile(dir / "out.v3"), Converted(entries));
    ExpectSummary(run, kBlock, kBlock + 3);
}

// A final 0 as the last byte of a full block: the next read, empty, shows it is the input's last.
TEST(ZdconvBlocks, FinalZeroLastInAFullBlockEndsTheData) {
    std::vector<ConcordanceEntry> entries = {{"a", References(10666)}};
    std::string input = V2Bytes(entries) + '\0';
    ASSERT_EQ(input.size(), static_cast<std::size_t>(kBlock));
    TempDir dir;
    WriteFile(dir / "in.v2", input);
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(ReadFile(dir / "out.v3"), Converted(entries));
}

TEST(ZdconvBlocks, DataOfExactlyOneBlockEndWithAFinalWriteOfTheZeroAlone) {
    std::vector<ConcordanceEntry> entries = {{"abc", References(10665)}};
    ASSERT_EQ(V3Bytes(entries).size(), static_cast<std::size_t>(kBlock));
    TempDir dir;
    WriteFile(dir / "in.v2", V2Bytes(entries));
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(ReadFile(dir / "out.v3"), Converted(entries));
    ExpectSummary(run, kBlock - 2, kBlock + 1);

    // Failing the second write shows its size: the 0 byte alone.
    TempDir again;
    WriteFile(again / "in.v2", V2Bytes(entries));
    RunResult failed = Zdconv(again, {"in.v2", "out.v3"},
                              {.env = {{"ZANDORE_FAULT_AT", "2"},
                                       {"ZANDORE_FAULT_OPS", "write"},
                                       {"ZANDORE_FAULT_ERROR", "29"}}});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.Row(5), OutRow(kBlock) + "ioresult = 29 Result = 0 BufOutSize = 1");
    EXPECT_EQ(failed.Row(6), "Disaster writing Master output probable disk full");
    // The block written before is no concordance: nothing of the run stays.
    EXPECT_FALSE(testkit::Exists(again / "out.v3"));
    EXPECT_FALSE(testkit::Exists(again / "ZDCONV.$$$"));
}

// How a reference stands to the block boundaries: for the input and for the output, the
// position of its first byte in its block when that is one of the last three (the reference
// crosses the boundary or ends on it), or -1.
using Straddle = std::pair<int, int>;
int NearBoundary(std::size_t offset) {
    int in_block = static_cast<int>(offset % kBlock);
    return in_block >= kBlock - 3 ? in_block : -1;
}
std::set<Straddle> Straddles(const std::vector<ConcordanceEntry>& entries) {
    std::set<Straddle> found;
    std::size_t in = 0, out = 0;
    for (const ConcordanceEntry& e : entries) {
        in += e.word.size();
        out += 1 + e.word.size() + 1;  // 255, the word, 254
        for (std::size_t r = 0; r < e.references.size(); r += 3, in += 3, out += 3) {
            found.insert({NearBoundary(in), NearBoundary(out)});
        }
    }
    return found;
}

// `prefix` entries of a 3-letter word and one reference, then one of a word of `length` letters
// and 11,000 references, then one more: every entry moves the output 2 bytes further ahead of
// the input, the word length sets the references' phase.
std::vector<ConcordanceEntry> StraddleFixture(int prefix, std::size_t length) {
    std::vector<ConcordanceEntry> entries;
    for (int i = 0; i < prefix; ++i) {
        entries.push_back({{static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                            static_cast<char>('a' + i % 26)},
                           References(1, 1 + i % 66)});
    }
    entries.push_back({"z" + std::string(length - 1, 'w'), References(11000)});
    entries.push_back({"zz", References(2, 5)});
    return entries;
}

TEST(ZdconvBlocks, ReferencesStraddlingInputAndOutputBlocksConvertWhole) {
    std::set<Straddle> met;
    for (int prefix : {0, 1, 15998, 15999}) {
        for (std::size_t length = 1; length <= 3; ++length) {
            SCOPED_TRACE(std::to_string(prefix) + " entries before a word of " +
                         std::to_string(length) + " letters");
            std::vector<ConcordanceEntry> entries = StraddleFixture(prefix, length);
            std::set<Straddle> straddles = Straddles(entries);
            met.insert(straddles.begin(), straddles.end());
            TempDir dir;
            std::string input = V2Bytes(entries);
            WriteFile(dir / "in.v2", input);
            RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
            EXPECT_EQ(ReadFile(dir / "out.v3"), Converted(entries));
            ExpectSummary(run, static_cast<long long>(input.size()),
                          static_cast<long long>(Converted(entries).size()));
        }
    }
    // The output runs an even number of bytes ahead of the input, so these are all the ways a
    // reference can meet the two boundaries: near one and far from the other, or near both.
    const int a = kBlock - 3, b = kBlock - 2, c = kBlock - 1;
    EXPECT_EQ(met, (std::set<Straddle>{{-1, -1},
                                       {-1, a},
                                       {-1, b},
                                       {-1, c},
                                       {a, -1},
                                       {b, -1},
                                       {c, -1},
                                       {a, a},
                                       {a, c},
                                       {b, b},
                                       {c, a},
                                       {c, c}}));
}

TEST(ZdconvBlocks, ManyEntriesOverSeveralBlocksRoundTrip) {
    std::vector<ConcordanceEntry> entries = Varied(6000);
    std::string input = V2Bytes(entries);
    ASSERT_GT(input.size(), 3u * kBlock);
    TempDir dir;
    WriteFile(dir / "in.v2", input);
    RunResult run = Zdconv(dir, {"in.v2", "out.v3"});
    EXPECT_EQ(ReadFile(dir / "out.v3"), Converted(entries));
    ExpectSummary(run, static_cast<long long>(input.size()),
                  static_cast<long long>(Converted(entries).size()));
    EXPECT_EQ(run.Row(7), "    " + entries.back().word.substr(0, 17));
}

// The round trip of a concordance that zdbuild built: convert it to version 2 with the tests'
// own writer, then back with zdconv; the result is zdbuild's file and a single 0 byte.
TEST(ZdconvRoundTrip, ConcordanceBuiltByZdbuild) {
    std::string zdbuild = testkit::ProgramPath("zdbuild");
    if (!testkit::Exists(zdbuild)) GTEST_SKIP() << "zdbuild has not been built";
    testkit::DriveC drive;
    const TempDir& dir = drive.dir_;
    auto verse = [](const std::string& chapter_verse, const std::string& text) {
        return "\x1f"
               "GEN " +
               chapter_verse + " " + text + "\r\n";
    };
    WriteFile(drive.Data("GEN.TXT"),
              verse("1:1", "In the beginning God created the heaven and the earth.") +
                  verse("1:2",
                        "And the earth was without form, and void; and darkness was "
                        "upon the face of the deep.") +
                  verse("2:7", "And the LORD God formed man of the dust of the ground."));
    WriteFile(drive.Data("EXO.TXT"), verse("3:14", "And God said unto Moses, I AM THAT I AM.") +
                                         verse("20:3", "Thou shalt have no other gods before me."));
    RunResult built = drive.Program("zdbuild", {"1", "2"});
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    std::string concordance = ReadFile(drive.Data("ZANDORE.KJV"));
    std::vector<ConcordanceEntry> entries = ReadV3(concordance);
    ASSERT_GT(entries.size(), 20u) << "zdbuild left too small a concordance";
    ASSERT_EQ(V3Bytes(entries), concordance) << "zdbuild's file is not plain version 3";

    WriteFile(dir / "kjv.v2", V2Bytes(entries));
    RunResult run = Zdconv(dir, {"kjv.v2", "C:\\BIBLE\\NEW.KJV"}, {.env = drive.Env()});
    EXPECT_EQ(ReadFile(drive.Data("NEW.KJV")), concordance + '\0');
    ExpectSummary(run, static_cast<long long>(V2Bytes(entries).size()),
                  static_cast<long long>(concordance.size() + 1));
}

}  // namespace
}  // namespace zd::converter_test
