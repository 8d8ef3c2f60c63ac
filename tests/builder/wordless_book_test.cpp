// zdbuild over books without a word (a text of digits alone, a book of a translation that has
// none): a book that gives no word merges nothing, and where it is the first book of a build
// with no master yet, the build still makes the master, empty until a book with words comes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::builder {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

const std::string kWords = testkit::Verse(1, 1, "In the beginning God created") +
                           testkit::Verse(1, 2, "And God saw the light");
const std::string kNoWord = testkit::Verse(1, 1, "1 2 3") + testkit::Verse(1, 2, "");

class WordlessBook : public testkit::DriveCTest {
  protected:
    // The master that the books with words alone give, built afresh in its own folder.
    std::string MasterOfWordsAlone(const std::vector<std::string>& books, const std::string& first,
                                   const std::string& last) {
        testkit::TempDir other;
        testkit::MakeDir(other / "work");
        testkit::MakeDir(other / "c/BIBLE");
        for (std::size_t k = 0; k < books.size(); ++k) {
            if (books[k] == kWords) WriteFile(other / ("c/BIBLE/" + Name(k)), books[k]);
        }
        testkit::RunOptions options;
        options.env["ZANDORE_DRIVE_C"] = other / "c";
        RunResult built =
            testkit::Run(testkit::ProgramPath("zdbuild"), {first, last}, other / "work", options);
        EXPECT_EQ(built.exit_code, 0) << built.out;
        return ReadFile(other / "c/BIBLE/ZANDORE.KJV");
    }
    static std::string Name(std::size_t k) { return k == 0 ? "GEN.TXT" : "EXO.TXT"; }
};

TEST_F(WordlessBook, GivesNoWordAndTheBuildGoesOn) {
    struct Case {
        const char* what;
        std::vector<std::string> books;  // GEN, EXO
        std::string first, last;         // the books built with words alone
    };
    const std::vector<Case> cases = {
        // zdbuild takes the books from the last: EXO is the build's first book.
        {"the first book built has no word", {kWords, kNoWord}, "1", "1"},
        {"a later book has no word", {kNoWord, kWords}, "2", "2"},
        {"no book has a word", {kNoWord, kNoWord}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Data(""));
        testkit::MakeDir(Data(""));
        for (std::size_t k = 0; k < c.books.size(); ++k) WriteFile(Data(Name(k)), c.books[k]);
        RunResult built = Program("zdbuild", {"1", "2"});
        EXPECT_EQ(built.exit_code, 0) << built.out;
        EXPECT_FALSE(Shows(built, "C:\\BIBLE\\ZANDORE.KJV Not found.")) << built.out;
        ASSERT_TRUE(fs::exists(Data("ZANDORE.KJV"))) << built.out;
        const std::string master = ReadFile(Data("ZANDORE.KJV"));
        if (c.first.empty()) {
            // An empty concordance, which the verification reads and zdfind finds nothing in.
            EXPECT_EQ(master, "");
            EXPECT_TRUE(Shows(built, " 0 Word count is 0")) << built.out;
            RunResult dumped = Program("zdfind", {"--dump"});
            EXPECT_EQ(dumped.exit_code, 1) << dumped.err;
            EXPECT_EQ(dumped.out, "");
        } else {
            EXPECT_EQ(master, MasterOfWordsAlone(c.books, c.first, c.last));
            RunResult found = Program("zdfind", {"god"});
            EXPECT_EQ(found.exit_code, 0) << found.err;
        }
    }
}

// Into a master that exists, a book without a word changes nothing.
TEST_F(WordlessBook, LeavesAMasterAsItWas) {
    WriteFile(Data("GEN.TXT"), kWords);
    WriteFile(Data("EXO.TXT"), kNoWord);
    ASSERT_EQ(Program("zdbuild", {"1", "1"}).exit_code, 0);
    const std::string before = ReadFile(Data("ZANDORE.KJV"));
    RunResult built = Program("zdbuild", {"2", "2"});
    EXPECT_EQ(built.exit_code, 0) << built.out;
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), before);
}

}  // namespace
}  // namespace zd::builder
