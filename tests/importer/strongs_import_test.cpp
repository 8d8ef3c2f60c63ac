// Strong's numbers through zdimport: the readers' marks (OSIS <w lemma>, a SWORD module's
// fragments, USFM \w ...|strong=), and the folder STRONGS written beside the book texts, built
// by zdbuild as any data folder; a text without numbers writes none and retires an old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "importer/bible_text.h"
#include "importer/osis_text.h"
#include "importer/strongs_tagger.h"
#include "testkit.h"

namespace zd::importer {
namespace {

using testkit::Exists;
using testkit::MakeDir;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::TempDir;
using testkit::WriteFile;

struct Got {
    int chapter, verse;
    std::string text, marks;
    bool operator==(const Got&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << g.chapter << ":" << g.verse << " \"" << g.text << "\" [" << g.marks << "]";
}

class Recorder : public VerseSink {
  public:
    void Verse(const SourceVerse& v) override {
        got.push_back({v.chapter, v.verse, std::string(v.text),
                       strongs::MarksLine({v.marks.begin(), v.marks.end()})});
    }
    std::vector<Got> got;
};

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<osis xmlns=\"http://www.bibletechnologies.net/2003/OSIS/namespace\"><osisText>\n";

TEST(StrongsImport, OsisWordsAndTheirNumbers) {
    TempDir dir;
    WriteFile(dir / "in.xml",
              kHead +
                  "<div type=\"book\" osisID=\"Ps\"><chapter osisID=\"Ps.3\">\n"
                  "<title type=\"psalm\"><w lemma=\"strong:H4210\">A Psalm</w> of David.</title>\n"
                  "<verse osisID=\"Ps.3.1\" sID=\"Ps.3.1\"/><w lemma=\"strong:H03068\">LORD"
                  "</w>, <w lemma=\"strong:H4100 strong:H7231\">how are they increased</w>"
                  "<note>a <w lemma=\"strong:H9999\">note</w></note> that "
                  "<w lemma=\"strong:H6862\" morph=\"x\">trouble</w>\n me!<verse eID=\"Ps.3.1\"/>\n"
                  "<verse osisID=\"Ps.3.2\"><w lemma=\"lemma.TR:x\">Many</w> "
                  "<w lemma=\"strong:H0559\">say</w><w lemma=\"strong:H0559\">eth</w> "
                  "\xC2\xB6 <w lemma=\"strong:H5315\">of my soul</w></verse>\n"
                  "</chapter></div></osisText></osis>\n");
    Recorder r;
    ReadOsisFile(dir / "in.xml", r);
    EXPECT_EQ(r.got, (std::vector<Got>{
                         {3, 0, "A Psalm of David.", "H4210=1-2"},
                         {3, 1, "LORD, how are they increased that trouble me!",
                          "H3068=1 H4100=2-5 H7231=2-5 H6862=7"},
                         // A word whose stretch goes on in the next (say, eth) is one word; the
                         // pilcrow is no word of the book text.
                         {3, 2, "Many sayeth \xC2\xB6 of my soul", "H559=2,2 H5315=3-5"},
                     }));
}

TEST(StrongsImport, ModuleFragmentsCarryTheirNumbers) {
    OsisFragment fragment;
    std::string text, title;
    // The plain run of a module's entry, and one with an entity, which goes to expat.
    for (const char* markup :
         {"<w lemma=\"strong:G1063\">For</w> <w lemma=\"strong:G2316\">God</w> so",
          "<w lemma=\"strong:G1063\">For</w> <w lemma=\"strong:G2316\">God</w> so&amp;"}) {
        SCOPED_TRACE(markup);
        ASSERT_TRUE(fragment.Read(markup, text, title));
        EXPECT_EQ(strongs::MarksLine(fragment.marks()), "G1063=1 G2316=2");
        EXPECT_TRUE(fragment.title_marks().empty());
    }
    ASSERT_TRUE(fragment.Read("no numbers here", text, title));
    EXPECT_TRUE(fragment.marks().empty());
}

TEST(StrongsImport, UsfmWordAttributes) {
    Recorder r;
    ReadBibleText("in.usfm",
                  "\\id JHN\n\\c 3\n\\p\n\\v 16 For \\w God|strong=\"G2316\"\\w* so "
                  "\\w loved|lemma=\"agapao\" strong=\"G0025\"\\w* the \\w world|x-a=\"1\"\\w*,\n"
                  "\\v 17 \\w For|strong=\"G1063,G3588\"\\w* \\+w God|strong=\"G2316\"\\+w*\n",
                  Format::kUsfm, r);
    EXPECT_EQ(r.got, (std::vector<Got>{{3, 16, "For God so loved the world,", "G2316=2 G25=4"},
                                       {3, 17, "For God", "G1063=1 G3588=1 G2316=2"}}));
}

RunResult Import(const TempDir& dir, const std::vector<std::string>& args) {
    return testkit::Run(testkit::ProgramPath("zdimport"), args, dir.path());
}

const std::string kTagged =
    "\\id GEN\n\\c 1\n\\v 1 In the \\w beginning|strong=\"H7225\"\\w* \\w God|strong=\"H430\"\\w*"
    " \\w created|strong=\"H853,H1254\"\\w* the heaven.\n"
    "\\v 2 And \\w God|strong=\"H430\"\\w* saw.\n\\v 3 Untagged.\n";

TEST(StrongsImport, TheFolderOfNumbersBuiltAsAnyOther) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "gen.usfm", kTagged);
    WriteFile(dir / "exo.usfm", "\\id EXO\n\\c 1\n\\v 1 Now these.\n");
    RunResult r = Import(dir, {"gen.usfm", "exo.usfm", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string strongs = dir / "out/STRONGS";
    EXPECT_EQ(ReadFile(strongs + "/GEN.TXT"),
              "\x1fGE  1:1 hhccf haeda haifd hbcfe\r\n\x1fGE  1:2 haeda\r\n\x1fGE  1:3 \r\n");
    EXPECT_EQ(ReadFile(strongs + "/EXO.TXT"),
              "\x1f"
              "EX  1:1 \r\n");
    EXPECT_EQ(ReadFile(strongs + "/ConBooks.txt"), ReadFile(dir / "out/ConBooks.txt"));
    EXPECT_EQ(ReadFile(strongs + "/CONWORD.XCL"), "");
    EXPECT_EQ(ReadFile(strongs + "/ZANDORE.DEF"), "DIR=./\r\n");
    EXPECT_EQ(ReadFile(strongs + "/MARKS/GEN.TXT"),
              "\x1fGE  1:1 H7225=3 H430=4 H853=5 H1254=5\r\n\x1fGE  1:2 H430=2\r\n"
              "\x1fGE  1:3 \r\n");
    EXPECT_FALSE(Exists(strongs + "/MARKS/ZANDORE.DEF"));
    EXPECT_EQ(r.Row(10), "Strong's numbers: 4, on 5 words of 2 verses, in STRONGS.");
    EXPECT_EQ(r.Row(11), "1 book has no number there.");
    EXPECT_EQ(r.Row(12), "Then: zdbuild 1 2 in STRONGS too, for zdfind H7225, G26 ...");

    // EXO, built first, has no word: the build goes on to GEN.
    RunResult built = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "2"}, strongs);
    ASSERT_EQ(built.exit_code, 0) << built.out;
    EXPECT_TRUE(Exists(strongs + "/ZANDORE.KJV"));
    ASSERT_EQ(testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "2"}, dir / "out").exit_code, 0);
    // A folder of numbers of an earlier version, whose book without a number held the word
    // "nonumber", reads the same: no number is spelled with an n.
    // (This version's book last, as the import below finds it.)
    for (const std::string exo : {"\x1f"
                                  "EX  1:1 nonumber\r\n",
                                  "\x1f"
                                  "EX  1:1 \r\n"}) {
        SCOPED_TRACE(exo);
        WriteFile(strongs + "/EXO.TXT", exo);
        std::filesystem::remove(strongs + "/ZANDORE.KJV");
        std::filesystem::remove(strongs + "/ZANDORE.KJV.zd-record");
        built = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "2"}, strongs);
        ASSERT_EQ(built.exit_code, 0) << built.out;
        RunResult found = testkit::Run(testkit::ProgramPath("zdfind"), {"H430"}, dir / "out");
        EXPECT_EQ(found.out, "GE 1:1\nGE 1:2\n") << found.err;
        found = testkit::Run(testkit::ProgramPath("zdfind"),
                             {"--any", "H430", "H7225", "--in", "EX"}, dir / "out");
        EXPECT_EQ(found.exit_code, 1) << found.out;
    }

    // The same text again changes nothing; a text without numbers retires the folder's
    // defaults, so no concordance of other numbers answers for it.
    r = Import(dir, {"gen.usfm", "exo.usfm", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Exists(strongs + "/ZANDORE.KJV"));
    WriteFile(dir / "gen.usfm", "\\id GEN\n\\c 1\n\\v 1 In the beginning.\n");
    r = Import(dir, {"gen.usfm", "exo.usfm", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(Exists(strongs + "/ZANDORE.DEF"));
    bool said = false;  // (below the line of the main folder's master, moved aside)
    for (int row = 1; row <= 25; ++row)
        said =
            said || r.Row(row) == "STRONGS/ZANDORE.DEF removed: this text has no Strong's numbers.";
    EXPECT_TRUE(said) << r.out;
}

TEST(StrongsImport, NoNumbersNoFolder) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "kjv.txt", "Ge1:1 In the beginning.\n");
    RunResult r = Import(dir, {"kjv.txt", "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(Exists(dir / "out/STRONGS"));
}

// The numbers' book texts and marks are written to STRONGS/ and STRONGS/MARKS/ while the text
// is read: a refusal found after that takes them, and the folders made for them, away.
TEST(StrongsImport, RefusedImportLeavesNoFolderOfNumbers) {
    TempDir dir;
    MakeDir(dir / "out");
    WriteFile(dir / "gen.usfm",
              "\\id GEN\n\\c 1\n\\v 1 In the \\w beginning|strong=\"H7225\"\\w*.\n"
              "\\v 2 And the earth.\n");
    WriteFile(dir / "exo.usfm",
              "\\id EXO\n\\c 1\n\\v 1 Now \\w these|strong=\"H428\"\\w* names.\n\\v 1 again\n");
    RunResult r = Import(dir, {"gen.usfm", "exo.usfm", "out"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.Row(3), "exo.usfm line 4: EXO 1:1 is given a second time");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    // The same with a folder STRONGS of an earlier import: it stays as it was.
    WriteFile(dir / "exo.usfm", "\\id EXO\n\\c 1\n\\v 1 Now \\w these|strong=\"H428\"\\w*.\n");
    ASSERT_EQ(Import(dir, {"gen.usfm", "exo.usfm", "out"}).exit_code, 0);
    const std::string before = ReadFile(dir / "out/STRONGS/GEN.TXT");
    WriteFile(dir / "exo.usfm", "\\id EXO\n\\c 1\n\\v 1 Now.\n\\v 1 again\n");
    r = Import(dir, {"gen.usfm", "exo.usfm", "out"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(ReadFile(dir / "out/STRONGS/GEN.TXT"), before);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "out")) {
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    }

    // A STRONGS that cannot be made (a file of that name) refuses the whole import before any
    // book text takes its name.
    TempDir other;
    MakeDir(other / "out");
    WriteFile(other / "out/STRONGS", "x");
    WriteFile(other / "gen.usfm", ReadFile(dir / "gen.usfm"));
    r = Import(other, {"gen.usfm", "out"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.Row(3), "the folder out/STRONGS cannot be made: File exists");
    EXPECT_EQ(r.Row(4), "Nothing was imported.");
    EXPECT_EQ(testkit::ReadFile(other / "out/STRONGS"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other / "out"),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace zd::importer

namespace zd::importer {
namespace {

// An entry of engKJV2006eb (Jeremiah 26:20) that is not well formed: a </divineName> that
// nothing opened. The library's filter reads its text; its numbers are kept all the same.
TEST(StrongsImport, MarkupNotWellFormedKeepsItsNumbers) {
    OsisFragment fragment;
    std::string text, title;
    const std::string entry =
        "a <w lemma=\"strong:H0376\">man</w> of the \\nd <w lemma=\"strong:H3068\">LORD</w>"
        "</divineName>, <w lemma=\"strong:H0223\">Urijah</w><note>a <w "
        "lemma=\"strong:H1\">note</w></note> the <w lemma=\"strong:H1121\">son</w>";
    EXPECT_FALSE(fragment.Read(entry, text, title));
    EXPECT_EQ(strongs::MarksLine(LenientMarks(entry)), "H376=2 H3068=6 H223=7 H1121=9");
}

}  // namespace
}  // namespace zd::importer
