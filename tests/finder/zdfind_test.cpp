// zdfind end to end: the real program in a temporary directory, its standard output and error
// compared in full, and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd {
namespace {

using testkit::TempDir;

// Two book texts and the concordance that zdbuild makes of them (books 1 and 2 of the built-in
// list, GEN.TXT and EXO.TXT). Each verse marker is byte 31, four bytes, chapter:verse and a blank.
const std::string kGenesis =
    "\x1f"
    "0101"
    "1:1 In the beginning God created.\r\n"
    "\x1f"
    "0102"
    "1:2 And God's Spirit moved.\r\n";
const std::string kExodus =
    "\x1f"
    "0201"
    "3:4 The LORD called, God said.\r\n";

std::string Entry(const std::string& word, const std::string& refs) {
    return "\xff" + word + "\xfe" + refs;
}
const std::string kGe11 = "\x01\x01\x01", kGe12 = "\x01\x01\x02", kEx34 = "\x02\x03\x04";
const std::string kConcordance =
    Entry("and", kGe12) + Entry("beginning", kGe11) + Entry("called", kEx34) +
    Entry("created", kGe11) + Entry("god", kGe11 + kGe12 + kEx34) + Entry("in", kGe11) +
    Entry("lord", kEx34) + Entry("moved", kGe12) + Entry("said", kEx34) + Entry("spirit", kGe12) +
    Entry("the", kGe11 + kEx34);

const std::string kDump =
    "and\tGE 1:2\n"
    "beginning\tGE 1:1\n"
    "called\tEX 3:4\n"
    "created\tGE 1:1\n"
    "god\tGE 1:1, GE 1:2, EX 3:4\n"
    "in\tGE 1:1\n"
    "lord\tEX 3:4\n"
    "moved\tGE 1:2\n"
    "said\tEX 3:4\n"
    "spirit\tGE 1:2\n"
    "the\tGE 1:1, EX 3:4\n";

// Drive C: is dir/c, the default data directory C:\BIBLE\ holds the books; the program runs in
// dir/work, where no ZANDORE.DEF is (all defaults) unless a test writes one.
struct Fixture {
    TempDir dir;
    std::string bible, work;
    std::map<std::string, std::string> env;
    Fixture() : bible(dir / "c/bible"), work(dir / "work") {
        testkit::MakeDir(dir / "c");
        testkit::MakeDir(bible);
        testkit::MakeDir(work);
        testkit::WriteFile(bible + "/GEN.TXT", kGenesis);
        testkit::WriteFile(bible + "/EXO.TXT", kExodus);
        env["ZANDORE_DRIVE_C"] = dir / "c";
        env["COLUMNS"] = "40";
    }
    testkit::RunResult Find(const std::vector<std::string>& args) const {
        return testkit::Run(testkit::ProgramPath("zdfind"), args, work, {.env = env});
    }
};

const char* const kUsageStart = "usage: zdfind [--text | --by-book] WORD...\n";

TEST(ZdfindTest, LookupsPrintOneVerseALineAndTheCount) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    struct Case {
        std::vector<std::string> args;
        std::string out, count;  // the count line goes to standard error
        int exit_code;
    } cases[] = {
        {{"god"}, "GE 1:1\nGE 1:2\nEX 3:4\n", "3 verses\n", 0},
        {{"GOD'S"}, "GE 1:1\nGE 1:2\nEX 3:4\n", "3 verses\n", 0},
        {{"Lord"}, "EX 3:4\n", "1 verse\n", 0},
        // A word without an entry says so, with the nearest words of the concordance.
        {{"moses"}, "",
         "zdfind: no entry for \"moses\" in the concordance; nearest: moved\n0 verses\n", 1},
        {{"god", "the"}, "GE 1:1\nEX 3:4\n", "2 verses\n", 0},
        {{"god", "the", "spirit"}, "", "0 verses\n", 1},
        {{"s*"}, "GE 1:2\nEX 3:4\n", "2 verses\n", 0},
        {{"c*", "the"}, "GE 1:1\nEX 3:4\n", "2 verses\n", 0},
        {{"--text", "god"},
         "GE 1:1 In the beginning God created.\nGE 1:2 And God's Spirit moved.\n"
         "EX 3:4 The LORD called, God said.\n", "3 verses\n",
         0},
        {{"-t", "spirit"}, "GE 1:2 And God's Spirit moved.\n", "1 verse\n", 0},
        // 40 columns: label 2, blank, count 1, blank, a bar of 35 for the most.
        {{"--by-book", "god"},
         "GE 2 " + std::string(35, '#') + "\nEX 1 " + std::string(18, '#') + "\n", "3 verses\n",
         0},
        {{"--dump"}, kDump, "", 0},
        {{"--", "god"}, "GE 1:1\nGE 1:2\nEX 3:4\n", "3 verses\n", 0},
    };
    for (const Case& c : cases) {
        auto result = f.Find(c.args);
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, c.count) << c.args[0];
        EXPECT_EQ(result.exit_code, c.exit_code) << c.args[0];
    }
}

TEST(ZdfindTest, WrongCommandLinesGiveTheUsageOnStandardErrorAndStatusTwo) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    } cases[] = {
        {{}, "zdfind: no word given\n"},
        {{"--bogus", "god"}, "zdfind: unknown option --bogus\n"},
        {{"--dump", "god"}, "zdfind: --dump takes no words\n"},
        {{"--text", "--by-book", "god"}, "zdfind: --text and --by-book exclude each other\n"},
    };
    for (const Case& c : cases) {
        auto result = f.Find(c.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, c.first_line.size()), c.first_line);
        EXPECT_NE(result.err.find(kUsageStart), std::string::npos);
        EXPECT_EQ(result.exit_code, 2);
    }
    auto word = f.Find({"123"});
    EXPECT_EQ(word.err, "zdfind: \"123\" holds no word to look up\n");
    EXPECT_EQ(word.exit_code, 2);
    auto help = f.Find({"--help"});
    EXPECT_EQ(help.out.substr(0, std::string(kUsageStart).size()), kUsageStart);
    EXPECT_EQ(help.exit_code, 0);
}

TEST(ZdfindTest, AFullStandardOutputIsAnErrorNotSuccess) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    auto result =
        testkit::Run("/bin/sh", {"-c", testkit::ProgramPath("zdfind") + " god >/dev/full"}, f.work,
                     {.env = f.env});
    EXPECT_EQ(result.err, "zdfind: cannot write to standard output\n");
    EXPECT_EQ(result.exit_code, 2);
}

TEST(ZdfindTest, AMissingOrDamagedMasterFileIsNamedWithTheOffset) {
    Fixture f;
    const std::string name = "zdfind: C:\\BIBLE\\ZANDORE.KJV: ";
    auto missing = f.Find({"god"});
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, name + "file not found (no ZANDORE.DEF here: run zdfind in a data "
                                  "folder or give -C DIR)\n");
    EXPECT_EQ(missing.exit_code, 2);

    // "and" is 0..7, "beginning" 8..21, "called" 22..32, "created" 33..44, "god" 45..58 (its
    // word 46..48, the 254 at 49, the references 50..58).
    std::string truncated = kConcordance.substr(0, 55);
    std::string zero_in_word = kConcordance;
    zero_in_word[47] = '\0';  // the o of god
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"truncated entry",
         truncated,
         {"god"},
         "",
         name + "damaged at offset 55: the file ends inside a reference of \"god\"\n"},
        {"word byte 0",
         zero_in_word,
         {"lord"},
         "",
         name + "damaged at offset 47: byte 0 inside a word\n"},
        {"dump up to the damage",
         zero_in_word,
         {"--dump"},
         kDump.substr(0, kDump.find("god")),
         name + "damaged at offset 47: byte 0 inside a word\n"},
    };
    for (const Case& c : cases) {
        testkit::WriteFile(f.bible + "/ZANDORE.KJV", c.bytes);
        auto result = f.Find(c.args);
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(result.exit_code, 2) << c.what;
    }
    // A failing read is not the end of the data. With no defaults file and no book list, the
    // first read of the run is the master file's.
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    Fixture faulty;
    testkit::WriteFile(faulty.bible + "/ZANDORE.KJV", kConcordance);
    faulty.env["ZANDORE_FAULT_AT"] = "1";
    faulty.env["ZANDORE_FAULT_OPS"] = "read";
    faulty.env["ZANDORE_FAULT_ERROR"] = "30";
    auto fault = faulty.Find({"the"});
    EXPECT_EQ(fault.out, "");
    EXPECT_EQ(fault.err, name + "read error at offset 0: read fault\n");
    EXPECT_EQ(fault.exit_code, 2);

    // A word before the damage is found: the lookup stops at the first greater word.
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", zero_in_word);
    auto before = f.Find({"called"});
    EXPECT_EQ(before.out, "EX 3:4\n");
    EXPECT_EQ(before.err, "1 verse\n");
    EXPECT_EQ(before.exit_code, 0);
}

TEST(ZdfindTest, TheDefaultsFileAndBookListNameTheMasterAndTheBooks) {
    Fixture f;
    testkit::MakeDir(f.dir / "d");
    f.env["ZANDORE_DRIVE_D"] = f.dir / "d";
    testkit::WriteFile(f.work + "/ZANDORE.DEF", "dir=d:\\\r\nconcordance=mine.con\r\n");
    testkit::WriteFile(f.dir / "d/mine.con", kConcordance);
    // Book 2 has no abbreviation: its file name stands in for it.
    testkit::WriteFile(f.dir / "d/ConBooks.txt", "GENESIS.TXT,Gen\r\nexodus.txt\r\n");
    testkit::WriteFile(f.dir / "d/genesis.txt", kGenesis);
    testkit::WriteFile(f.dir / "d/exodus.txt", kExodus);
    auto result = f.Find({"--text", "the"});
    EXPECT_EQ(result.out,
              "GEN 1:1 In the beginning God created.\nEXODUS.TXT 3:4 The LORD called, God said.\n");
    EXPECT_EQ(result.err, "2 verses\n");
    EXPECT_EQ(result.exit_code, 0);

    // A book text that is missing: the verses are still listed, the error named, status 2.
    testkit::WriteFile(f.dir / "d/exodus.txt", "");
    std::remove((f.dir / "d/exodus.txt").c_str());
    auto gone = f.Find({"--text", "the"});
    EXPECT_EQ(gone.out, "GEN 1:1 In the beginning God created.\nEXODUS.TXT 3:4\n");
    // The name as ZANDORE.DEF and the book list write it.
    EXPECT_EQ(gone.err, "zdfind: d:\\exodus.txt: file not found\n2 verses\n");
    EXPECT_EQ(gone.exit_code, 2);

    // The settings module's own stop: its message on standard error, zdfind's error status.
    std::string books;
    for (int i = 0; i < 254; ++i) books += "B.TXT\r\n";
    testkit::WriteFile(f.dir / "d/ConBooks.txt", books);
    auto too_many = f.Find({"god"});
    EXPECT_EQ(too_many.out, "");
    EXPECT_EQ(too_many.err, "zdfind: Only 253 books can be used.\n");
    EXPECT_EQ(too_many.exit_code, 2);
}

// The real builder on the same two books must give the very bytes the tests above read, and
// zdfind must find in its file what the books say.
TEST(ZdfindTest, ReadsWhatTheRealZdbuildWrites) {
    if (!testkit::Exists(testkit::ProgramPath("zdbuild"))) GTEST_SKIP() << "zdbuild is not built";
    Fixture f;
    auto build = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "2"}, f.work, {.env = f.env});
    ASSERT_EQ(build.exit_code, 0) << build.out << build.err;
    EXPECT_EQ(testkit::ReadFile(f.bible + "/ZANDORE.KJV"), kConcordance);
    auto dump = f.Find({"--dump"});
    EXPECT_EQ(dump.out, kDump);
    EXPECT_EQ(dump.exit_code, 0);
    auto god = f.Find({"--text", "God", "spirit"});
    EXPECT_EQ(god.out, "GE 1:2 And God's Spirit moved.\n");
    EXPECT_EQ(god.err, "1 verse\n");
    EXPECT_EQ(god.exit_code, 0);
}

}  // namespace
}  // namespace zd
