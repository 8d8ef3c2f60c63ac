/*
 * Checks how the defaults file and the book list are turned into the records a program works from,
 * and how the text helpers treat letter case and whole numbers. The table tests write one small
 * file per row, read it through the fixture and compare the fields that come out. ReadDefaults has
 * to run before ReadBookList, because the list is looked up in the directory left in Settings.
 * Both fill records held by the fixture, so tests that read twice also check that nothing of the
 * first read survives the second.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/process.h"
#include "platform/text.h"
#include "settings_fixture.h"

namespace zd::settings {

using platform::EndOn;
using platform::ReadWholeNumber;
using platform::SameIgnoringCase;
using platform::TryReadWholeNumber;
using platform::UpperCaseText;

namespace {

using SettingsTest = SettingsFixture;

// What ReadDefaults should leave; every field starts at the value a missing file gives.
struct Expected {
    std::string dir = "C:\\BIBLE\\";
    std::string concordance = "C:\\BIBLE\\ZANDORE.KJV";
    std::string exclude = "C:\\BIBLE\\CONWORD.XCL";
};

// The name doubles as the name of the generated test, so it must be unique in its table and hold
// no spaces or punctuation.
struct DefaultsCase {
    const char* name;
    std::string file;  // contents of ZANDORE.DEF
    Expected want;
};

// Longer than what is kept of a line. The lengths wanted below fit a line cut at 255 characters
// with its key counted: 255 less the 4 of "DIR=" leaves 251, less the 8 of "EXCLUDE=" leaves 247,
// and less the 12 of "CONCORDANCE=" leaves 243. It has to stand before the table, which copies it
// while being initialised, and objects of one file are initialised in the order they are written.
const std::string k300(300, 'a');

// The order of the keys does not matter for joining: an EXCLUDE line ahead of DIR still gets the
// final directory. A name is joined even when it brings a drive of its own. The joined name is cut
// too: after a directory of 251 letters only 4 more fit, so ZANDORE.KJV shrinks to ZAND and the
// total is 255.
const DefaultsCase kDefaultsCases[] = {
    {"EmptyFile", "", {}},
    {"LowerCaseKeyAndValue",
     "dir=d:\\texts\\\r\n",
     {.dir = "D:\\TEXTS\\",
      .concordance = "D:\\TEXTS\\ZANDORE.KJV",
      .exclude = "D:\\TEXTS\\CONWORD.XCL"}},
    {"NoBackslashIsInserted",
     "DIR=D:\\TEXTS\r\n",
     {.dir = "D:\\TEXTS",
      .concordance = "D:\\TEXTSZANDORE.KJV",
      .exclude = "D:\\TEXTSCONWORD.XCL"}},
    {"ConcordanceAlwaysGetsTheDirInFront",
     "CONCORDANCE=e:\\x\\my.kjv\r\n",
     {.concordance = "C:\\BIBLE\\E:\\X\\MY.KJV"}},
    {"ExcludeName",
     "EXCLUDE=words.xcl\r\nDIR=D:\\\r\n",
     {.dir = "D:\\", .concordance = "D:\\ZANDORE.KJV", .exclude = "D:\\WORDS.XCL"}},
    // Keys of the format that no program reads: taken as lines, they change nothing.
    {"KeysNoProgramReadsChangeNothing",
     "COPY=a:copy.txt\r\nREFFILE=refs.dat\r\nTEXTB=blue\r\nBOARDERF=WHITE\r\nREVERSEV=112\r\n",
     {}},
    {"EmptyDirKeepsDefault", "DIR=\r\n", {}},
    {"SpacesAroundEqualsMatchNoKey", "DIR = D:\\TEXTS\\\r\n", {}},
    {"SpaceBeforeKeyMatchesNoKey", " DIR=D:\\\r\n", {}},
    {"SpaceAfterEqualsBelongsToValue",
     "DIR= D:\\\r\n",
     {.dir = " D:\\", .concordance = " D:\\ZANDORE.KJV", .exclude = " D:\\CONWORD.XCL"}},
    {"FirstEmptyLineEndsTheFile", "EXCLUDE=ONE\r\n\r\nDIR=D:\\\r\n", {.exclude = "C:\\BIBLE\\ONE"}},
    {"CtrlZEndsTheText",
     "EXCLUDE=ONE\r\n\x1a"
     "DIR=D:\\\r\n",
     {.exclude = "C:\\BIBLE\\ONE"}},
    {"LoneLineFeedEndsALine",
     "EXCLUDE=ONE\nDIR=D:\\\n",
     {.dir = "D:\\", .concordance = "D:\\ZANDORE.KJV", .exclude = "D:\\ONE"}},
    {"LastOccurrenceWins", "EXCLUDE=ONE\r\nEXCLUDE=TWO\r\n", {.exclude = "C:\\BIBLE\\TWO"}},
    {"EmptyValueRestoresDefault", "DIR=D:\\\r\nDIR=\r\n", {}},
    {"CommentLinesAreIgnored",
     "; my settings\r\nEXCLUDE=R\r\nDIRECTORY\r\n",
     {.exclude = "C:\\BIBLE\\R"}},
    {"LongLineIsCutAndTheRestSkipped",
     "EXCLUDE=" + k300 + "\r\nDIR=D:\\\r\n",
     {.dir = "D:\\", .concordance = "D:\\ZANDORE.KJV", .exclude = "D:\\" + std::string(247, 'A')}},
    {"DirValueCutTo251",
     "DIR=" + k300 + "\r\n",
     {.dir = std::string(251, 'A'),
      .concordance = std::string(251, 'A') + "ZAND",
      .exclude = std::string(251, 'A') + "CONW"}},
    {"ConcordanceValueCutTo243",
     "CONCORDANCE=" + k300 + "\r\n",
     {.concordance = "C:\\BIBLE\\" + std::string(243, 'A')}},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type. Without
// it a failure would show the row as raw bytes.
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface and not TestWithParam, because SettingsFixture
// already derives from ::testing::Test and a second copy of that base would be ambiguous.
class DefaultsTable : public SettingsFixture, public ::testing::WithParamInterface<DefaultsCase> {};

// All three fields are compared for each row, so a key that wrongly touches another field is
// noticed even when its own value is right.
TEST_P(DefaultsTable, ReadDefaultsFillsEveryField) {
    const DefaultsCase& c = GetParam();
    WriteDefaults(c.file);
    ReadDefaults();
    EXPECT_EQ(Settings.Dir, c.want.dir);
    EXPECT_EQ(Settings.ConcordanceName, c.want.concordance);
    EXPECT_EQ(Settings.ExcludeName, c.want.exclude);
}

INSTANTIATE_TEST_SUITE_P(Keys, DefaultsTable, ::testing::ValuesIn(kDefaultsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first read moves the directory away from its default, and the ASSERT makes sure of it.
// Otherwise the checks after the second read could pass without any reset having taken place.
TEST_F(SettingsTest, MissingDefaultsFileGivesEveryDefault) {
    WriteDefaults("DIR=D:\\\r\nTEXTF=RED\r\nREVERSEV=7\r\nREFFILE=X\r\n");
    ReadDefaults();
    ASSERT_EQ(Settings.Dir, "D:\\");
    ASSERT_EQ(::unlink("ZANDORE.DEF"), 0);
    // A second run must not keep anything of the first.
    ReadDefaults();
    EXPECT_EQ(Settings.Dir, "C:\\BIBLE\\");
    EXPECT_EQ(Settings.ConcordanceName, "C:\\BIBLE\\ZANDORE.KJV");
    EXPECT_EQ(Settings.ExcludeName, "C:\\BIBLE\\CONWORD.XCL");
}

// ReadDefaults of the fixture passes its status to EndOn, so a directory under this name must
// count as no file at all and not as a failed read, which would end the test program.
TEST_F(SettingsTest, DefaultsFileThatIsADirectoryGivesDefaults) {
    testkit::MakeDir(dir_ / "ZANDORE.DEF");
    ReadDefaults();
    EXPECT_EQ(Settings.Dir, "C:\\BIBLE\\");
}

// The names kept as written, beside the upper-cased ones the programs use, cut the same way;
// what the file does not give stays empty.
TEST_F(SettingsTest, NamesAreKeptAsWrittenForMessages) {
    // "-" and the empty string are kept apart because only the first leaves `found` false: an
    // empty file is still a file that was found.
    struct Case {
        std::string file;  // contents of ZANDORE.DEF; "-" for no file
        bool found;
        std::string dir, concordance, exclude;
    } cases[] = {
        {"-", false, "", "", ""},
        {"", true, "", "", ""},
        {"dir=d:\\Texts\\\r\nConcordance=My.Kjv\r\nexclude=Words.xcl\r\n", true, "d:\\Texts\\",
         "My.Kjv", "Words.xcl"},
        {"DIR=" + k300 + "\r\n", true, std::string(251, 'a'), "", ""},
        {"Concordance=one.con\r\nconcordance=two.con\r\n", true, "", "two.con", ""},
        {"REFFILE=refs\r\n\r\nEXCLUDE=late.xcl\r\n", true, "", "", ""},
    };
    // The rows share one Settings record, so each read must also clear what the row before left.
    // After the row that ends with two.con, the next one expects an empty concordance.
    for (const Case& c : cases) {
        ::unlink("ZANDORE.DEF");
        if (c.file != "-") WriteDefaults(c.file);
        ReadDefaults();
        EXPECT_EQ(Settings.written.found, c.found) << c.file;
        EXPECT_EQ(Settings.written.dir, c.dir) << c.file;
        EXPECT_EQ(Settings.written.concordance, c.concordance) << c.file;
        EXPECT_EQ(Settings.written.exclude, c.exclude) << c.file;
    }
    // The book list's file names likewise; the built-in books are written as they are used.
    WriteData("ConBooks.txt", "Genesis.txt,Gen\r\naveryverylongname.txt\r\n");
    // The last row above gives no DIR, so Settings.Dir is back at C:\BIBLE\, where WriteData puts
    // the list. A new last row that sets DIR would make this read miss the file.
    EndOn(ReadBookList());
    ASSERT_EQ(BookList.BookCount, 2);
    EXPECT_EQ(BookList.BookFile[1], "GENESIS.TXT");
    EXPECT_EQ(BookList.BookFileWritten[1], "Genesis.txt");
    EXPECT_EQ(BookList.BookFileWritten[2], "averyverylon");
    ::unlink((dir_ / "c/bible/ConBooks.txt").c_str());
    // With the file gone, the same record must be refilled from the built-in books, and the
    // written names replaced along with the others.
    EndOn(ReadBookList());
    EXPECT_EQ(BookList.BookFileWritten[1], "GEN.TXT");
}

// The signs are the neighbours of the two letter ranges: ` and { enclose a to z, @ and [ enclose A
// to Z, so a range that is off by one shows. The bytes above 127 must pass unchanged, whether they
// are Latin-1 or UTF-8.
TEST(UpperCaseText, ChangesOnlyTheLettersAToZ) {
    std::string text = "az AZ 09 `{@[ \xe4\xc3\xa9 gen.txt";
    UpperCaseText(text);
    EXPECT_EQ(text, "AZ AZ 09 `{@[ \xe4\xc3\xa9 GEN.TXT");
}

// '@' and '`' differ by 0x20, just as 'A' and 'a' do. A comparison that merely ignored that bit
// would take them for equal, and '[' and '{' as well.
TEST(SameIgnoringCase, FoldsOnlyTheLettersAToZ) {
    EXPECT_TRUE(SameIgnoringCase("ZanDore.Def", "zandore.DEF"));
    EXPECT_TRUE(SameIgnoringCase("", ""));
    EXPECT_FALSE(SameIgnoringCase("Gen", "Gen "));
    EXPECT_FALSE(SameIgnoringCase("@", "`"));  // a byte apart, as 'A' and 'a' are
    EXPECT_FALSE(SameIgnoringCase("[", "{"));
    EXPECT_FALSE(SameIgnoringCase("\xc4", "\xe4"));  // Latin-1 letters are not folded
    EXPECT_TRUE(SameIgnoringCase("\xe4x", "\xe4X"));
}

struct NumberCase {
    const char* text;
    std::int64_t want;
};

// Spaces are allowed in front but not behind, one sign may follow them, and $ after the sign
// starts a hexadecimal number: "-$10" is -16. Text that breaks the form gives 0 as a whole, not
// its leading digits, so "12a" is 0 and not 12. The limits are those of a signed 64-bit integer;
// one more than the largest is no number.
TEST(ReadWholeNumber, AcceptsOnlyAWholeNumberText) {
    const NumberCase cases[] = {
        {"", 0},
        {" ", 0},
        {"12", 12},
        {"  12", 12},
        {"+12", 12},
        {"-12", -12},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"-$10", -16},
        {"$", 0},
        {"+", 0},
        {"-", 0},
        {"12a", 0},
        {"1 2", 0},
        {"12 ", 0},
        {"$G", 0},
        {"x1", 0},
        {"0", 0},
        {"+-1", 0},
        {"1000", 1000},
        {"999", 999},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},  // beyond any count: not a number
        {"99999999999999999999999", 0},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(ReadWholeNumber(c.text), c.want) << '"' << c.text << '"';
}

// ReadWholeNumber gives 0 both for "0" and for text that is no number. Callers that must know the
// difference need the optional returned here.
TEST(ReadWholeNumber, TellsZeroFromNoNumber) {
    EXPECT_EQ(TryReadWholeNumber("0"), 0);
    EXPECT_EQ(TryReadWholeNumber("-0"), 0);
    EXPECT_EQ(TryReadWholeNumber("$0"), 0);
    EXPECT_EQ(TryReadWholeNumber("-7"), -7);
    for (const char* text : {"", "  ", "x", "1x", "$", "-", "9223372036854775808"}) {
        EXPECT_FALSE(TryReadWholeNumber(text).has_value()) << '"' << text << '"';
    }
}

TEST_F(SettingsTest, MissingBookListGivesTheBuiltInBooks) {
    ReadDefaults();
    EndOn(ReadBookList());
    ASSERT_EQ(BookList.BookCount, 66);
    // Books are numbered from 1. The pairs picked out here are mostly ones where the abbreviation
    // is not just the start of the file name, such as CO1.TXT with 1CO and JAM.TXT with JAS.
    EXPECT_EQ(BookList.BookFile[1], "GEN.TXT");
    EXPECT_EQ(BookList.BookAbbrev[1], "GE");
    EXPECT_EQ(BookList.BookFile[29], "JOE.TXT");
    EXPECT_EQ(BookList.BookAbbrev[29], "JOEL");
    EXPECT_EQ(BookList.BookFile[46], "CO1.TXT");
    EXPECT_EQ(BookList.BookAbbrev[46], "1CO");
    EXPECT_EQ(BookList.BookFile[59], "JAM.TXT");
    EXPECT_EQ(BookList.BookAbbrev[59], "JAS");
    EXPECT_EQ(BookList.BookFile[66], "REV.TXT");
    EXPECT_EQ(BookList.BookAbbrev[66], "REV");
    std::set<std::string> files, abbrevs;
    for (int k = 1; k <= 66; ++k) {
        EXPECT_EQ(BookList.BookFile[k], DefaultBookFile(k));
        EXPECT_EQ(BookList.BookAbbrev[k], DefaultBookAbbrev(k));
        EXPECT_EQ(BookList.BookFile[k].size(), 7u) << k;
        EXPECT_EQ(BookList.BookFile[k].substr(3), ".TXT") << k;
        EXPECT_GE(BookList.BookAbbrev[k].size(), 2u) << k;
        EXPECT_LE(BookList.BookAbbrev[k].size(), 4u) << k;
        files.insert(BookList.BookFile[k]);
        abbrevs.insert(BookList.BookAbbrev[k]);
    }
    // A set drops duplicates, so 66 members in each prove that no two books share a file name or
    // an abbreviation.
    EXPECT_EQ(files.size(), 66u);
    EXPECT_EQ(abbrevs.size(), 66u);
    EXPECT_EQ(DefaultBookFile(0), "");
    EXPECT_EQ(DefaultBookFile(67), "");
}

struct BookListCase {
    const char* name;
    std::string file;  // contents of ConBooks.txt
    std::vector<std::pair<std::string, std::string>> books;
};

// Names are cut to 12 characters and abbreviations to 4, so Genesis becomes GENE. An empty line
// counts as a book here, while in the defaults file it ends the reading. A list that exists but is
// empty gives no books, not the built-in ones.
const BookListCase kBookListCases[] = {
    {"Empty", "", {}},
    {"NameAndAbbreviation", "Genesis.txt,Genesis\r\n", {{"GENESIS.TXT", "GENE"}}},
    {"SpaceAfterCommaIsKept", "gen.txt, ge\r\n", {{"GEN.TXT", " GE"}}},
    {"FirstCommaSplits", "A,B,C\r\n", {{"A", "B,C"}}},
    {"NoCommaNoAbbreviation", "exodus.txt\r\n", {{"EXODUS.TXT", ""}}},
    {"NameCutTo12", "averyverylongname.txt,ab\r\n", {{"AVERYVERYLON", "AB"}}},
    {"SpacesStay", " gen.txt ,ge \r\n", {{" GEN.TXT ", "GE "}}},
    {"EmptyLineIsABook", "a\r\n\r\nc\r\n", {{"A", ""}, {"", ""}, {"C", ""}}},
    {"NoLineEndAfterLastLine", "a\r\nb", {{"A", ""}, {"B", ""}}},
    {"CtrlZEndsTheText",
     "a\r\n\x1a"
     "b\r\n",
     {{"A", ""}}},
    {"LoneLineFeeds", "a,x\nb,y\n", {{"A", "X"}, {"B", "Y"}}},
    {"BareCarriageReturns", "a\rb\r", {{"A", ""}, {"B", ""}}},
};

void PrintTo(const BookListCase& c, std::ostream* os) { *os << c.name; }

class BookListTable : public SettingsFixture, public ::testing::WithParamInterface<BookListCase> {};

TEST_P(BookListTable, ReadBookListSplitsEachLine) {
    const BookListCase& c = GetParam();
    WriteData("ConBooks.txt", c.file);
    ReadDefaults();
    EndOn(ReadBookList());
    // This has to be an ASSERT: the loop runs to BookCount and would index past the end of c.books
    // if the counts differed. Book k is compared with element k - 1.
    ASSERT_EQ(BookList.BookCount, static_cast<int>(c.books.size()));
    for (int k = 1; k <= BookList.BookCount; ++k) {
        EXPECT_EQ(BookList.BookFile[k], c.books[k - 1].first) << k;
        EXPECT_EQ(BookList.BookAbbrev[k], c.books[k - 1].second) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BookListTable, ::testing::ValuesIn(kBookListCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += 'b';
        text += std::to_string(i);
        text += ".txt\r\n";
    }
    return text;
}

// The folder and the file are made in lower case while DIR says Texts and values are upper-cased,
// so the list is found only if names match whatever their case. The slash at the end of DIR is
// needed, as none is inserted.
TEST_F(SettingsTest, BookListIsReadFromTheDirOfTheDefaults) {
    testkit::MakeDir(dir_ / "texts");
    testkit::WriteFile(dir_ / "texts/conbooks.txt", "mine.txt,mi\r\n");
    WriteDefaults("DIR=" + dir_.path() + "/Texts/\r\n");
    ReadDefaults();
    EndOn(ReadBookList());
    ASSERT_EQ(BookList.BookCount, 1);
    EXPECT_EQ(BookList.BookFile[1], "MINE.TXT");
}

TEST_F(SettingsTest, BookListOf253LinesIsAccepted) {
    WriteData("ConBooks.txt", Lines(253));
    ReadDefaults();
    EndOn(ReadBookList());
    ASSERT_EQ(BookList.BookCount, 253);
    EXPECT_EQ(BookList.BookFile[253], "B253.TXT");
}

// One line more than the accepted 253. EndOn stays inside the lambda because it must stop the
// child process, whose first screen row is the message compared here.
TEST_F(SettingsTest, BookListOf254LinesStops) {
    WriteData("ConBooks.txt", Lines(254));
    ReadDefaults();
    EXPECT_EQ(StopMessage([this] { EndOn(ReadBookList()); }), "Only 253 books can be used.");
}

}  // namespace
}  // namespace zd::settings
