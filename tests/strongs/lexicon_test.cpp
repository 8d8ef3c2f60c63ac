// The lexicon readers on small files made here, on damaged and foreign files (a clear line in
// `problem`, nothing found, never a crash), and on bibledit-data's own lexicons where installed.
#include "strongs/lexicon.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "testkit.h"

namespace zd::strongs {
namespace {

using testkit::TempDir;
using testkit::WriteFile;

// One number for each lexicon. The tests also hand a reader the number of the other language,
// which it must pass over without reporting a problem.
const Number kG26{'G', 26}, kH7225{'H', 7225};

// The definition is pasted into the SQL text as it is, so it must not contain a single quote. The
// function returns void because ASSERT_EQ leaves it with a plain return.
void MakeGreek(const std::string& path, const std::string& definition) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE greekstrong (id text, lemma text, definition text);"
        "INSERT INTO greekstrong VALUES ('G26', 'agaph', '" +
        definition + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(Lexicon, GreekEntry) {
    TempDir dir;
    MakeGreek(
        dir / "g.sqlite",
        "<strongs>26</strongs> <greek BETA=\"A)GA/PH\" unicode=\"\xE1\xBC\x80\xCE\xB3\xE1\xBD\xB1"
        "\xCF\x80\xCE\xB7\" translit=\"agap\xC3\xA9\"/> <pronunciation strongs=\"ag-ah-pay\"/> "
        "<strongs_derivation>from <strongsref language=\"GREEK\" strongs=\"25\"/>;"
        "</strongs_derivation><strongs_def> love, i.e. affection</strongs_def>"
        "<kjv_def>:--charity, love.</kjv_def>");
    std::string problem;
    // Three numbers are asked for and one comes back: G27 is not in the table and H7225 is not
    // Greek. Neither counts as a problem.
    auto found = ReadGreekLexicon(dir / "g.sqlite", {kG26, {'G', 27}, kH7225}, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(found.size(), 1u);
    const LexiconEntry& e = found.at(kG26);
    // Taken from the unicode attribute inside the definition, not from the lemma column, which
    // holds 'agaph'.
    EXPECT_EQ(e.lemma, "\xE1\xBC\x80\xCE\xB3\xE1\xBD\xB1\xCF\x80\xCE\xB7");
    EXPECT_EQ(e.transliteration, "agap\xC3\xA9");
    EXPECT_EQ(e.pronunciation, "ag-ah-pay");
    // The gloss is the definition up to its first comma: "love, i.e. affection" gives "love".
    EXPECT_EQ(e.gloss, "love");
    EXPECT_EQ(e.definition, "love, i.e. affection");
    // The strongsref element has no text of its own; its language and number are written out as
    // G25. In the usage below, the leading ":--" is dropped.
    EXPECT_EQ(e.derivation, "from G25;");
    EXPECT_EQ(e.usage, "charity, love.");
}

// H7224 stands first as a decoy, so taking the first entry instead of the matching one would give
// the transliteration "no". The w element inside source is a reference and must not replace the
// lemma.
TEST(Lexicon, HebrewEntry) {
    TempDir dir;
    WriteFile(dir / "h.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lexicon xmlns=\"x\">\n"
              "<entry id=\"H7224\"><w xlit=\"no\">x</w></entry>\n"
              "<entry id=\"H7225\"><w pos=\"n-f\" pron=\"ray-sheeth'\" xlit=\"r\xC3\xAAsh\">"
              "\xD7\xA8\xD7\x90</w><source>from the same as <w src=\"H7218\">7218</w>;</source>"
              "<meaning>the <def>first</def>, in place</meaning><usage>beginning, chief.</usage>"
              "</entry></lexicon>\n");
    std::string problem;
    auto found = ReadHebrewLexicon(dir / "h.xml", {kH7225, kG26}, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(found.size(), 1u);
    const LexiconEntry& e = found.at(kH7225);
    EXPECT_EQ(e.lemma, "\xD7\xA8\xD7\x90");
    EXPECT_EQ(e.transliteration, "r\xC3\xAAsh");
    EXPECT_EQ(e.pronunciation, "ray-sheeth'");
    // Here the gloss comes from the def element, while the definition keeps the whole text of
    // meaning with the tags removed.
    EXPECT_EQ(e.gloss, "first");
    EXPECT_EQ(e.definition, "the first, in place");
    EXPECT_EQ(e.derivation, "from the same as 7218;");
    EXPECT_EQ(e.usage, "beginning, chief.");
}

// Damaged or foreign files: each reader says what it met in one line and finds nothing.
TEST(Lexicon, DamagedAndForeignFilesAreSaidNeverTrusted) {
    TempDir dir;
    std::string garbage(5000, '\0');
    // A fixed pattern, so each run sees the same bytes. They begin 11, 48, 85, which is neither
    // the start of an SQLite file nor of XML.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
    WriteFile(dir / "garbage", garbage);
    WriteFile(dir / "empty", "");
    WriteFile(dir / "cut.xml", "<lexicon><entry id=\"H1\"><w>");
    // The id is the one asked for, but meaning is never closed. The entry must not be returned on
    // the strength of what was read before the error.
    WriteFile(dir / "cut2.xml", "<lexicon><entry id=\"H7225\"><meaning>x</entry></lexicon>");
    MakeGreek(dir / "ok.sqlite", "x");
    std::string sqlite = testkit::ReadFile(dir / "ok.sqlite");
    WriteFile(dir / "cut.sqlite", sqlite.substr(0, sqlite.size() / 2));
    std::string header_only = sqlite;
    // The first 100 bytes of an SQLite file are its header. Keeping them lets the file pass as a
    // database, so the damage is met only in the pages.
    for (std::size_t i = 100; i < header_only.size(); ++i) header_only[i] = '\xFF';
    WriteFile(dir / "scrambled.sqlite", header_only);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "other.sqlite").c_str(), &db), SQLITE_OK);
    // A sound database without the greekstrong table, to tell a foreign file from a broken one.
    sqlite3_exec(db, "CREATE TABLE t (a int);", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // An empty `says` marks a file whose outcome depends on how much SQLite can still read, so no
    // wording is fixed for it.
    struct Case {
        std::string file;
        bool greek;
        std::string says;
    };
    const Case cases[] = {
        {"missing", true, "unable to open database file"},
        {"garbage", true, "file is not a database"},
        {"cut.sqlite", true, ""},
        {"scrambled.sqlite", true, ""},
        {"other.sqlite", true, "not the Greek lexicon"},
        {"missing", false, "No such file or directory"},
        {"garbage", false, "not the Hebrew lexicon"},
        {"empty", false, "not the Hebrew lexicon"},
        {"cut.xml", false, "not the Hebrew lexicon"},
        {"cut2.xml", false, "not the Hebrew lexicon"},
        {"ok.sqlite", false, "not the Hebrew lexicon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.greek ? " as Greek" : " as Hebrew"));
        std::string problem;
        auto found = c.greek ? ReadGreekLexicon(dir / c.file, {kG26}, problem)
                             : ReadHebrewLexicon(dir / c.file, {kH7225}, problem);
        // A file cut or scrambled in its pages may still answer from what stands whole.
        if (c.says.empty()) {
            // One number was asked for, so at most one entry can come back if no problem is
            // reported.
            EXPECT_TRUE(!problem.empty() || found.size() <= 1u) << problem;
            continue;
        }
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        // The message must also name the file, so that a user with two lexicons knows which one is
        // meant.
        EXPECT_NE(problem.find(c.file), std::string::npos) << problem;
        EXPECT_TRUE(found.empty());
    }
}

TEST(Lexicon, BibleditsLexicons) {
    if (!testkit::Exists(GreekLexiconPath()) || !testkit::Exists(HebrewLexiconPath()))
        GTEST_SKIP() << "bibledit-data's lexicons are not installed";
    std::vector<std::string> problems;
    // One call takes numbers of both languages, and problems go into a list because each lexicon
    // can fail on its own. Four entries for four different numbers mean that each was found, so
    // the at() calls below have something to return.
    auto found = LookUp({kG26, {'G', 25}, kH7225, {'H', 430}}, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.at(kG26).transliteration, "ag\xC3\xA1p\xC4\x93");
    EXPECT_EQ(found.at({'G', 25}).gloss, "to love");
    EXPECT_EQ(found.at(kH7225).gloss, "first");
    EXPECT_EQ(found.at({'H', 430}).transliteration, "\xCA\xBC\xC4\x95l\xC3\xB4h\xC3\xAEym");
}

}  // namespace
}  // namespace zd::strongs
