// zdfind end to end: the real program in a temporary directory, its standard output and error
// compared in full, and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drive_c.h"
#include "testkit.h"

namespace zd::finder {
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

// Drive C: is dir/c, the default data directory C:\BIBLE\ (dir/c/bible) holds the books; the
// program runs in dir/work, where no ZANDORE.DEF is (all defaults) unless a test writes one.
struct Fixture : testkit::DriveC {
    // The names the cases use for the test folder, C:\BIBLE\ and the work folder.
    const TempDir& dir = dir_;
    const std::string bible = DataFolder(), work = dir_ / "work";
    std::map<std::string, std::string> env = Env();
    Fixture() : DriveC("bible") {
        testkit::WriteFile(Data("GEN.TXT"), kGenesis);
        testkit::WriteFile(Data("EXO.TXT"), kExodus);
        env["COLUMNS"] = "40";
    }
    testkit::RunResult Find(const std::vector<std::string>& args) const {
        return testkit::Run(testkit::ProgramPath("zdfind"), args, work, {.env = env});
    }
};

const char* const kUsageStart = "usage: zdfind [--text | --kwic | --by-book] WORD...\n";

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
        {{"moses"},
         "",
         "zdfind: no entry for \"moses\" in the concordance; nearest: moved\n0 verses\n",
         1},
        {{"god", "the"}, "GE 1:1\nEX 3:4\n", "2 verses\n", 0},
        {{"god", "the", "spirit"}, "", "0 verses\n", 1},
        {{"s*"}, "GE 1:2\nEX 3:4\n", "2 verses\n", 0},
        {{"c*", "the"}, "GE 1:1\nEX 3:4\n", "2 verses\n", 0},
        {{"--text", "god"},
         "GE 1:1 In the beginning God created.\nGE 1:2 And God's Spirit moved.\n"
         "EX 3:4 The LORD called, God said.\n",
         "3 verses\n",
         0},
        {{"-t", "spirit"}, "GE 1:2 And God's Spirit moved.\n", "1 verse\n", 0},
        // 40 columns: label 2, blank, count 1, blank, a bar of 35 for the most.
        {{"--by-book", "god"},
         "GE 2 " + std::string(35, '#') + "\nEX 1 " + std::string(18, '#') + "\n",
         "3 verses\n",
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
    EXPECT_EQ(missing.err, name +
                               "file not found (no ZANDORE.DEF here: run zdfind in a data "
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

// A book text that is a FIFO or a device is refused as zdbuild refuses it, at once: read, a
// FIFO waits for a writer and /dev/zero gives bytes for ever.
TEST(ZdfindTest, ABookTextThatIsNotARegularFileIsRefusedNotRead) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    const std::string exodus = f.bible + "/EXO.TXT";
    struct Search {
        std::vector<std::string> args;
        std::string out, err;
    } searches[] = {
        {{"--text", "lord"},
         "EX 3:4\n",
         "zdfind: C:\\BIBLE\\EXO.TXT: not a regular file\n1 verse\n"},
        {{"--show", "EX 3:4"}, "", "zdfind: C:\\BIBLE\\EXO.TXT: not a regular file\n0 verses\n"},
        {{"lord called"}, "", "zdfind: C:\\BIBLE\\EXO.TXT: not a regular file\n0 verses\n"},
    };
    for (const char* kind : {"fifo", "device"}) {
        std::remove(exodus.c_str());
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(exodus.c_str(), 0644), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", exodus);
        }
        for (const Search& search : searches) {
            testkit::RunOptions options{.env = f.env, .timeout_seconds = 20};
            auto result =
                testkit::Run(testkit::ProgramPath("zdfind"), search.args, f.work, options);
            const std::string what = std::string(kind) + ": " + search.args.back();
            EXPECT_EQ(result.out, search.out) << what;
            EXPECT_EQ(result.err, search.err) << what;
            EXPECT_EQ(result.exit_code, 2) << what;
        }
    }
}

// An exclusion list that exists but cannot be read is named with its error, not passed over.
TEST(ZdfindTest, AnUnreadableExclusionListIsNamed) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    testkit::MakeDir(f.bible + "/CONWORD.XCL");  // a folder: opening it is access denied
    auto result = f.Find({"god"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "zdfind: C:\\BIBLE\\CONWORD.XCL: access denied\n");
    EXPECT_EQ(result.exit_code, 2);  // Named as ZANDORE.DEF writes it.
    testkit::WriteFile(f.work + "/ZANDORE.DEF", "dir=c:\\bible\\\r\nexclude=words.xcl\r\n");
    testkit::MakeDir(f.bible + "/words.xcl");
    auto named = f.Find({"god"});
    EXPECT_EQ(named.err, "zdfind: c:\\bible\\words.xcl: access denied\n");
    EXPECT_EQ(named.exit_code, 2);
}

// A data folder so long that the paths pass 255 characters: they are cut there, the book paths
// as zdbuild cuts them, so the verse texts come from the very files the build scanned.
TEST(ZdfindTest, PathsAreCutTo255CharactersAsTheBuildCutsThem) {
    Fixture f;
    const std::string folder(247, 'X');  // "DIR=D:\" + folder + "\" is a line of 255
    const std::string data = f.dir / ("d/" + folder);
    testkit::MakeDir(f.dir / "d");
    testkit::MakeDir(data);
    f.env["ZANDORE_DRIVE_D"] = f.dir / "d";
    testkit::WriteFile(f.work + "/ZANDORE.DEF", "DIR=D:\\" + folder + "\\\r\n");
    // The folder's 251 characters and ZANDORE.KJV, GEN.TXT, EXO.TXT, each cut to 255.
    testkit::WriteFile(data + "/ZAND", kConcordance);
    testkit::WriteFile(data + "/GEN.", kGenesis);
    testkit::WriteFile(data + "/EXO.", kExodus);
    auto result = f.Find({"--text", "the"});
    EXPECT_EQ(result.out,
              "GE 1:1 In the beginning God created.\nEX 3:4 The LORD called, God said.\n");
    EXPECT_EQ(result.err, "2 verses\n");
    EXPECT_EQ(result.exit_code, 0);
}

// The search forms on the two books: every form's verse lines on standard output, notes and the
// count line on standard error, and the exit status.
TEST(ZdfindTest, SearchFormsFindWhatTheTextsHold) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int exit_code;
    } cases[] = {
        // Phrases: words next to each other, in order, read with the scanner's word rules.
        {{"in the beginning"}, "GE 1:1\n", "1 verse\n", 0},
        {{"god created"}, "GE 1:1\n", "1 verse\n", 0},
        {{"created god"}, "", "0 verses\n", 1},
        {{"God's spirit"}, "GE 1:2\n", "1 verse\n", 0},
        {{"lord called god"}, "EX 3:4\n", "1 verse\n", 0},  // the comma ends a word
        {{"the beginning", "god"}, "GE 1:1\n", "1 verse\n", 0},
        // Book ranges by the list's abbreviations and by zdimport's names.
        {{"--in", "EX", "god"}, "EX 3:4\n", "1 verse\n", 0},
        {{"--in", "Genesis", "god"}, "GE 1:1\nGE 1:2\n", "2 verses\n", 0},
        {{"--in", "gen-exo", "god"}, "GE 1:1\nGE 1:2\nEX 3:4\n", "3 verses\n", 0},
        // Books the master was never built for: said, with the build that adds them.
        {{"--in", "NT", "god"},
         "",
         "zdfind: C:\\BIBLE\\ZANDORE.KJV holds no verse of 27 books (MT, MK, LK, ...), books 40 "
         "to 66 of the book list: build them with zdbuild 40 66\n0 verses\n",
         1},
        {{"--in", "OT", "--in", "MAT", "lord"}, "EX 3:4\n", "1 verse\n", 0},
        {{"--in=ge,mt-rev", "god"}, "GE 1:1\nGE 1:2\n", "2 verses\n", 0},
        // Chapters and verses, as --show takes them.
        {{"--in", "Gen 1:2", "god"}, "GE 1:2\n", "1 verse\n", 0},
        {{"--in", "Ex 3", "god"}, "EX 3:4\n", "1 verse\n", 0},
        {{"--in", "Gen 1:2-1:9; Ex 3:1-4", "god"}, "GE 1:2\nEX 3:4\n", "2 verses\n", 0},
        {{"--in", "Ex 3:5-9", "god"}, "", "0 verses\n", 1},
        // --any and --not.
        {{"--any", "lord", "spirit"}, "GE 1:2\nEX 3:4\n", "2 verses\n", 0},
        {{"god", "--not", "spirit"}, "GE 1:1\nEX 3:4\n", "2 verses\n", 0},
        {{"god", "--not", "spirit", "--not=lord"}, "GE 1:1\n", "1 verse\n", 0},
        {{"god", "--not", "god said"}, "GE 1:1\nGE 1:2\n", "2 verses\n", 0},
        // Patterns over the word list.
        {{"*ed"}, "GE 1:1\nGE 1:2\nEX 3:4\n", "3 verses\n", 0},
        {{"c?lled"}, "EX 3:4\n", "1 verse\n", 0},
        {{"s*t"}, "GE 1:2\n", "1 verse\n", 0},
        {{"--regex", "^(lord|spirit)$"}, "GE 1:2\nEX 3:4\n", "2 verses\n", 0},
        {{"--regex", "IN"}, "GE 1:1\n", "1 verse\n", 0},  // beginning, in
        // Word forms through the stemmer.
        {{"--forms", "calling"}, "EX 3:4\n", "1 verse\n", 0},
        {{"--forms", "moves"}, "GE 1:2\n", "1 verse\n", 0},
        {{"--forms=spanish", "creado"},
         "",
         "zdfind: no word of the concordance matches \"creado\"\n0 verses\n",
         1},
        // Output for pipes.
        {{"--count", "god"}, "3\n", "", 0},
        {{"-c", "moses"},
         "0\n",
         "zdfind: no entry for \"moses\" in the concordance; nearest: moved\n",
         1},
        {{"--json", "lord"},
         "{\"book\":2,\"abbreviation\":\"EX\",\"chapter\":3,\"verse\":4}\n",
         "1 verse\n",
         0},
        {{"--json", "--text", "spirit"},
         "{\"book\":1,\"abbreviation\":\"GE\",\"chapter\":1,\"verse\":2,"
         "\"text\":\"And God's Spirit moved.\"}\n",
         "1 verse\n",
         0},
        // Verses by reference.
        {{"--show", "Gen", "1:2"}, "GE 1:2 And God's Spirit moved.\n", "1 verse\n", 0},
        {{"--show", "Exodus 3:4", "GE 1:1-2"},
         "EX 3:4 The LORD called, God said.\nGE 1:1 In the beginning God created.\n"
         "GE 1:2 And God's Spirit moved.\n",
         "3 verses\n",
         0},
        {{"--show", "gn1"},
         "GE 1:1 In the beginning God created.\nGE 1:2 And God's Spirit moved.\n",
         "2 verses\n",
         0},
        {{"--show", "--count", "GE 1"}, "2\n", "", 0},
        {{"--show", "GE 9:9"},
         "",
         "zdfind: GE 9:9: no such verse in C:\\BIBLE\\GEN.TXT\n0 verses\n",
         1},
        // Words that give nothing say why, in one line.
        {{"godd"},
         "",
         "zdfind: no entry for \"godd\" in the concordance; nearest: god\n0 verses\n",
         1},
        {{"x*z"}, "", "zdfind: no word of the concordance matches \"x*z\"\n0 verses\n", 1},
    };
    for (const Case& c : cases) {
        auto result = f.Find(c.args);
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(result.out, c.out) << what;
        EXPECT_EQ(result.err, c.err) << what;
        EXPECT_EQ(result.exit_code, c.exit_code) << what;
    }
}

TEST(ZdfindTest, WrongSearchesAreErrorsWithOneLine) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--regex", "(god"},
         "zdfind: --regex \"(god\": missing closing parenthesis at offset 4\n"},
        // Backtracking without end is not known to match or not: never "no word matches".
        {{"--count", "--regex", "^((.*)*)*\\d$"},
         "zdfind: --regex \"^((.*)*)*\\d$\" on the word \"beginning\": match limit exceeded; "
         "make the pattern simpler\n"},
        {{"--in", "XYZ", "god"}, "zdfind: --in: no book \"XYZ\" in the book list\n"},
        {{"--in", "EX-GE", "god"}, "zdfind: --in EX-GE: the books are in the wrong order\n"},
        // The last chapter is the text's own.
        {{"--in", "Gen 2", "god"}, "zdfind: --in: \"Gen 2\": the text of GE ends at chapter 1\n"},
        {{"--in", "Ex 3:4-2:1", "god"},
         "zdfind: --in: \"Ex 3:4-2:1\": the range ends before it begins\n"},
        {{"--forms=klingon", "god"},
         "zdfind: --forms: no stemmer for \"klingon\" (english, spanish, ...)\n"},
        {{"--show", "Gen"},
         "zdfind: \"Gen\" is not a reference (BOOK CHAPTER[:VERSE][-[CHAPTER:]VERSE])\n"},
        {{"--show", "Hezekiah 1:1"}, "zdfind: no book \"Hezekiah\" in the book list\n"},
        {{"-C", f.dir / "nowhere", "god"}, "zdfind: " + (f.dir / "nowhere") + ": path not found\n"},
    };
    for (const Case& c : cases) {
        auto result = f.Find(c.args);
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
        EXPECT_EQ(result.exit_code, 2) << c.args[0];
    }
    auto version = f.Find({"--version"});
    EXPECT_EQ(version.out.substr(0, 7), "zdfind ");
    EXPECT_EQ(version.exit_code, 0);
}

// An excluded word has no entry; it is found in the book texts, and says so.
TEST(ZdfindTest, AnExcludedWordIsReadFromTheTexts) {
    Fixture f;
    // Built without the exclusion list: "the" has an entry, which must not be what answers.
    std::string without_the = kConcordance.substr(0, kConcordance.find("\xffthe\xfe"));
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", without_the);
    testkit::WriteFile(f.bible + "/CONWORD.XCL", "the\r\n");
    auto the = f.Find({"THE"});
    EXPECT_EQ(the.out, "GE 1:1\nEX 3:4\n");
    EXPECT_EQ(the.err,
              "zdfind: \"the\" is on the exclusion list; its verses were read from the book texts\n"
              "2 verses\n");
    EXPECT_EQ(the.exit_code, 0);
    auto both = f.Find({"the", "created"});
    EXPECT_EQ(both.out, "GE 1:1\n");
    auto not_the = f.Find({"god", "--not", "the"});
    EXPECT_EQ(not_the.out, "GE 1:2\n");
}

// A phrase whose candidates lie in a book text that cannot be read is an error, named as
// ZANDORE.DEF writes the folder; an option --show cannot use is refused.
TEST(ZdfindTest, APhraseInAMissingBookTextIsAnError) {
    Fixture f;
    testkit::WriteFile(f.work + "/ZANDORE.DEF", "dir=c:\\bible\\\r\n");
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    std::remove((f.bible + "/EXO.TXT").c_str());
    auto phrase = f.Find({"lord called"});
    EXPECT_EQ(phrase.out, "");
    EXPECT_EQ(phrase.err, "zdfind: c:\\bible\\EXO.TXT: file not found\n0 verses\n");
    EXPECT_EQ(phrase.exit_code, 2);
    auto in_show = f.Find({"--show", "--in", "NT", "GE 1:1"});
    EXPECT_EQ(in_show.err.substr(0, 58),
              "zdfind: --show takes only --text, --json, --count, --color");
    EXPECT_EQ(in_show.exit_code, 2);
}

// -C runs the search in each folder as if started there, each block labelled with the folder as
// given; the count lines name the folder too.
TEST(ZdfindTest, DataFoldersAreSearchedInTurn) {
    Fixture f;
    testkit::WriteFile(f.bible + "/ZANDORE.KJV", kConcordance);
    testkit::MakeDir(f.dir / "one");
    testkit::MakeDir(f.dir / "two");
    testkit::MakeDir(f.dir / "two/data");
    testkit::WriteFile(f.dir / "one/ZANDORE.DEF", "DIR=C:\\BIBLE\\\r\n");
    // A relative DIR= is relative to the folder of -C.
    testkit::WriteFile(f.dir / "two/ZANDORE.DEF", "DIR=data/\r\n");
    testkit::WriteFile(f.dir / "two/data/ZANDORE.KJV", Entry("god", kEx34));
    testkit::WriteFile(f.dir / "two/data/EXO.TXT", kExodus);
    auto both = f.Find({"-C", "../one", "--data", "../two", "--text", "god"});
    EXPECT_EQ(
        both.out,
        "==> ../one <==\nGE 1:1 In the beginning God created.\nGE 1:2 And God's Spirit moved.\n"
        "EX 3:4 The LORD called, God said.\n==> ../two <==\nEX 3:4 The LORD called, God said.\n");
    EXPECT_EQ(both.err, "../one: 3 verses\n../two: 1 verse\n");
    EXPECT_EQ(both.exit_code, 0);
    auto counts = f.Find({"-C../one", "-C", "../two", "--count", "spirit"});
    EXPECT_EQ(counts.out, "../one: 1\n../two: 0\n");
    EXPECT_EQ(counts.exit_code, 0);
    auto json = f.Find({"-C", "../one", "-C", "../two", "--json", "lord"});
    EXPECT_EQ(
        json.out,
        "{\"data\":\"../one\",\"book\":2,\"abbreviation\":\"EX\",\"chapter\":3,\"verse\":4}\n");
    // One folder alone needs no label; a missing master names it as it would be reached.
    auto one = f.Find({"-C", "../two", "god"});
    EXPECT_EQ(one.out, "EX 3:4\n");
    EXPECT_EQ(one.err, "1 verse\n");
    std::remove((f.dir / "two/data/ZANDORE.KJV").c_str());
    auto gone = f.Find({"-C", "../two", "god"});
    EXPECT_EQ(gone.err, "zdfind: ../two/data/ZANDORE.KJV: file not found\n");
    EXPECT_EQ(gone.exit_code, 2);
    Fixture empty;  // no master at all, no ZANDORE.DEF in its folder
    auto no_defaults = empty.Find({"-C", empty.work, "god"});
    EXPECT_EQ(
        no_defaults.err,
        "zdfind: C:\\BIBLE\\ZANDORE.KJV: file not found (no ZANDORE.DEF in " + empty.work + ")\n");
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
}  // namespace zd::finder
