// --help and --version on all seven programs: the text on standard output, nothing on standard
// error or the screen, nothing written, exit 0, and one version, the project's.
#include "about/about.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd::about {
namespace {

using testkit::RunResult;
using testkit::TempDir;

struct Program {
    const char* name;
    const char* usage;  // the help's first line
};

constexpr Program kPrograms[] = {
    {"zdbuild", "Usage: zdbuild FIRST LAST"},
    {"zdtally", "Usage: zdtally WORD [FIRST [LAST]]"},
    {"zdconv", "Usage: zdconv INPUT OUTPUT"},
    {"zdunload", "Usage: zdunload [SOURCE [FLOPPY-NAME]]"},
    {"zdload", "Usage: zdload [FLOPPY-NAME [TARGET]]"},
    {"zdimport", "Usage: zdimport [--format=bible|vpl|usfm|osis] [--exclude=WORDFILE]"},
    {"zdfind", "usage: zdfind [--text | --kwic | --by-book] WORD..."},
};

// Runs the program in an empty folder, with a screen file beside it that must stay unwritten.
RunResult Ask(const TempDir& dir, const char* program, const std::vector<std::string>& args) {
    testkit::MakeDir(dir / "run");
    testkit::RunOptions options;
    options.env["ZANDORE_SCREEN"] = dir / "screen";
    RunResult r = testkit::Run(testkit::ProgramPath(program), args, dir / "run", options);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "run")) << program << " wrote a file";
    EXPECT_FALSE(testkit::Exists(dir / "screen")) << program << " drew its screen";
    return r;
}

TEST(About, HelpIsTheUsageOnStandardOutput) {
    for (const Program& p : kPrograms) {
        TempDir dir;
        RunResult r = Ask(dir, p.name, {"--help"});
        EXPECT_EQ(r.exit_code, 0) << p.name;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), p.usage) << p.name;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << p.name << ": " << r.out;
        EXPECT_EQ(r.err, "") << p.name;
    }
}

TEST(About, VersionIsTheProjectsOnOneLine) {
    EXPECT_EQ(about::Version(), ZD_PROJECT_VERSION);
    for (const Program& p : kPrograms) {
        TempDir dir;
        RunResult r = Ask(dir, p.name, {"--version"});
        EXPECT_EQ(r.exit_code, 0) << p.name;
        EXPECT_EQ(r.out, std::string(p.name) + " (Zandore) " + ZD_PROJECT_VERSION + "\n");
        EXPECT_EQ(r.err, "") << p.name;
    }
}

// Any other first argument is the program's own: the old programs' usage screens stay theirs.
TEST(About, OnlyTheFirstArgumentAsks) {
    for (const char* program : {"zdbuild", "zdconv"}) {
        TempDir dir;
        testkit::RunOptions options;
        options.env["ZANDORE_SCREEN"] = dir / "screen";
        RunResult r =
            testkit::Run(testkit::ProgramPath(program), {"-x", "--help"}, dir.path(), options);
        EXPECT_EQ(r.exit_code, 1) << program;
        EXPECT_EQ(r.out.find("Usage: "), std::string::npos) << program << ": " << r.out;
        EXPECT_TRUE(testkit::Exists(dir / "screen")) << program;
    }
}

// An answer that cannot be written is a failure, not a silent success.
TEST(About, AnUnwritableAnswerFails) {
    TempDir dir;
    testkit::RunOptions options;
    RunResult r = testkit::Run(
        "/bin/sh", {"-c", "\"$0\" --version >/dev/full", testkit::ProgramPath("zdtally")},
        dir.path(), options);
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace zd::about
