// zdimport's report in a file or a pipe: its lines whole, as a Unix tool prints them, while the
// screen (ZANDORE_SCREEN, a terminal) keeps the 80 columns and wraps a longer line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using zd::testkit::ReadFile;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

// Ends every entry with a newline, the last one too, so the comparison with standard output also
// catches a missing final line end.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(ZdimportReport, LinesGoWholeToStandardOutputAndWrapOnTheScreen) {
    // Used as the output folder in both cases and as the input's base name in the refusal, so each
    // report has a line too long for one row: the refusal's first line is 94 + 61 = 155
    // characters, rows of 80 and 75.
    const std::string long_name(90, 'n');  // makes lines past 80 columns
    struct Case {
        const char* label;
        std::string file, text;  // the input
        int exit_code;
        std::vector<std::string> lines;  // the report after the banner, the folder as FOLDER/
        // Standard error in full: empty on success; a refusal gives there on one line what the
        // report spreads over two.
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a report",
         "gen.usfm",
         "\\id GEN\n\\c 1\n\\v 1 In the beginning \xE2\x80\x9CGod\xE2\x80\x9D created.\n",
         0,
         {"gen.usfm: 1 verse, USFM", "1 book, 1 verse written to FOLDER/",
          "Changed 6 bytes for the scanner: 2 characters to ASCII, 0 to blanks.",
          "ORIGINAL.TXT keeps the text of the 1 verse folded, for zdfind to show.",
          "ConBooks.txt lists the 1 book present.",
          "ZANDORE.DEF: DIR=./ (this folder, wherever it is put)",
          "Next: zdbuild 1 1 in that directory."},
         ""},
        {"a refusal",
         long_name + ".txt",
         "Ge1:1 In the beginning\nno verse\n",
         1,
         {long_name + ".txt line 2: not a verse of the form \"Ge1:1 In the beginning ...\"",
          "Nothing was imported."},
         "zdimport: " + long_name +
             ".txt line 2: not a verse of the form \"Ge1:1 In the beginning ...\"; nothing was "
             "imported\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / c.file, c.text);
        RunResult r =
            zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), {c.file, long_name}, dir.path());
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_EQ(r.err, c.err);
        // The path must exist to be made canonical, so this comes after the run and only where an
        // import is expected to succeed.
        const std::string folder =
            c.exit_code == 0 ? std::filesystem::canonical(dir / long_name).string() : "";
        std::vector<std::string> lines = {"ZDIMPORT 1.0.0 - Bible texts to book text files", ""};
        for (std::string line : c.lines) {
            if (std::size_t at = line.find("FOLDER/"); at != std::string::npos)
                line.replace(at, 6, folder);
            lines.push_back(line);
        }
        EXPECT_EQ(r.out, Lines(lines));

        // The screen: the same lines, each longer one wrapped onto the rows below it.
        std::vector<std::string> rows;
        for (const std::string& line : lines) {
            std::size_t at = 0;
            // The body runs once even for an empty line, so the blank line after the banner keeps
            // its row; exactly 80 characters give one row, 81 give two.
            do {
                rows.push_back(line.substr(at, 80));
                at += 80;
            } while (at < line.size());
        }
        // Without a wrapped line the row checks below would prove nothing about wrapping.
        ASSERT_GT(rows.size(), lines.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.Row(int(i) + 1), rows[i]);
        // Rows count from 1, so this is the first row below the report.
        EXPECT_EQ(r.Row(int(rows.size()) + 1), "");
        if (c.exit_code == 0) {
            EXPECT_EQ(ReadFile(dir / (long_name + "/ZANDORE.DEF")), "DIR=./\r\n");
        }
    }
}

}  // namespace
