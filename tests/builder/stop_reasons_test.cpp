// The stops a user meets first, each said on standard error in one line that names the file,
// the cause and the way out; the screens stay what they are (other cases check them).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::builder {
namespace {

using testkit::RunResult;
using testkit::Verse;

// Drive C: holds C:\BIBLE\ (the default data folder) with two books; the programs run in work/.
struct Folder : testkit::DriveC {
    Folder() {
        Book("GEN.TXT", Verse(1, 1, "In the beginning God") + Verse(1, 2, "And the earth"));
        Book("EXO.TXT", Verse(1, 1, "Now these are the names"));
    }
    void Book(const std::string& name, const std::string& bytes) {
        testkit::WriteFile(Data(name), bytes);
    }
    RunResult Program(const std::string& name, const std::vector<std::string>& args) const {
        testkit::RunOptions options;
        options.env["ZANDORE_SCREEN"] = dir_ / "screen";
        options.timeout_seconds = 60;
        return DriveC::Program(name, args, options);
    }
};

struct Case {
    const char* name;
    std::function<void(Folder&)> before;  // what the folder holds besides the two books
    const char* program;
    std::vector<std::string> args;
    int exit_code;
    const char* err;
};

const Case kCases[] = {
    {"BadByte",
     [](Folder& t) { t.Book("GEN.TXT", Verse(1, 1, "12 a 'tis b ") + Verse(1, 2, "c \x01 d")); },
     "zdbuild",
     {"1", "1"},
     1,
     "zdbuild: C:\\BIBLE\\GEN.TXT 1:2: byte 0x01 is not text the scanner takes (the place is "
     "added to Garbage); mend the text, or import it again with zdimport, then run again\n"},
    {"BadByteCounted",
     [](Folder& t) { t.Book("EXO.TXT", Verse(3, 4, "c \x02 d")); },
     "zdtally",
     {"god"},
     1,
     "zdtally: C:\\BIBLE\\EXO.TXT 3:4: byte 0x02 is not text the scanner takes (the place is "
     "added to Garbage); mend the text, or import it again with zdimport, then run again\n"},
    {"LastBeyondTheList",
     nullptr,
     "zdbuild",
     {"1", "67"},
     1,
     "zdbuild: book 67 is beyond the book list, which has 66 books: give numbers from 1 to 66\n"},
    {"FirstBeyondAShortList",
     [](Folder& t) { t.Book("ConBooks.txt", "GEN.TXT,GE\r\nEXO.TXT,EX\r\n"); },
     "zdbuild",
     {"3", "1"},
     1,
     "zdbuild: book 3 is beyond the book list, which has 2 books (ConBooks.txt): give numbers "
     "from 1 to 2\n"},
    {"NotANumber",
     nullptr,
     "zdbuild",
     {"gen", "2"},
     1,
     "zdbuild: \"gen\" is not a book number: give numbers from 1 to 66\n"},
    {"NoBooksGiven",
     nullptr,
     "zdbuild",
     {},
     1,
     "zdbuild: give the first and the last book to build, numbers from 1 to 66 (zdbuild "
     "--help)\n"},
    // Merged again the book's references are added again: said, and the build goes on.
    {"BookMergedAgain",
     [](Folder& t) {
         ASSERT_EQ(t.Program("zdbuild", {"1", "2"}).exit_code, 0);
     },
     "zdbuild",
     {"2", "1"},
     0,
     "zdbuild: note: C:\\BIBLE\\ZANDORE.KJV already held 2 of the books built (GEN.TXT, ...), "
     "merged again: an unchanged text changes nothing, but words taken out of a text keep their "
     "verses; for a clean master move C:\\BIBLE\\ZANDORE.KJV aside and build every book "
     "(zdbuild 1 66)\n"},
    {"OneBookMergedAgain",
     [](Folder& t) {
         ASSERT_EQ(t.Program("zdbuild", {"1", "1"}).exit_code, 0);
     },
     "zdbuild",
     {"1", "2"},
     0,
     "zdbuild: note: C:\\BIBLE\\ZANDORE.KJV already held GEN.TXT, merged again: an unchanged "
     "text changes nothing, but words taken out of a text keep their verses; for a clean master "
     "move C:\\BIBLE\\ZANDORE.KJV aside and build every book (zdbuild 1 66)\n"},
    {"BookNeverBuilt",
     [](Folder& t) {
         ASSERT_EQ(t.Program("zdbuild", {"1", "1"}).exit_code, 0);
     },
     "zdfind",
     {"--in", "EXO-LEV", "names"},
     1,
     "zdfind: no entry for \"names\" in the concordance\n"
     "zdfind: C:\\BIBLE\\ZANDORE.KJV holds no verse of EX, LEV, books 2 to 3 of the book list: "
     "build them with zdbuild 2 3\n0 verses\n"},
};

TEST(StopReasons, EachStopSaysWhyInOneLine) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        if (c.before) c.before(folder);
        RunResult run = folder.Program(c.program, c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

// A search that finds its verses, or one over every book, says nothing more.
TEST(StopReasons, AFoundWordOrAWholeSearchAddsNothing) {
    Folder folder;
    ASSERT_EQ(folder.Program("zdbuild", {"1", "1"}).exit_code, 0);
    EXPECT_EQ(folder.Program("zdfind", {"--in", "GEN-EXO", "god"}).err, "1 verse\n");
    EXPECT_EQ(folder.Program("zdfind", {"names"}).err,
              "zdfind: no entry for \"names\" in the concordance\n0 verses\n");
}

}  // namespace
}  // namespace zd::builder
