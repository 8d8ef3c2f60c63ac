// zdimport end to end: small texts of each format written here, the program run in a temporary
// directory, and the book files, the screen and the exit code checked exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bible_kjv_abbrevs.h"
#include "booktext/original_text.h"
#include "testkit.h"

namespace {

using zd::testkit::Exists;
using zd::testkit::MakeDir;
using zd::testkit::ReadFile;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

const char* const kBanner = "ZDIMPORT 1.0.0 - Bible texts to book text files";

RunResult Import(const TempDir& dir, const std::vector<std::string>& args) {
    return zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), args, dir.path());
}

std::set<std::string> Listing(const std::string& host_dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host_dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

std::string DirValue(const TempDir& dir, const std::string& sub) {
    return std::filesystem::canonical(dir / sub).string() + "/";
}

// The same three verses in each format; each holds curly quotes and a dash.
struct FormatCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> inputs;  // file name, content
    std::vector<std::string> report;                          // screen rows of the inputs
    std::vector<std::string> strongs;  // rows of the Strong's numbers the input tags (USFM's \w)
};

const std::vector<FormatCase> kFormats = {
    {"bible",
     {{"bible.txt",
       "Ge1:1 In the beginning God created the heaven and the earth.\n"
       "Ge1:2 And God said, \xE2\x80\x9CLet there be light\xE2\x80\x9D\xE2\x80\x94"
       "and there was.\n"
       "3Jn1:14 But I trust I shall shortly see thee.\n"}},
     {"bible.txt: 3 verses, verse per line (bible -f)"}},
    {"vpl",
     {{"vpl.txt",
       "Gen 1:1 In the beginning God created the heaven and the earth.\r\n"
       "Genesis 1:2 And God said, \xE2\x80\x9CLet there be light\xE2\x80\x9D\xE2\x80\x94"
       "and there "
       "was.\r\n"
       "3 John 1:14 But I trust I shall shortly see thee.\r\n"}},
     {"vpl.txt: 3 verses, VPL"}},
    {"usfm",
     {{"gen.usfm",
       "\\id GEN\n\\h Genesis\n\\mt1 The First Book of Moses\n\\c 1\n\\s1 The Creation\n\\p\n"
       "\\v 1 In the beginning God created the heaven\\f + \\fr 1:1 \\ft Or, sky\\f* and the\n"
       "earth.\n"
       "\\v 2 And God said, \xE2\x80\x9CLet there be \\w light|strong=\"H216\"\\w*\xE2\x80\x9D"
       "\xE2\x80\x94"
       "and there was.\n"},
      {"3jn.usfm",
       "\\id 3JN\n\\c 1\n\\p \\v 14 But I trust I shall\n\\q1 shortly see thee.\\x - \\xt 2Jn "
       "1:12\\x*\n"}},
     {"gen.usfm: 2 verses, USFM", "3jn.usfm: 1 verse, USFM"},
     {"Strong's numbers: 1, on 1 word of 1 verse, in STRONGS.", "1 book has no number there.",
      "Then: zdbuild 1 2 in STRONGS too, for zdfind H7225, G26 ..."}},
};

TEST(Zdimport, EachFormatGivesTheSameBookFiles) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.label);
        TempDir dir;
        MakeDir(dir / "out");
        std::vector<std::string> args;
        for (const auto& [name, content] : f.inputs) {
            WriteFile(dir / name, content);
            args.push_back(name);
        }
        args.push_back("out");
        RunResult r = Import(dir, args);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

        EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"),
                  "\x1fGE  1:1 In the beginning God created the heaven and the earth.\r\n"
                  "\x1fGE  1:2 And God said, \"Let there be light\"-and there was.\r\n");
        EXPECT_EQ(ReadFile(dir / "out/JO3.TXT"),
                  "\x1f"
                  "3JN 1:14 But I trust I shall shortly see thee.\r\n");
        EXPECT_EQ(ReadFile(dir / "out/ConBooks.txt"), "GEN.TXT,GE\r\nJO3.TXT,3JN\r\n");
        std::string dir_value = DirValue(dir, "out");
        EXPECT_EQ(ReadFile(dir / "out/ZANDORE.DEF"), "DIR=./\r\n");
        std::set<std::string> listing = {"ConBooks.txt", "GEN.TXT", "JO3.TXT", "ORIGINAL.TXT",
                                         "ZANDORE.DEF"};
        if (!f.strongs.empty()) listing.insert("STRONGS");
        EXPECT_EQ(Listing(dir / "out"), listing);
        // The verse the folding changed, as the text gave it, under its book's number.
        char hash[9];
        std::snprintf(
            hash, sizeof hash, "%08x",
            zd::booktext::VerseTextHash("And God said, \"Let there be light\"-and there was."));
        EXPECT_EQ(ReadFile(dir / "out/ORIGINAL.TXT"),
                  "zandore original text 1, 2 books\n001 0000000063\n002 0000000000\n"
                  "001:002 " +
                      std::string(hash) +
                      " And God said, \xE2\x80\x9CLet there be light\xE2\x80\x9D\xE2\x80\x94"
                      "and there was.\n");

        std::vector<std::string> rows = {kBanner, ""};
        rows.insert(rows.end(), f.report.begin(), f.report.end());
        for (std::string row :
             {"2 books, 3 verses written to " + dir_value,
              std::string("Changed 9 bytes for the scanner: 3 characters to ASCII, "
                          "0 to blanks."),
              std::string("ORIGINAL.TXT keeps the text of the 1 verse folded, for zdfind to show."),
              std::string("ConBooks.txt lists the 2 books present."),
              std::string("ZANDORE.DEF: DIR=./ (this folder, wherever it is put)"),
              std::string("Next: zdbuild 1 2 in that directory.")}) {
            rows.push_back(row);
        }
        rows.insert(rows.end(), f.strongs.begin(), f.strongs.end());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.Row(int(i) + 1), rows[i]);
        EXPECT_EQ(r.Row(int(rows.size()) + 1), "");
    }
}

// A bad line anywhere leaves the output directory exactly as it was.
TEST(Zdimport, BadLineNamesTheLineAndChangesNothing) {
    struct Case {
        std::string file, content, message;
    };
    const std::vector<Case> cases = {
        {"bible.txt",
         "Ge1:1 In the beginning\nGe1:2 And \xE2\x80\x9Cthe\xE2\x80\x9D earth\n"
         "This line is no verse\n",
         "bible.txt line 3: not a verse of the form \"Ge1:1 In the beginning ...\""},
        {"vpl.txt",
         "Gen 1:1 In the beginning\nGen 1:2 And \xE2\x80\x9Cthe\xE2\x80\x9D earth\n"
         "Gen 1 3 no colon\n",
         "vpl.txt line 3: not a verse of the form \"Gen 1:1 In the beginning ...\""},
        {"psalm.usfm", "\\id PSA\n\\c 3\n\\v 1 LORD\\f + a note never closed\n",
         "psalm.usfm line 3: the note \\f is not closed with \\f*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        MakeDir(dir / "out");
        WriteFile(dir / "out/GEN.TXT", "old");
        WriteFile(dir / "out/ZANDORE.DEF", "DIR=C:\\OLD\\\r\n");
        WriteFile(dir / c.file, c.content);
        RunResult r = Import(dir, {c.file, "out"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.Row(1), kBanner);
        // A message longer than a row runs on in the next one.
        std::vector<std::string> rows;
        for (std::size_t at = 0; at < c.message.size(); at += 80)
            rows.push_back(c.message.substr(at, 80));
        rows.push_back("Nothing was imported.");
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.Row(int(i) + 3), rows[i]);
        EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"GEN.TXT", "ZANDORE.DEF"}));
        EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"), "old");
        EXPECT_EQ(ReadFile(dir / "out/ZANDORE.DEF"), "DIR=C:\\OLD\\\r\n");
    }
}

// The abbreviations `bible -f` prints, one verse each: all 66 books, so no book list; a book
// list left by an earlier import of fewer books is taken away.
TEST(Zdimport, AllSixtySixBooksNeedNoBookList) {
    const auto& abbrevs = zd::testing_importer::kBibleKjvAbbrevs;
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "out/conbooks.txt", "MAT.TXT,MT\r\n");
    std::string text;
    for (const char* a : abbrevs) text += std::string(a) + "1:1 Amen.\n";
    WriteFile(dir / "kjv.txt", text);
    WriteFile(dir / "words.txt", "# never indexed\nThe\nand\n");
    RunResult r = Import(dir, {"--exclude", "words.txt", "kjv.txt", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"), "\x1fGE  1:1 Amen.\r\n");
    EXPECT_EQ(ReadFile(dir / "out/SON.TXT"), "\x1fSS  1:1 Amen.\r\n");
    EXPECT_EQ(ReadFile(dir / "out/REV.TXT"), "\x1fREV 1:1 Amen.\r\n");
    EXPECT_EQ(ReadFile(dir / "out/CONWORD.XCL"), "the\r\nand\r\n");
    std::set<std::string> names = Listing(dir / "out");
    EXPECT_EQ(names.size(), 66u + 2u);
    EXPECT_EQ(names.count("conbooks.txt"), 0u);
    EXPECT_EQ(r.Row(3), "kjv.txt: 66 verses, verse per line (bible -f)");
    EXPECT_EQ(r.Row(5), "No text needed changing for the scanner.");
    EXPECT_EQ(r.Row(6), "All 66 books present: no ConBooks.txt needed.");
    EXPECT_EQ(r.Row(7), "CONWORD.XCL holds the words to exclude.");
    EXPECT_EQ(r.Row(9), "Next: zdbuild 1 66 in that directory.");
}

// A missing output folder is made, parents and all; a refused import makes none.
TEST(Zdimport, MakesAMissingOutputFolder) {
    TempDir dir;
    WriteFile(dir / "kjv.txt", "Ge1:1 In the beginning\n");
    RunResult r = Import(dir, {"kjv.txt", "new/bible"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "new/bible/GEN.TXT"));
    EXPECT_TRUE(Exists(dir / "new/bible/ZANDORE.DEF"));
    RunResult refused = Import(dir, {"missing.txt", "other"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_FALSE(Exists(dir / "other"));
}

// The book texts are written to their temporaries while the input is read, in pieces: a book
// given again after another is written on at its end, and the files equal those of the same
// verses given in book order. A refusal found after books were written takes every temporary
// away, and the folders made for them, leaving the folder as it was.
TEST(Zdimport, BooksWrittenWhileReadingAreWholeOrGone) {
    // Genesis long enough to be written in several pieces; every verse folded, so that
    // ORIGINAL.TXT holds lines of both books.
    std::string genesis_1, genesis_2;
    for (int v = 1; v <= 250; ++v) {
        genesis_1 += "Ge1:" + std::to_string(v) + " the Lord\xE2\x80\x99s word " +
                     std::string(400, 'a') + "\n";
        genesis_2 += "Ge2:" + std::to_string(v) + " the Lord\xE2\x80\x99s name\n";
    }
    const std::string exodus = "Ex1:1 Now these are the names\xE2\x80\x94of Israel\n";
    const std::vector<std::string> files = {"GEN.TXT", "EXO.TXT", "ConBooks.txt", "ORIGINAL.TXT",
                                            "ZANDORE.DEF"};
    auto import = [&](const std::string& text) {
        TempDir dir;
        WriteFile(dir / "in.txt", text);
        RunResult r = Import(dir, {"in.txt", "out"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(Listing(dir / "out"), std::set<std::string>(files.begin(), files.end()));
        std::map<std::string, std::string> bytes;
        for (const std::string& f : files) bytes[f] = ReadFile(dir / ("out/" + f));
        return bytes;
    };
    const auto in_order = import(genesis_1 + genesis_2 + exodus);
    EXPECT_GT(in_order.at("GEN.TXT").size(), 100000u);
    const auto given_again = import(genesis_1 + exodus + genesis_2);
    for (const std::string& f : files) {
        EXPECT_TRUE(given_again.at(f) == in_order.at(f)) << f << " differs";
    }

    const std::string refused = genesis_1 + exodus + genesis_2 + "Ex1:1 again\n";
    const std::string message = "in.txt line 502: Ex 1:1 is given a second time";
    {
        TempDir dir;
        WriteFile(dir / "in.txt", refused);
        RunResult r = Import(dir, {"in.txt", "new/bible"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.Row(3), message);
        EXPECT_EQ(r.Row(4), "Nothing was imported.");
        EXPECT_FALSE(Exists(dir / "new"));
    }
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "out/GEN.TXT", "old");
    WriteFile(dir / "out/ZANDORE.DEF", "DIR=C:\\OLD\\\r\n");
    WriteFile(dir / "in.txt", refused);
    RunResult r = Import(dir, {"in.txt", "out"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.Row(3), message);
    EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"GEN.TXT", "ZANDORE.DEF"}));
    EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"), "old");
}

// A folder the import makes was not there to be locked when it started: it is locked once made,
// before anything is written in it, and another holder (here the fault switch's) refuses the
// import, which takes the folder away again.
TEST(Zdimport, AFolderItMakesIsLockedBeforeItIsWritten) {
    TempDir dir;
    WriteFile(dir / "kjv.txt", "Ge1:1 In the beginning\nEx1:1 Now these\n");
    zd::testkit::RunOptions options;
    options.env = {{"ZANDORE_FAULT_OPS", "lock"}, {"ZANDORE_FAULT_AT", "1"}};
    RunResult r = zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), {"kjv.txt", "new"},
                                   dir.path(), options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.Row(3), "new is in use by another program.");
    EXPECT_EQ(r.Row(4), "Nothing was imported.");
    EXPECT_FALSE(Exists(dir / "new"));
}

TEST(Zdimport, RefusalsOfTheCommandLineAndTheFiles) {
    struct Case {
        std::vector<std::string> args;
        std::string row3;
    };
    const std::vector<Case> cases = {
        {{}, "Give at least one input file and the output directory."},
        {{"out"}, "Give at least one input file and the output directory."},
        {{"--format=pdf", "kjv.txt", "out"}, "Unknown format \"pdf\" (bible, vpl, usfm or osis)"},
        {{"--colour", "kjv.txt", "out"}, "Unknown option --colour"},
        {{"kjv.txt", "--exclude"}, "The option --exclude needs a value"},
        {{"missing.txt", "out"}, "cannot open missing.txt: file not found"},
        {{"empty.txt", "out"}, "empty.txt: the text is empty"},
        {{"kjv.txt", "kjv.txt/out"},
         "the output directory kjv.txt/out cannot be made: Not a directory"},
        {{"--exclude=missing.xcl", "kjv.txt", "out"}, "cannot open missing.xcl: file not found"},
        {{"--format=usfm", "kjv.txt", "out"}, "kjv.txt line 1: no \\id line names the book"},
        {{"utf16.txt", "out"},
         "utf16.txt: the text is UTF-16; convert it to UTF-8 (iconv -f UTF-16 -t UTF-8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row3);
        TempDir dir;
        MakeDir(dir / "out");
        WriteFile(dir / "kjv.txt", "Ge1:1 In the beginning\n");
        WriteFile(dir / "empty.txt", "\r\n");
        WriteFile(dir / "utf16.txt", std::string("\xFF\xFEG\0e\0"
                                                 "1\0:\0"
                                                 "1\0",
                                                 12));
        RunResult r = Import(dir, c.args);
        // A command line that cannot be run exits 2, a text or file refused 1; both say it on
        // standard error in one line.
        const bool usage = c.row3.starts_with("Give ") || c.row3.starts_with("Unknown ") ||
                           c.row3.starts_with("The option ");
        EXPECT_EQ(r.exit_code, usage ? 2 : 1);
        EXPECT_EQ(r.Row(3), c.row3);
        EXPECT_EQ(r.err, "zdimport: " + c.row3 +
                             (usage ? " (zdimport --help)\n" : "; nothing was imported\n"));
        EXPECT_TRUE(Listing(dir / "out").empty());
    }
}

// An output that is one of the inputs is refused before anything is written: the same file, or
// the same name but for case (gen.txt and GEN.TXT), also through a link; the exclusion list too.
TEST(Zdimport, NeverOverwritesAnInput) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"out/gen.txt", "out/Exo.txt", "out"},
         "out/gen.txt is one of the files the import writes (GEN.TXT in out): choose another "
         "output directory"},
        {{"out/Exo.txt", "out"},
         "out/Exo.txt is one of the files the import writes (EXO.TXT in out): choose another "
         "output directory"},
        {{"link.txt", "out"},
         "link.txt is one of the files the import writes (EXO.TXT in out): choose another "
         "output directory"},
        {{"--exclude=out/conword.xcl", "kjv.txt", "out"},
         "out/conword.xcl is one of the files the import writes (CONWORD.XCL in out): choose "
         "another output directory"},
        {{"out/zandore.def.part", "out"},
         "out/zandore.def.part is one of the files the import writes (ZANDORE.DEF.part in "
         "out): choose another output directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        MakeDir(dir / "out");
        WriteFile(dir / "kjv.txt", "Ge1:1 In the beginning\n");
        WriteFile(dir / "out/gen.txt", "Ge1:1 In the beginning\n");
        WriteFile(dir / "out/Exo.txt", "Ex1:1 Now these are the names\n");
        WriteFile(dir / "out/conword.xcl", "the\n");
        WriteFile(dir / "out/zandore.def.part", "Ex1:1 Now\n");
        std::filesystem::create_symlink("out/Exo.txt", dir / "link.txt");
        RunResult r = Import(dir, c.args);
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_GE(r.screen.size(), 5u);
        std::string rows = r.screen[2] + r.Row(4);  // the message runs on into row 4
        EXPECT_EQ(rows, c.message);
        EXPECT_EQ(r.Row(5), "Nothing was imported.");
        EXPECT_EQ(Listing(dir / "out"),
                  (std::set<std::string>{"gen.txt", "Exo.txt", "conword.xcl", "zandore.def.part"}));
        EXPECT_EQ(ReadFile(dir / "out/Exo.txt"), "Ex1:1 Now these are the names\n");
    }
}

// Memory stays bounded: an input that never ends is refused at a stated size, with a message,
// also under a 1 GB address-space cap (no uncaught std::bad_alloc).
TEST(Zdimport, EndlessInputIsRefusedWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more than a 1 GB address space for itself";
#endif
    const std::string prlimit = "/usr/bin/prlimit";
    if (!Exists(prlimit)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    TempDir dir;
    MakeDir(dir / "out");
    RunResult r = zd::testkit::Run(
        prlimit, {"--as=1073741824", zd::testkit::ProgramPath("zdimport"), "/dev/zero", "out"},
        dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.Row(3) + r.Row(4),
              "/dev/zero is larger than 64 MB, far more than any Bible text: is it the right "
              "file?");
    EXPECT_EQ(r.Row(5), "Nothing was imported.");
    EXPECT_TRUE(Listing(dir / "out").empty());
}

TEST(Zdimport, VersionIsOneLineOnStandardOutput) {
    TempDir dir;
    RunResult r = Import(dir, {"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "zdimport (Zandore) 1.0.0\n");
    EXPECT_EQ(r.err, "");
}

// A text in Latin-1 rather than UTF-8 still imports (its accented letters become blanks), and the
// report says so.
TEST(Zdimport, BytesThatAreNotUtf8AreReported) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "latin1.txt",
              "Gen 1:1 Cr\xE9"
              "ation \xAB au d\xE9"
              "but \xBB\n");
    RunResult r = Import(dir, {"latin1.txt", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"), "\x1fGE  1:1 Cr ation   au d but  \r\n");
    EXPECT_EQ(r.Row(5), "Changed 4 bytes for the scanner: 0 characters to ASCII, 4 to blanks.");
    EXPECT_EQ(r.Row(6), "4 bytes were not UTF-8: is the text in another encoding?");
    EXPECT_EQ(r.Row(7), "ConBooks.txt lists the 1 book present.");
}

// A write that fails half-way (here a full disk, modelled by the drive's size) leaves the
// directory as it was: no temporary file, the old books and defaults untouched.
TEST(Zdimport, FullDiskLeavesTheOldImport) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "out/GEN.TXT", "old");
    WriteFile(dir / "out/ZANDORE.DEF", "DIR=C:\\OLD\\\r\n");
    WriteFile(dir / "kjv.txt", "Ge1:1 " + std::string(150, 'x') + "\nEx1:1 short\n");
    zd::testkit::RunOptions options;
    options.env = {{"ZANDORE_DRIVE_X", dir / "out"}, {"ZANDORE_DISK_SIZE_X", "100"}};
    RunResult r = zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), {"kjv.txt", "X:\\"},
                                   dir.path(), options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.Row(3), "X:\\GEN.TXT.part cannot be written: the disk is full");
    EXPECT_EQ(r.Row(4), "Nothing was imported.");
    EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"GEN.TXT", "ZANDORE.DEF"}));
    EXPECT_EQ(ReadFile(dir / "out/GEN.TXT"), "old");
    EXPECT_EQ(ReadFile(dir / "out/ZANDORE.DEF"), "DIR=C:\\OLD\\\r\n");
}

}  // namespace

// A file operation of the output's last steps fails (ZANDORE.DEF removed, the .part files renamed
// one by one, ZANDORE.DEF renamed last). Until the first file of the folder changes, the old
// import stands whole and "Nothing was imported." is true. From then on the folder holds part of
// the new import and no ZANDORE.DEF, and the message says so and asks for the import again.
TEST(Zdimport, FailureAfterTheFolderChangedSaysTheImportIsIncomplete) {
    const std::string a = "Ge1:1 In the beginning.\nEx1:1 Now these.\n";
    const std::string b = "Ge1:1 Other words.\nEx1:1 Other names.\n";
    const std::vector<std::string> files = {"GEN.TXT", "EXO.TXT", "ConBooks.txt", "ZANDORE.DEF"};
    // Each import alone, for the bytes of its files (ZANDORE.DEF names the folder: left out).
    auto import_alone = [&](const std::string& text) {
        TempDir dir;
        MakeDir(dir / "out");
        WriteFile(dir / "in.txt", text);
        EXPECT_EQ(Import(dir, {"in.txt", "out"}).exit_code, 0);
        std::map<std::string, std::string> bytes;
        for (int k = 0; k < 3; ++k) bytes[files[k]] = ReadFile(dir / ("out/" + files[k]));
        return bytes;
    };
    const std::map<std::string, std::string> old_files = import_alone(a);
    const std::map<std::string, std::string> new_files = import_alone(b);
    ASSERT_NE(old_files.at("GEN.TXT"), new_files.at("GEN.TXT"));

    struct Case {
        bool fresh;         // into an empty folder, else over the import of `a`
        int at;             // the failing delete or rename
        int renamed;        // files of `files` in place with their new bytes
        bool nothing_done;  // "Nothing was imported." is the message
    };
    // The delete of ZANDORE.DEF, then the renames of GEN, EXO, ConBooks.txt, ZANDORE.DEF. Into
    // an empty folder the delete finds nothing to remove, and the first rename is no change yet.
    const std::vector<Case> cases = {
        {false, 1, 0, true},  {false, 2, 0, false}, {false, 3, 1, false},
        {false, 4, 2, false}, {false, 5, 3, false}, {true, 1, 0, true},
        {true, 2, 0, true},   {true, 3, 1, false},  {true, 5, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fresh ? "empty folder" : "over an import") + ", operation " +
                     std::to_string(c.at));
        TempDir dir;
        MakeDir(dir / "out");
        if (!c.fresh) {
            WriteFile(dir / "a.txt", a);
            ASSERT_EQ(Import(dir, {"a.txt", "out"}).exit_code, 0);
        }
        const std::set<std::string> before = Listing(dir / "out");
        std::map<std::string, std::string> before_bytes;
        for (const std::string& f : before) before_bytes[f] = ReadFile(dir / ("out/" + f));
        WriteFile(dir / "b.txt", b);
        zd::testkit::RunOptions options;
        options.env = {{"ZANDORE_FAULT_OPS", "delete,rename"},
                       {"ZANDORE_FAULT_AT", std::to_string(c.at)}};
        RunResult r = zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), {"b.txt", "out"},
                                       dir.path(), options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.Row(1), kBanner);
        EXPECT_NE(r.Row(3).find("DOS error 5"), std::string::npos) << r.Row(3);
        if (c.nothing_done) {
            EXPECT_EQ(r.Row(4), "Nothing was imported.");
            EXPECT_EQ(r.Row(5), "");
            EXPECT_EQ(Listing(dir / "out"), before);
            for (const std::string& f : before)
                EXPECT_EQ(ReadFile(dir / ("out/" + f)), before_bytes.at(f)) << f;
            continue;
        }
        EXPECT_EQ(r.Row(4),
                  "The import into out was cut short: the folder holds no complete import.");
        EXPECT_EQ(r.Row(5),
                  "It has no ZANDORE.DEF, so zdbuild will not run on it. Run zdimport again.");
        EXPECT_EQ(r.Row(6), "");
        EXPECT_FALSE(Exists(dir / "out/ZANDORE.DEF"));
        std::set<std::string> expected;
        for (int k = 0; k < 3; ++k) {
            const std::string& f = files[static_cast<std::size_t>(k)];
            if (k < c.renamed) {
                EXPECT_EQ(ReadFile(dir / ("out/" + f)), new_files.at(f)) << f;
                expected.insert(f);
            } else if (!c.fresh) {
                EXPECT_EQ(ReadFile(dir / ("out/" + f)), old_files.at(f)) << f;
                expected.insert(f);
            }
        }
        EXPECT_EQ(Listing(dir / "out"), expected) << "a .part file was left";
    }
}
