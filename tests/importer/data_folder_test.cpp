// A data folder that zdimport wrote names itself in ZANDORE.DEF ("DIR=./"), so it can be moved
// or copied: the programs run there read its own books, master and STRONGS/, never the place
// it was imported to. End to end: the real programs in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using zd::testkit::Exists;
using zd::testkit::MakeDir;
using zd::testkit::ProgramPath;
using zd::testkit::ReadFile;
using zd::testkit::Run;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

const std::string kGenesis =
    "\\id GEN\n\\c 1\n\\v 1 In the \\w beginning|strong=\"H7225\"\\w* God created.\n"
    "\\v 2 And God saw the light.\n";
const std::string kExodus = "\\id EXO\n\\c 1\n\\v 1 Now these are the names.\n";

RunResult Program(const std::string& name, const std::vector<std::string>& args,
                  const std::string& cwd) {
    return Run(ProgramPath(name), args, cwd);
}

// Builds the folder and its STRONGS/ (two books each), as the import's report says.
void Build(const std::string& folder) {
    for (const std::string& where : {folder, folder + "/STRONGS"}) {
        SCOPED_TRACE(where);
        RunResult built = Program("zdbuild", {"1", "2"}, where);
        ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    }
}

TEST(DataFolder, ACopiedOrMovedFolderReadsItsOwnFiles) {
    TempDir dir;
    WriteFile(dir / "gen.usfm", kGenesis);
    WriteFile(dir / "exo.usfm", kExodus);
    // The output folder is made by the import, two levels deep.
    ASSERT_EQ(Program("zdimport", {"gen.usfm", "exo.usfm", "first/out"}, dir.path()).exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "first/out/ZANDORE.DEF"), "DIR=./\r\n");
    EXPECT_EQ(ReadFile(dir / "first/out/STRONGS/ZANDORE.DEF"), "DIR=./\r\n");

    // A copy elsewhere, then the first folder moved away: nothing stands at the old place.
    MakeDir(dir / "elsewhere");
    std::filesystem::copy(dir / "first/out", dir / "elsewhere/copy",
                          std::filesystem::copy_options::recursive);
    std::filesystem::rename(dir / "first", dir / "moved");
    ASSERT_FALSE(Exists(dir / "first"));
    const std::vector<std::string> folders = {dir / "elsewhere/copy", dir / "moved/out"};
    for (const std::string& folder : folders) Build(folder);

    // Both built the same concordances from their own books.
    for (const char* master : {"/ZANDORE.KJV", "/STRONGS/ZANDORE.KJV"}) {
        SCOPED_TRACE(master);
        EXPECT_FALSE(ReadFile(folders[0] + master).empty());
        EXPECT_EQ(ReadFile(folders[0] + master), ReadFile(folders[1] + master));
    }

    struct Search {
        std::vector<std::string> args;
        std::string out, err;
    };
    const std::vector<Search> searches = {
        {{"god"}, "GE 1:1\nGE 1:2\n", "2 verses\n"},
        {{"--text", "names"}, "EX 1:1 Now these are the names.\n", "1 verse\n"},
        {{"H7225"}, "GE 1:1\n", "1 verse\n"},  // through STRONGS/ of the folder searched
    };
    for (const std::string& folder : folders) {
        for (const Search& s : searches) {
            SCOPED_TRACE(folder + " " + s.args.front());
            std::vector<std::string> args = {"-C", folder};
            args.insert(args.end(), s.args.begin(), s.args.end());
            RunResult found = Program("zdfind", args, dir.path());
            EXPECT_EQ(found.exit_code, 0) << found.err;
            EXPECT_EQ(found.out, s.out);
            EXPECT_EQ(found.err, s.err);
        }
    }

    // A book taken out of the copy is missed there, by its own name, and not read elsewhere.
    std::filesystem::remove(folders[0] + "/EXO.TXT");
    RunResult found = Program("zdfind", {"--text", "names"}, folders[0]);
    EXPECT_EQ(found.exit_code, 2);
    EXPECT_NE(found.err.find("EXO.TXT"), std::string::npos) << found.err;
    EXPECT_EQ(found.err.find(dir.path()), std::string::npos) << found.err;
}

// The folder's own path is no longer written into ZANDORE.DEF, so names that the settings could
// not carry (read upper-cased and found in any case, at most 255 characters, one line) import
// and build like any other.
TEST(DataFolder, AnyFolderNameImportsAndBuilds) {
    struct Case {
        const char* label;
        std::string folder;     // made by the import, under the test's directory
        std::string neighbour;  // if given, this folder and the neighbour are made first
    };
    const std::vector<Case> cases = {
        {"a neighbour differing only in case", "out", "OUT"},
        {"a path past 255 characters", std::string(120, 'a') + "/" + std::string(140, 'b'), ""},
        {"a line end in the name", "line\rend", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "gen.txt", "Ge1:1 In the beginning God created.\nEx1:1 Now these.\n");
        if (!c.neighbour.empty()) {
            MakeDir(dir / c.folder);
            MakeDir(dir / c.neighbour);
        }
        RunResult imported = Program("zdimport", {"gen.txt", c.folder}, dir.path());
        ASSERT_EQ(imported.exit_code, 0) << imported.out << imported.err;
        const std::string folder = dir / c.folder;
        EXPECT_EQ(ReadFile(folder + "/ZANDORE.DEF"), "DIR=./\r\n");
        RunResult built = Program("zdbuild", {"1", "2"}, folder);
        ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
        RunResult found = Program("zdfind", {"-c", "god"}, folder);
        EXPECT_EQ(found.exit_code, 0) << found.err;
        EXPECT_EQ(found.out, "1\n");
        if (!c.neighbour.empty()) {
            EXPECT_TRUE(std::filesystem::is_empty(dir / c.neighbour));
        }
    }
}

}  // namespace
