// A settings file that is there but fails to read is an error, never taken for a missing file:
// ZANDORE.DEF's failed read would put the defaults in its place (and then "file not found" for
// a book), ConBooks.txt's would cut the book list short (and then the usage text).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

using testkit::RunResult;
using testkit::WriteFile;

struct ReadCase {
    std::string program;
    std::vector<std::string> args;
    std::string file;  // the settings file whose first read fails
    int exit_code;
    std::string said;  // on standard error
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.program << " " << c.file; }

std::vector<ReadCase> Cases() {
    const std::string def = "Runtime error 005 at ZANDORE.DEF.\n";
    const std::string books = "Runtime error 005 at C:\\BIBLE\\ConBooks.txt.\n";
    return {
        {"zdbuild", {"1", "1"}, "ZANDORE.DEF", 5, def},
        {"zdbuild", {"1", "1"}, "ConBooks.txt", 5, books},
        {"zdtally", {"god", "1", "1"}, "ZANDORE.DEF", 5, def},
        {"zdtally", {"god", "1", "1"}, "ConBooks.txt", 5, books},
        {"zdfind", {"god"}, "ZANDORE.DEF", 2, "ZANDORE.DEF: access denied"},
        {"zdfind", {"god"}, "ConBooks.txt", 2, "ConBooks.txt: access denied"},
    };
}

class SettingsRead : public testkit::DriveCTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, AFailedReadIsAnErrorNotAMissingFile) {
    const ReadCase& c = GetParam();
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
    // The first read of the run is the one of the file under test: ZANDORE.DEF is only there
    // when it is the one.
    if (c.file == "ZANDORE.DEF") WriteFile(dir_ / "work/ZANDORE.DEF", "DIR=C:\\BIBLE\\\r\n");
    WriteFile(Data("ConBooks.txt"), "GEN.TXT,GE\r\n");

    testkit::RunOptions options;
    options.env = {{"ZANDORE_FAULT_AT", "1"}, {"ZANDORE_FAULT_OPS", "read"}};
    options.timeout_seconds = 60;
    RunResult run = Program(c.program, c.args, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << "expected \"" << c.said << "\" in:\n"
                                                       << run.err;
    EXPECT_EQ(run.out.find("file not found"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name = info.param.program + "_" + info.param.file;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace zd::reliability
