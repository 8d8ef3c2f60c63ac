// SWORD's lexicons of Strong's numbers: entries as the modules store them read into their parts
// (a table), the installed StrongsGreek and StrongsHebrew looked up, copies of them damaged in
// every file (a clear line or the right entry, never a crash or a wrong one), and which lexicon
// answers when several are there.
#include "strongs/sword_lexicon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "strongs/lexicon.h"
#include "testkit.h"

namespace zd::strongs {
namespace {

namespace fs = std::filesystem;
const Number kG25{'G', 25}, kG26{'G', 26}, kH1{'H', 1}, kH7225{'H', 7225};
using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// Covers the places where a derivation may stand: in <orig>, loose between the pronunciation and
// <def>, or at the start of <def> before a line break. The parts are compared one by one, so a
// failure names the part that went wrong.
TEST(SwordLexicon, EntriesReadIntoTheirParts) {
    struct Case {
        const char* what;
        Number number;
        std::string markup;
        LexiconEntry want;  // its number is `number`
    };
    // The text of <def> is cut at ":--" (Greek) or " - " (Hebrew): the sense goes to the
    // definition, the rest to the usage. The gloss is the start of the definition up to a comma or
    // bracket, so "to love (in a social or moral sense)" gives "to love". The orth of type
    // "writing" is left out, and inner tags, braces and the colon after Persian disappear.
    const std::vector<Case> cases = {
        {"Greek, its derivation in <orig>",
         {'G', 26},
         "<entryFree n=\"00026\">     <orth>ἀγάπη</orth> <orth type=\"writing\">A)GA/PH</orth>  "
         " <orth rend=\"bold\" type=\"trans\">agápē</orth>    <pron rend=\"italic\">ag-ah'-pay"
         "</pron><lb/> <lb/> <def><orig>from <ref target=\"StrongsGreek:25\">G25</ref>;</orig>"
         "<lb/> love, i.e. affection or benevolence; specially (plural) a love-feast:--(feast of) "
         "charity(-ably), dear, love. </def> </entryFree>",
         {{},
          "ἀγάπη",
          "agápē",
          "ag-ah'-pay",
          "love",
          "love, i.e. affection or benevolence; specially (plural) a love-feast",
          "(feast of) charity(-ably), dear, love.",
          "from G25;"}},
        {"Greek, its derivation loose in the entry with the words it names",
         {'G', 25},
         "<entryFree n=\"00025\"> <orth>ἀγαπάω</orth> <orth type=\"writing\">A)GAPA/W</orth> "
         "<orth rend=\"bold\" type=\"trans\">agapáō</orth> <pron rend=\"italic\">ag-ap-ah'-o"
         "</pron><lb/> <lb/> perhaps from  <orth>ἄγαν</orth> <orth type=\"writing\">A)/GAN"
         "</orth> <orth rend=\"bold\" type=\"trans\">ágan</orth> (much);<lb/> <def>to love (in a "
         "social or moral sense):--(be-)love(-ed).</def> </entryFree>",
         {{},
          "ἀγαπάω",
          "agapáō",
          "ag-ap-ah'-o",
          "to love",
          "to love (in a social or moral sense)",
          "(be-)love(-ed).",
          "perhaps from ἄγαν ágan (much);"}},
        {"Hebrew, marks of the KJV's words and a transliteration in parts",
         {'H', 8674},
         "<entryFree n=\"8674\"> \t\t<orth>תּתּני</orth><lb/> \t\t<orth rend=\"bold\" "
         "type=\"trans\">tatt<hi rend=\"super\">e</hi>nay</orth> \t\t<pron rend=\"italic\">"
         "tat-ten-ah'ee</pron><lb/> \t\t<def>Of foreign derivation;<lb/> <hi rend=\"italic\">"
         "{Tattenai}</hi> a <hi rend=\"bold\">Persian:</hi> - Tatnai.</def> \t</entryFree>",
         {{},
          "תּתּני",
          "tattenay",
          "tat-ten-ah'ee",
          "Tattenai a Persian",
          "Tattenai a Persian",
          "Tatnai.",
          "Of foreign derivation;"}},
        {"no renderings, no derivation",
         {'G', 9},
         "<entryFree n=\"9\"><orth>x</orth><def>a sense</def></entryFree>",
         {{}, "x", "", "", "a sense", "a sense", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LexiconEntry got;
        // The fields below mean something only after a successful read, so a refusal ends the
        // test.
        ASSERT_TRUE(ParseSwordEntry(c.markup, c.number, got));
        EXPECT_EQ(got.number, c.number);
        EXPECT_EQ(got.lemma, c.want.lemma);
        EXPECT_EQ(got.transliteration, c.want.transliteration);
        EXPECT_EQ(got.pronunciation, c.want.pronunciation);
        EXPECT_EQ(got.gloss, c.want.gloss);
        EXPECT_EQ(got.definition, c.want.definition);
        EXPECT_EQ(got.usage, c.want.usage);
        EXPECT_EQ(got.derivation, c.want.derivation);
    }
}

TEST(SwordLexicon, WhatIsNoEntryIsRefused) {
    // An entry needs its closing tag, the enclosing entryFree and a headword in <orth>; a
    // definition alone is not enough. The last string is raw bytes that are no valid UTF-8.
    for (const std::string markup :
         {"", "love, i.e. affection", "<entryFree n=\"1\"><orth>x</orth>", "<def>a sense</def>",
          "<entryFree n=\"1\"><def>no word</def></entryFree>", "\xff\xfe<\x01>"}) {
        SCOPED_TRACE(markup);
        LexiconEntry got;
        EXPECT_FALSE(ParseSwordEntry(markup, {'G', 1}, got));
    }
}

// What the look-up's child sends back, judged as zdfind judges it: entries of the keys asked, or
// one line naming the module. The entries' bytes come from the module, damaged ones too.
TEST(SwordLexicon, TheChildsRecordsAreJudged) {
    const std::string entry =
        "<entryFree n=\"26\"><orth>x</orth><def>love:--love.</def></entryFree>";
    // Builds the bytes with the library's own AppendSwordRecord, so that the table follows the
    // record format instead of repeating it.
    auto Record = [](const char* key, const std::string& markup) {
        std::string bytes;
        AppendSwordRecord(bytes, key, markup.c_str());
        return bytes;
    };
    // Entry 1 serves as the probe of the module's health. If it reads well, a number that was not
    // found is simply not in the lexicon; if it does not, the module counts as damaged.
    const std::string first = Record("00001", entry);
    struct Case {
        const char* what;
        std::string records;
        // A raw status as waitpid gives it: 1 << 8 is an exit with code 1, and a bare signal
        // number such as SIGSEGV is a death by that signal.
        int wait_status;
        SwordLexicon want;
        std::size_t found;
        std::string problem;
    };
    // Found entries and the verdict are separate: with entry 1 unreadable, entry 26 is still found
    // but the result is kFailed. After a signal nothing is taken, though the records are complete.
    // In the forged record the literal is split after \x1e because the E that follows would
    // otherwise be read as another hex digit.
    const std::vector<Case> cases = {
        {"the entry and entry 1", Record("00026", entry) + first, 0, SwordLexicon::kRead, 1, ""},
        {"the entry missing", first, 0, SwordLexicon::kRead, 0, ""},
        {"entry 1 unreadable", Record("00026", entry) + Record("00001", "junk"), 0,
         SwordLexicon::kFailed, 1,
         "StrongsGreek: the module is damaged (its first entry cannot be read)"},
        {"a damaged entry whose bytes hold a record of another entry",
         Record("00026",
                "<x/>\x1e"
                "E00026\x1f" +
                    entry) +
             first,
         0, SwordLexicon::kFailed, 0, "StrongsGreek: 1 entry is not a lexicon entry (damaged)"},
        {"a damaged entry whose bytes hold a problem line",
         Record("00026", "x\x1e!no SWORD module StrongsGreek is installed") + first, 0,
         SwordLexicon::kFailed, 0, "StrongsGreek: 1 entry is not a lexicon entry (damaged)"},
        {"the library's problem over lines", "!the SWORD library failed: bad\ndata\x1e", 1 << 8,
         SwordLexicon::kFailed, 0, "StrongsGreek: the SWORD library failed: bad data"},
        {"not installed", "!no SWORD module StrongsGreek is installed\x1e", 1 << 8,
         SwordLexicon::kAbsent, 0, "no SWORD module StrongsGreek is installed"},
        {"the child killed by a signal", Record("00026", entry) + first, SIGSEGV,
         SwordLexicon::kFailed, 0,
         "StrongsGreek: the SWORD library stopped on signal 11 reading it: the module is damaged"},
        {"the child out of time", "", SIGALRM, SwordLexicon::kFailed, 0,
         "StrongsGreek: the SWORD library did not end reading it: the module is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<Number, LexiconEntry> found;
        std::string problem;
        // The asked map leads from the key as the module spells it, five digits, to the number
        // under which the entry is filed in `found`.
        EXPECT_EQ(JudgeSwordLookUp('G', {{"00026", kG26}}, true, c.records, c.wait_status, found,
                                   problem),
                  c.want);
        EXPECT_EQ(found.size(), c.found);
        EXPECT_EQ(problem, c.problem);
    }
}

const char* const kGreekModule = "/usr/share/sword/modules/lexdict/zld/strongsgreek";
const char* const kGreekConf = "/usr/share/sword/mods.d/strongsgreek.conf";

// Tests that need real modules skip when this is false, so a machine without the packages does not
// fail. The Greek data folder is checked as well as its conf, since the damage test copies from
// it.
bool HaveModules() {
    return testkit::Exists(kGreekModule) && testkit::Exists(kGreekConf) &&
           testkit::Exists("/usr/share/sword/mods.d/strongshebrew.conf");
}

// SWORD_PATH for the look-ups of one scope (libsword reads it in the child).
class SwordPath {
  public:
    explicit SwordPath(const std::string& path) {
        // getenv points into the environment, which setenv below changes, so the old value is
        // copied into old_ first.
        const char* old = std::getenv("SWORD_PATH");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("SWORD_PATH", path.c_str(), 1);
    }
    // Puts back what was there before. A variable that was not set is removed, since an empty
    // value is not the same as none.
    ~SwordPath() {
        if (had_)
            ::setenv("SWORD_PATH", old_.c_str(), 1);
        else
            ::unsetenv("SWORD_PATH");
    }

  private:
    // Tells an unset variable from one set to the empty string; old_ alone is empty in both cases.
    bool had_ = false;
    std::string old_;
};

// Reads real entries through libsword. The Greek look-up also asks for a number past the lexicon's
// end and for a Hebrew number, and neither may appear in the result.
TEST(SwordLexicon, TheInstalledModules) {
    if (!HaveModules())
        GTEST_SKIP() << "sword-dict-strongs-greek or sword-dict-strongs-hebrew is not installed";
    std::map<Number, LexiconEntry> found;
    std::string problem;
    ASSERT_EQ(
        ReadSwordLexicon('G', {{'G', 26}, {'G', 25}, {'G', 99999}, {'H', 7225}}, found, problem),
        SwordLexicon::kRead)
        << problem;
    EXPECT_EQ(found.size(), 2u);  // no G99999, and the Hebrew number is not the Greek's
    EXPECT_EQ(found[kG26].lemma, "ἀγάπη");
    EXPECT_EQ(found[kG26].usage, "(feast of) charity(-ably), dear, love.");
    EXPECT_EQ(found[kG25].transliteration, "agapáō");
    // The same map is used again: its keys carry the language, so H1 and G1 would stay apart.
    ASSERT_EQ(ReadSwordLexicon('H', {{'H', 7225}, {'H', 1}}, found, problem), SwordLexicon::kRead)
        << problem;
    EXPECT_EQ(found[kH7225].pronunciation, "ray-sheeth'");
    EXPECT_EQ(found[kH1].derivation, "A primitive word;");

    // An empty module folder: none installed.
    TempDir dir;
    testkit::MakeDir(dir / "mods.d");
    // Declared after `dir`, so it is destroyed first: SWORD_PATH is restored before the folder it
    // names is removed.
    SwordPath none(dir.path());
    // Drops the entries of the earlier look-ups, so that the check for an empty map speaks of this
    // one.
    found.clear();
    EXPECT_EQ(ReadSwordLexicon('G', {{'G', 26}}, found, problem), SwordLexicon::kAbsent);
    EXPECT_TRUE(found.empty());
}

// A copy of StrongsGreek with one file damaged: a line naming the module and nothing found, or
// (where the damage spares the entries asked) the entries as the whole module gives them. A file
// cut in half spares entry 1 and the early numbers but not G5624: said, never "no entry".
TEST(SwordLexicon, DamagedModulesAreSaidNeverTrusted) {
    if (!HaveModules())
        GTEST_SKIP() << "sword-dict-strongs-greek or sword-dict-strongs-hebrew is not installed";
    // The entries of the undamaged module, the measure for what the damaged copies give.
    std::map<Number, LexiconEntry> whole;
    std::string problem;
    const std::vector<Number> asked = {{'G', 26}, {'G', 1}, {'G', 5624}};
    ASSERT_EQ(ReadSwordLexicon('G', asked, whole, problem), SwordLexicon::kRead);
    ASSERT_EQ(whole.size(), 3u);
    // Five harms on each of four files make twenty rounds, each on a fresh copy.
    enum class Harm { kRandom, kHalf, kEmpty, kGone, kFlipped };
    // The fixed seed makes the random bytes the same on every run, so a failing round can be
    // repeated.
    std::mt19937 draw(26);
    // Counts the rounds that ended in a problem line. Without it the test would also pass if no
    // damage were ever noticed.
    int said = 0;
    for (const std::string file : {"dict.dat", "dict.idx", "dict.zdt", "dict.zdx"}) {
        for (Harm harm : {Harm::kRandom, Harm::kHalf, Harm::kEmpty, Harm::kGone, Harm::kFlipped}) {
            SCOPED_TRACE(file + " harm " + std::to_string(static_cast<int>(harm)));
            // Each round harms its own copy, so harms do not add up and the installed module is
            // only read.
            TempDir dir;
            const std::string data = dir / "modules/lexdict/zld/strongsgreek";
            testkit::MakeDir(dir / "mods.d");
            fs::create_directories(data);
            fs::copy_file(kGreekConf, dir / "mods.d/strongsgreek.conf");
            for (const auto& entry : fs::directory_iterator(kGreekModule))
                fs::copy_file(entry.path(), data + "/" + entry.path().filename().string());
            const std::string path = data + "/" + file;
            std::string bytes = ReadFile(path);
            switch (harm) {
                case Harm::kRandom:
                    // Keeps the low eight bits of each draw. The file's size does not change, so
                    // only its contents can give the damage away.
                    for (char& c : bytes) c = static_cast<char>(draw());
                    break;
                case Harm::kHalf:
                    bytes.resize(bytes.size() / 2);
                    break;
                case Harm::kEmpty:
                    bytes.clear();
                    break;
                case Harm::kGone:
                    break;
                case Harm::kFlipped:  // every 7th byte changed: offsets and sizes run wild
                    // XOR with a value that is not zero changes each byte it touches: those at 0,
                    // 7, 14 and so on.
                    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] ^= 0x5a;
                    break;
            }
            // A missing file is a different case from an empty one, so kGone removes the file
            // where kEmpty writes it back with no bytes.
            if (harm == Harm::kGone)
                fs::remove(path);
            else
                WriteFile(path, bytes);
            SwordPath use(dir.path());
            std::map<Number, LexiconEntry> found;
            // The string is shared by the rounds; a line left from the one before would fail the
            // check for an empty problem.
            problem.clear();
            SwordLexicon read = ReadSwordLexicon('G', asked, found, problem);
            // Half a file must be reported whichever of the four it is, because G5624 is among the
            // numbers asked. The other harms may end either way, as long as the checks below hold.
            if (harm == Harm::kHalf) {
                EXPECT_EQ(read, SwordLexicon::kFailed) << problem;
            }
            if (read == SwordLexicon::kRead) {
                EXPECT_EQ(problem, "");
                for (const auto& [n, e] : found) {
                    // whole[n] makes an empty entry for a number the sound module did not give, so
                    // a stray entry with a lemma fails here too.
                    EXPECT_EQ(e.lemma, whole[n].lemma) << Label(n);
                    EXPECT_EQ(e.definition, whole[n].definition) << Label(n);
                }
            } else {
                ++said;
                // The message must fit on one line and name the module, whether the verdict was
                // kFailed or kAbsent.
                EXPECT_EQ(problem.find('\n'), std::string::npos);
                EXPECT_NE(problem.find("StrongsGreek"), std::string::npos) << problem;
            }
        }
    }
    EXPECT_GT(said, 0);  // the damage was seen at all
}

// bibledit-data's lexicons answer first; SWORD's module the numbers they cannot.
TEST(SwordLexicon, WhichLexiconAnswers) {
    if (!HaveModules() ||
        !testkit::Exists("/usr/share/bibledit/sources/hebrewlexicon/HebrewStrong.xml"))
        GTEST_SKIP() << "the SWORD lexicons or bibledit-data's lexicons are not installed";
    TempDir dir;
    // A module folder with no modules in it, for the case where SWORD cannot answer either.
    testkit::MakeDir(dir / "none/mods.d");
    // reshit with its vowels (bibledit-data) and without (the module).
    const std::string kPointed = "\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD7\x99\xD7\xAA";
    struct Case {
        const char* what;
        std::string hebrew_file;  // ZANDORE_HEBREW_LEXICON, "" for bibledit-data's
        std::string sword_path;   // "" for the system's modules
        std::string lemma;        // of H7225, "" for none
        std::string problem;      // a part of the one problem line, "" for none
    };
    // A missing file is passed over in silence when the module answers, but a damaged one is
    // reported even though an answer was found. missing.xml is never written. The two spellings of
    // the lemma, with and without vowel points, show which lexicon answered.
    const std::vector<Case> cases = {
        {"both: bibledit's, with its vowel points", "", "", kPointed, ""},
        {"no bibledit file: the module's", dir / "missing.xml", "", "ראשׁית", ""},
        {"a damaged bibledit file: said, the module answers", dir / "garbage.xml", "", "ראשׁית",
         "not the Hebrew lexicon"},
        {"neither", dir / "missing.xml", dir / "none", "", "nor is SWORD's StrongsHebrew"},
    };
    // XML that breaks off inside an entry. The table above holds only the path, so writing the
    // file here, before the loop, is early enough.
    WriteFile(dir / "garbage.xml", "<lexicon><entry id=\"H1\"><w>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hebrew_file.empty())
            ::unsetenv("ZANDORE_HEBREW_LEXICON");
        else
            ::setenv("ZANDORE_HEBREW_LEXICON", c.hebrew_file.c_str(), 1);
        // Held by pointer so that SWORD_PATH is changed only in a case that names a path, and
        // stays changed until the round ends.
        std::unique_ptr<SwordPath> path;
        if (!c.sword_path.empty()) path = std::make_unique<SwordPath>(c.sword_path);
        std::vector<std::string> problems;
        std::map<Number, LexiconEntry> found = LookUp({{'H', 7225}}, problems);
        // count is asked first, so a number that was not found compares as "" and adds no entry to
        // the map.
        EXPECT_EQ(found.count(kH7225) ? found[kH7225].lemma : "", c.lemma);
        if (c.problem.empty()) {
            // The message is built only when the check fails, which means there is a first problem
            // for front() to return.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            // Exactly one line is allowed, and the test must stop here if there is none, because
            // problems[0] is read next.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
    ::unsetenv("ZANDORE_HEBREW_LEXICON");
}

}  // namespace
}  // namespace zd::strongs
