// zdimport's texts as zdbuild then takes them: a word in too many verses excluded, a master of
// earlier texts moved aside, a book past what zdbuild takes refused at import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit.h"

namespace {

using zd::testkit::Exists;
using zd::testkit::MakeDir;
using zd::testkit::ReadFile;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

RunResult Import(const TempDir& dir, const std::vector<std::string>& args) {
    return zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), args, dir.path());
}

}  // namespace

// A word in more verses than one concordance entry holds goes into CONWORD.XCL, with a line
// saying so, and zdbuild then builds to the end instead of stopping on "occurs too many times".
// "the" stands in 10,919 verses, one more than its entry holds; "lamb" in 10,918, as many as
// its entry holds, stays in.
TEST(Zdimport, WordsInTooManyVersesAreExcludedSoTheBuildEnds) {
    TempDir dir;
    MakeDir(dir / "out");
    std::string text;
    int verses = 0;
    for (int c = 1; c <= 44 && verses < 10919; ++c) {
        for (int v = 1; v <= 253 && verses < 10919; ++v, ++verses) {
            text += "Ge" + std::to_string(c) + ":" + std::to_string(v) +
                    (verses == 0 ? " the end\n" : " the Lamb, the lamb's\n");
        }
    }
    WriteFile(dir / "gen.txt", text);
    RunResult r = Import(dir, {"gen.txt", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.Row(7), "Excluded as in more verses than an entry holds: the (10919).");
    EXPECT_EQ(r.Row(8), "CONWORD.XCL holds the words to exclude.");
    EXPECT_EQ(ReadFile(dir / "out/CONWORD.XCL"), "the\r\n");

    RunResult b = zd::testkit::Run(zd::testkit::ProgramPath("zdbuild"), {"1", "1"}, dir / "out");
    EXPECT_EQ(b.exit_code, 0);
    for (const std::string& row : b.screen) {
        EXPECT_EQ(row.find("too many times"), std::string::npos) << row;
    }
    EXPECT_TRUE(Exists(dir / "out/ZANDORE.KJV"));

    // The user's words and the built-in list come first; past 100 words the import refuses.
    WriteFile(dir / "mine.xcl", "lamb\n");
    r = Import(dir, {"--exclude=mine.xcl", "--exclude-common=spanish", "gen.txt", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string xcl = ReadFile(dir / "out/CONWORD.XCL");
    EXPECT_TRUE(xcl.starts_with("lamb\r\nde\r\nla\r\nque\r\n")) << xcl;
    EXPECT_TRUE(xcl.ends_with("\r\nthe\r\n")) << xcl;
    std::string many;
    for (int i = 0; i < 100; ++i) many += {'w', char('a' + i / 26), char('a' + i % 26), '\n'};
    WriteFile(dir / "many.xcl", many);
    r = Import(dir, {"--exclude=many.xcl", "gen.txt", "out"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.screen[2] + r.Row(4),
              "the exclusion list would hold 101 words, more than the 100 zdbuild excludes; "
              "shorten the list given");
}

// A master built from earlier texts is never deleted nor left to mix old entries with new ones:
// a changed import moves it aside (ZANDORE.KJV.old, then .old2) and says so; the same import
// again leaves it in place.
TEST(Zdimport, MasterOfEarlierTextsIsMovedAside) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "lamb.txt", "Ge22:7 where is the lamb\n");
    WriteFile(dir / "zebra.txt", "Ge22:7 where is the zebra\n");
    ASSERT_EQ(Import(dir, {"lamb.txt", "out"}).exit_code, 0);
    ASSERT_EQ(
        zd::testkit::Run(zd::testkit::ProgramPath("zdbuild"), {"1", "1"}, dir / "out").exit_code,
        0);
    const std::string master = ReadFile(dir / "out/ZANDORE.KJV");
    ASSERT_FALSE(master.empty());

    RunResult same = Import(dir, {"lamb.txt", "out"});
    ASSERT_EQ(same.exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "out/ZANDORE.KJV"), master);
    EXPECT_FALSE(Exists(dir / "out/ZANDORE.KJV.old"));
    for (const std::string& row : same.screen) EXPECT_EQ(row.find("moved"), std::string::npos);

    RunResult changed = Import(dir, {"zebra.txt", "out"});
    ASSERT_EQ(changed.exit_code, 0);
    EXPECT_FALSE(Exists(dir / "out/ZANDORE.KJV"));
    EXPECT_EQ(ReadFile(dir / "out/ZANDORE.KJV.old"), master);
    EXPECT_EQ(changed.Row(7),
              "ZANDORE.KJV, built from the earlier texts, was moved to ZANDORE.KJV.old.");
    EXPECT_EQ(changed.Row(9), "Next: zdbuild 1 1 in that directory.");

    WriteFile(dir / "out/ZANDORE.KJV", "second");
    ASSERT_EQ(Import(dir, {"lamb.txt", "out"}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "out/ZANDORE.KJV.old"), master);
    EXPECT_EQ(ReadFile(dir / "out/ZANDORE.KJV.old2"), "second");
}

// A book zdbuild could not take (more word records than its 26 run files of 3,120 hold: "Book
// too large") is refused at import, naming the book or the verse; exactly the limit imports and
// builds, and one word more stops zdbuild too.
TEST(Zdimport, ABookPastWhatZdbuildTakesIsRefused) {
    TempDir dir;
    MakeDir(dir / "out");
    auto word = [](int n) {  // distinct enough that no word is in 10,900 verses
        return std::string{char('a' + n % 26), char('a' + n / 26 % 26), char('a' + n / 676 % 26)};
    };
    auto text = [&](int words, const std::string& extra) {
        std::string t;
        for (int n = 0; n < words; ++n) {
            if (n % 10 == 0) {
                int verse = n / 10;
                t += (n == 0 ? "" : "\n") + std::string("Ge") + std::to_string(1 + verse / 250) +
                     ":" + std::to_string(1 + verse % 250);
            }
            t += " " + word(n);
        }
        return t + extra + "\n";
    };
    auto said = [](const RunResult& r) {
        std::string all;
        for (int row = 3; row <= 25; ++row) all += r.Row(row);
        return all;
    };
    const std::string limit =
        " words to index, more than the 81120 zdbuild takes from one book (26 runs of 3,120)";

    WriteFile(dir / "full.txt", text(81120, ""));
    RunResult full = Import(dir, {"full.txt", "out"});
    ASSERT_EQ(full.exit_code, 0) << full.out;
    RunResult built =
        zd::testkit::Run(zd::testkit::ProgramPath("zdbuild"), {"1", "1"}, dir / "out");
    EXPECT_EQ(built.exit_code, 0) << built.out;
    // One word more in the book text, and zdbuild stops where the import now refuses.
    std::string book = ReadFile(dir / "out/GEN.TXT");
    book.insert(book.size() - 2, " one");
    WriteFile(dir / "out/GEN.TXT", book);
    RunResult too_large =
        zd::testkit::Run(zd::testkit::ProgramPath("zdbuild"), {"1", "1"}, dir / "out");
    EXPECT_EQ(too_large.exit_code, 1);
    EXPECT_NE(too_large.out.find("Book too large"), std::string::npos) << too_large.out;

    WriteFile(dir / "over.txt", text(81120, " one"));
    RunResult over = Import(dir, {"over.txt", "out"});
    EXPECT_EQ(over.exit_code, 1);
    EXPECT_EQ(said(over), "GEN.TXT: 81121" + limit + "; exclude common words or split the book" +
                              "Nothing was imported.");
    // Excluded words are not recorded: the same book imports with one of its words excluded.
    WriteFile(dir / "one.xcl", "one\n");
    EXPECT_EQ(Import(dir, {"--exclude=one.xcl", "over.txt", "out"}).exit_code, 0);

    std::string verse = "Ge1:1";
    for (int n = 0; n < 90000; ++n) verse += " " + word(n);
    WriteFile(dir / "verse.txt", verse + "\n");
    RunResult one_verse = Import(dir, {"verse.txt", "out"});
    EXPECT_EQ(one_verse.exit_code, 1);
    EXPECT_EQ(said(one_verse),
              "verse.txt line 1: Ge 1:1: one verse of 90000" + limit + "Nothing was imported.");
}
