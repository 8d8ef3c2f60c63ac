// zdfind by Strong's number, end to end: a small tagged text imported and both concordances
// built by the real programs, then numbers asked alone and with every other form; and, where
// Debian's sword-text-kjv is installed, the verses of 100 numbers drawn with a fixed seed
// against those the module's own lemma attributes give (mod2imp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "strongs/number.h"
#include "testkit.h"

namespace {

using zd::testkit::MakeDir;
using zd::testkit::Run;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

RunResult Program(const std::string& name, const std::vector<std::string>& args,
                  const std::string& cwd, const zd::testkit::RunOptions& options = {}) {
    return zd::testkit::Run(zd::testkit::ProgramPath(name), args, cwd, options);
}

// Genesis 1:1-2 and John 3:16 with the numbers of the KJV, in USFM.
const char* const kGen =
    "\\id GEN\n\\c 1\n"
    "\\v 1 In the \\w beginning|strong=\"H7225\"\\w* \\w God|strong=\"H430\"\\w* "
    "\\w created|strong=\"H1254\"\\w* the \\w heaven|strong=\"H8064\"\\w*.\n"
    "\\v 2 And the \\w earth|strong=\"H776\"\\w* was without form; and the \\w Spirit|"
    "strong=\"H7307\"\\w* of \\w God|strong=\"H430\"\\w* moved.\n";
const char* const kJhn =
    "\\id JHN\n\\c 3\n"
    "\\v 16 For \\w God|strong=\"G2316\"\\w* so \\w loved|strong=\"G25\"\\w* "
    "\\w the world|strong=\"G2889\"\\w*.\n"
    "\\v 35 The \\w Father|strong=\"G3962\"\\w* \\w loveth|strong=\"G0025\"\\w* the Son.\n";

class StrongsFind : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir_ / "bible");
        WriteFile(dir_ / "gen.usfm", kGen);
        WriteFile(dir_ / "jhn.usfm", kJhn);
        ASSERT_EQ(Program("zdimport", {"gen.usfm", "jhn.usfm", "bible"}, dir_.path()).exit_code, 0);
        ASSERT_EQ(Program("zdbuild", {"1", "2"}, dir_ / "bible").exit_code, 0);
        ASSERT_EQ(Program("zdbuild", {"1", "2"}, dir_ / "bible/STRONGS").exit_code, 0);
    }
    RunResult Find(const std::vector<std::string>& args) {
        return Program("zdfind", args, dir_ / "bible");
    }
    TempDir dir_;
};

TEST_F(StrongsFind, NumbersAloneAndWithEveryForm) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"H430"}, "GE 1:1\nGE 1:2\n", 0},
        {{"h0430"}, "GE 1:1\nGE 1:2\n", 0},
        {{"G25"}, "JN 3:16\nJN 3:35\n", 0},
        {{"G0025", "--count"}, "2\n", 0},
        {{"H430", "H7225"}, "GE 1:1\n", 0},
        {{"--any", "H7225", "G2316"}, "GE 1:1\nJN 3:16\n", 0},
        {{"G25", "--not", "G2316"}, "JN 3:35\n", 0},
        {{"G25", "world"}, "JN 3:16\n", 0},
        {{"god", "--not", "H7225"}, "GE 1:2\nJN 3:16\n", 0},
        {{"H430", "--in", "JN"}, "", 1},
        {{"--text", "H430"},
         "GE 1:1 In the beginning God created the heaven.\n"
         "GE 1:2 And the earth was without form; and the Spirit of God moved.\n",
         0},
        {{"--text", "G2889", "G25"}, "JN 3:16 For God so loved the world.\n", 0},
        {{"--json", "--text", "G3962"},
         "{\"book\":2,\"abbreviation\":\"JN\",\"chapter\":3,\"verse\":35,"
         "\"text\":\"The Father loveth the Son.\"}\n",
         0},
        {{"-C", ".", "H7307"}, "GE 1:2\n", 0},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        RunResult r = Find(c.args);
        EXPECT_EQ(r.out, c.out) << r.err;
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
    RunResult none = Find({"G9999"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "zdfind: no verse carries the Strong's number G9999\n0 verses\n");
}

// The hits of a number are the English words that carry it: in the keyword's column, and
// painted where the text is painted, alone or beside English words and other numbers.
TEST_F(StrongsFind, TheWordsThatCarryTheNumberAreTheHits) {
    auto hit = [](const std::string& word) { return "\x1b[7m\x1b[K" + word + "\x1b[m\x1b[K"; };
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        // --kwic=60: the label, a blank, 24 columns before the hit column.
        {{"--kwic=60", "H430"},
         "GE 1:1        In the beginning God created the heaven.\n"
         "GE 1:2 form; and the Spirit of God moved.\n"},
        {{"--kwic=60", "G25", "G2889"}, "JN 3:16              For God so loved the world.\n"},
        {{"--kwic=60", "--color=always", "H430"},
         "GE 1:1        In the beginning " + hit("God") + " created the heaven.\n" +
             "GE 1:2 form; and the Spirit of " + hit("God") + " moved.\n"},
        {{"--kwic=60", "--color=always", "G2889", "G25"},
         "JN 3:16              For God so " + hit("loved") + " " + hit("the") + " " + hit("world") +
             ".\n"},
        // The first hit in the column, whether a number's or an English word's.
        {{"--kwic=70", "--color=always", "heaven", "H7225"},
         "GE 1:1" + std::string(23, ' ') + "In the " + hit("beginning") + " God created the " +
             hit("heaven") + ".\n"},
        {{"--kwic=60", "--color=always", "G25", "--in", "JN", "-A", "1"},
         "JN 3:16               For God so " + hit("loved") + " the world.\n" +
             "JN 3:35               The Father " + hit("loveth") + " the Son.\n"},
        {{"--text", "--color=always", "G3962", "son"},
         "JN 3:35 The " + hit("Father") + " loveth the " + hit("Son") + ".\n"},
        // A number --not asks for marks nothing.
        {{"--text", "--color=always", "god", "--not", "H7225"},
         "GE 1:2 And the earth was without form; and the Spirit of " + hit("God") +
             " moved.\nJN 3:16 For " + hit("God") + " so loved the world.\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        RunResult r =
            Program("zdfind", c.args, dir_ / "bible", {.env = {{"ZDFIND_COLORS", "ms=7:ln="}}});
        EXPECT_EQ(r.out, c.out) << r.err;
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST_F(StrongsFind, AFolderWithoutNumbersSaysHowToMakeThem) {
    std::filesystem::remove_all(dir_ / "bible/STRONGS");
    RunResult r = Find({"G26"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("G26: this folder has no concordance of Strong's numbers"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// --lexicon from the SWORD module where bibledit-data's file is missing, and a damaged module
// said in one line: zdfind loads the module's reader from beside itself.
TEST_F(StrongsFind, TheSwordLexiconStandsInForAMissingFile) {
    if (!zd::testkit::Exists("/usr/share/sword/mods.d/strongsgreek.conf"))
        GTEST_SKIP() << "sword-dict-strongs-greek is not installed";
    MakeDir(dir_ / "damaged/mods.d");
    MakeDir(dir_ / "damaged/modules/lexdict/zld/strongsgreek");
    WriteFile(dir_ / "damaged/mods.d/strongsgreek.conf",
              zd::testkit::ReadFile("/usr/share/sword/mods.d/strongsgreek.conf"));
    for (const char* file : {"dict.dat", "dict.idx", "dict.zdt", "dict.zdx"})
        WriteFile(dir_ / ("damaged/modules/lexdict/zld/strongsgreek/" + std::string(file)),
                  std::string(4096, '\x5a'));
    const std::string missing = dir_ / "missing.sqlite";
    RunResult r = Program("zdfind", {"--lexicon", "G26"}, dir_ / "bible",
                          {.env = {{"ZANDORE_GREEK_LEXICON", missing}}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("G26 ἀγάπη agápē (ag-ah'-pay)\n")) << r.out;
    r = Program("zdfind", {"--lexicon", "G26"}, dir_ / "bible",
                {.env = {{"ZANDORE_GREEK_LEXICON", missing}, {"SWORD_PATH", dir_ / "damaged"}}});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "zdfind: " + missing +
            ": unable to open database file\n"
            "zdfind: StrongsGreek: the module is damaged (dict.idx and dict.dat do not match: "
            "one is missing or cut short)\n");
}

// A damaged bibledit file is said whoever answers; the exit is 2 only where a number asked went
// unanswered, 0 where the SWORD module answered every one.
TEST_F(StrongsFind, ADamagedLexiconFileFailsOnlyTheNumbersLeftUnanswered) {
    if (!zd::testkit::Exists("/usr/share/sword/mods.d/strongsgreek.conf"))
        GTEST_SKIP() << "sword-dict-strongs-greek is not installed";
    const std::string damaged = dir_ / "damaged.sqlite";
    WriteFile(damaged, std::string(4096, '\x5a'));
    MakeDir(dir_ / "none/mods.d");
    struct Case {
        const char* what;
        std::vector<std::string> numbers;
        std::string sword_path;  // "" for the system's modules
        int exit_code;
        std::string out;  // the start of standard output
    };
    const std::vector<Case> cases = {
        {"the module answers every number",
         {"G26", "G5624"},
         "",
         0,
         "G26 \xE1\xBC\x80\xCE\xB3\xCE\xAC\xCF\x80\xCE\xB7 "},
        {"no module: none answered", {"G26"}, dir_ / "none", 2, ""},
        {"the module lacks one of them", {"G26", "G99999"}, "", 2, "G26 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--lexicon"};
        args.insert(args.end(), c.numbers.begin(), c.numbers.end());
        zd::testkit::RunOptions options{.env = {{"ZANDORE_GREEK_LEXICON", damaged}}};
        if (!c.sword_path.empty()) options.env["SWORD_PATH"] = c.sword_path;
        RunResult r = Program("zdfind", args, dir_ / "bible", options);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
        EXPECT_EQ(c.out.empty(), r.out.empty()) << r.out;
        // One line, naming the damaged file, whatever the exit.
        EXPECT_TRUE(r.err.starts_with("zdfind: " + damaged + ": ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// ---- Real data: engKJV2006eb --------------------------------------------------------------

bool HaveModule() {
    return zd::testkit::Exists("/usr/share/sword/modules/texts/ztext/engKJV2006eb") &&
           zd::testkit::Exists("/usr/bin/mod2imp");
}

// Each verse of mod2imp's listing ("$$$Genesis 1:1" then the entry's lines) with its reference,
// verses numbered 0 (introductions, titles) and headings left out as the import leaves them.
void ForEachModuleVerse(
    const std::string& listing,
    const std::function<void(const std::string& ref, std::string& line)>& each) {
    std::istringstream in(listing);
    std::string line, ref;
    while (std::getline(in, line)) {
        if (line.starts_with("$$$")) {
            ref = line.substr(3);
            if (ref.ends_with(":0") || ref.find(':') == std::string::npos) ref.clear();
            continue;
        }
        if (!ref.empty()) each(ref, line);
    }
}

// The verses of every number by the module's own lemma attributes, from mod2imp's listing.
std::map<std::string, std::set<std::string>> VersesByNumber(const std::string& listing) {
    std::map<std::string, std::set<std::string>> verses;
    ForEachModuleVerse(listing, [&](const std::string& ref, std::string& line) {
        for (std::size_t at = line.find("lemma=\""); at != std::string::npos;
             at = line.find("lemma=\"", at + 1)) {
            std::size_t end = line.find('"', at + 7);
            for (const zd::strongs::Number& n :
                 zd::strongs::ParseNumberList(line.substr(at + 7, end - at - 7)))
                verses[zd::strongs::Label(n)].insert(ref);
        }
    });
    return verses;
}

// The module imported and both concordances built once for the tests of the suite.
class StrongsFindKjv : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!HaveModule()) return;
        dir_ = new TempDir;
        listing_ =
            new RunResult(zd::testkit::Run("/usr/bin/mod2imp", {"engKJV2006eb"}, dir_->path()));
        MakeDir(*dir_ / "kjv");
        imported_ =
            listing_->exit_code == 0 &&
            Program("zdimport", {"--sword=engKJV2006eb", "kjv"}, dir_->path()).exit_code == 0 &&
            Program("zdbuild", {"1", "66"}, *dir_ / "kjv/STRONGS").exit_code == 0 &&
            Program("zdbuild", {"1", "66"}, *dir_ / "kjv").exit_code == 0;
    }
    static void TearDownTestSuite() {
        delete listing_;
        delete dir_;
        listing_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!HaveModule())
            GTEST_SKIP() << "sword-text-kjv (engKJV2006eb) or libsword-utils is not installed";
        ASSERT_TRUE(imported_) << "mod2imp, the import or a build of engKJV2006eb failed";
    }
    static inline TempDir* dir_ = nullptr;
    static inline RunResult* listing_ = nullptr;
    static inline bool imported_ = false;
};

TEST_F(StrongsFindKjv, HundredNumbersAgreeWithTheModule) {
    TempDir& dir = *dir_;
    const RunResult& listing = *listing_;
    std::map<std::string, std::set<std::string>> expected = VersesByNumber(listing.out);
    ASSERT_GT(expected.size(), 14000u);

    // Hebrew and Greek numbers, drawn with a fixed seed from those the module has.
    std::vector<std::string> hebrew, greek;
    for (const auto& [label, refs] : expected) (label[0] == 'H' ? hebrew : greek).push_back(label);
    std::mt19937 draw(26);
    std::vector<std::string> numbers;
    for (int i = 0; i < 50; ++i) {
        numbers.push_back(hebrew[draw() % hebrew.size()]);
        numbers.push_back(greek[draw() % greek.size()]);
    }
    // Their names in the module, as mod2imp gives them, and zdfind's verse labels ("GE 1:1"),
    // matched through --json's book and chapter:verse with one listing of every book name.
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        RunResult found = Program("zdfind", {"--json", number}, dir / "kjv");
        ASSERT_EQ(found.exit_code, 0) << found.err;
        std::multiset<std::string> got;
        std::istringstream lines(found.out);
        std::string line;
        while (std::getline(lines, line)) {
            // {"book":1,"abbreviation":"GE","chapter":1,"verse":1}
            auto field = [&](const std::string& key) {
                std::size_t at = line.find("\"" + key + "\":") + key.size() + 3;
                return std::stoi(line.substr(at));
            };
            got.insert(std::to_string(field("book")) + " " + std::to_string(field("chapter")) +
                       ":" + std::to_string(field("verse")));
        }
        EXPECT_EQ(got.size(), expected[number].size());
        // The module's book names in order of their first verse give the book numbers.
        static std::map<std::string, int> book_of = [&] {
            std::map<std::string, int> m;
            std::istringstream in(listing.out);
            std::string l;
            while (std::getline(in, l)) {
                if (!l.starts_with("$$$")) continue;
                std::string name = l.substr(3, l.rfind(' ') - 3);
                if (l.find(':') == std::string::npos) continue;
                if (!m.count(name)) m[name] = static_cast<int>(m.size()) + 1;
            }
            return m;
        }();
        std::multiset<std::string> want;
        for (const std::string& ref : expected[number]) {
            std::size_t blank = ref.rfind(' ');
            want.insert(std::to_string(book_of[ref.substr(0, blank)]) + " " +
                        ref.substr(blank + 1));
        }
        EXPECT_EQ(got, want);
    }

    // --strongs-of love: per number, the verses in which a word the module tags with it is
    // "love" (as the build records words), counted from the module's own markup.
    std::map<std::string, std::set<std::string>> love;
    ForEachModuleVerse(listing.out, [&](const std::string& ref, std::string& line) {
        for (std::size_t at = line.find("<w lemma=\""); at != std::string::npos;
             at = line.find("<w lemma=\"", at + 1)) {
            std::size_t quote = line.find('"', at + 10);
            std::size_t open_end = line.find('>', quote);
            std::size_t close = line.find("</w>", open_end);
            if (quote == std::string::npos || close == std::string::npos) break;
            // The tagged text's runs of letters, lowered ("love's" holds "love").
            std::string inner = line.substr(open_end + 1, close - open_end - 1), run;
            bool has_love = false;
            for (char c : inner + " ") {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                    run.push_back(static_cast<char>(c | 0x20));
                    continue;
                }
                has_love = has_love || run == "love";
                run.clear();
            }
            if (!has_love) continue;
            for (const zd::strongs::Number& n :
                 zd::strongs::ParseNumberList(line.substr(at + 10, quote - at - 10)))
                love[zd::strongs::Label(n)].insert(ref);
        }
    });
    RunResult of = Program("zdfind", {"--strongs-of", "love", "--json"}, dir / "kjv");
    ASSERT_EQ(of.exit_code, 0) << of.err;
    std::map<std::string, std::size_t> counted;
    std::istringstream rows(of.out);
    for (std::string line; std::getline(rows, line);) {
        std::string number = line.substr(11, line.find('"', 11) - 11);
        counted[number] = std::stoul(line.substr(line.find("\"verses\":") + 9));
    }
    std::map<std::string, std::size_t> want;
    for (const auto& [number, refs] : love) want[number] = refs.size();
    EXPECT_EQ(counted, want);
    EXPECT_EQ(counted["G26"], 80u);
}

// The English words the module tags with `number`, verse after verse in the module's order,
// as runs of letters lowered: the words inside each <w> whose lemma holds it, with the markup
// inside the element (divineName, transChange) passed over, notes and titles left out as the
// import leaves them.
std::vector<std::vector<std::string>> TaggedWords(const std::string& listing,
                                                  const std::string& number) {
    std::vector<std::vector<std::string>> verses;
    auto drop = [](std::string& text, const std::string& open, const std::string& close) {
        for (std::size_t at; (at = text.find(open)) != std::string::npos;) {
            std::size_t end = text.find(close, at);
            text.erase(at, end == std::string::npos ? std::string::npos : end + close.size() - at);
        }
    };
    ForEachModuleVerse(listing, [&](const std::string&, std::string& line) {
        drop(line, "<note", "</note>");
        drop(line, "<title", "</title>");
        std::vector<std::string> words;
        for (std::size_t at = line.find("<w "); at != std::string::npos;
             at = line.find("<w ", at + 1)) {
            std::size_t open_end = line.find('>', at);
            std::size_t close = line.find("</w>", open_end);
            if (open_end == std::string::npos || close == std::string::npos) break;
            std::string head = line.substr(at, open_end - at);
            std::size_t lemma = head.find("lemma=\"");
            if (lemma == std::string::npos) continue;
            std::string list = head.substr(lemma + 7, head.find('"', lemma + 7) - lemma - 7);
            std::vector<zd::strongs::Number> numbers = zd::strongs::ParseNumberList(list);
            if (std::none_of(numbers.begin(), numbers.end(), [&](const zd::strongs::Number& n) {
                    return zd::strongs::Label(n) == number;
                }))
                continue;
            std::string run;
            bool in_tag = false;
            for (char c : line.substr(open_end + 1, close - open_end - 1) + " ") {
                in_tag = c == '<' || (in_tag && c != '>');
                if (!in_tag && c != '>' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
                    run.push_back(static_cast<char>(c | 0x20));
                } else if (!run.empty() && !in_tag) {
                    words.push_back(run);
                    run.clear();
                }
            }
        }
        if (!words.empty()) verses.push_back(words);
    });
    return verses;
}

// The painted parts of a line (ZDFIND_COLORS="ms=7:ln=": only the hits are painted) as runs of
// letters lowered, and the column where the first one starts.
std::vector<std::string> PaintedWords(const std::string& line, std::size_t* first_column) {
    const std::string open = "\x1b[7m\x1b[K", close = "\x1b[m\x1b[K";
    std::vector<std::string> words;
    std::size_t column = 0;
    bool first = true;
    for (std::size_t at = 0; at < line.size();) {
        if (line.compare(at, open.size(), open) != 0) {
            if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80) ++column;
            ++at;
            continue;
        }
        std::size_t end = line.find(close, at);
        if (end == std::string::npos) break;
        if (first && first_column != nullptr) *first_column = column;
        first = false;
        std::string run;
        for (char c : line.substr(at + open.size(), end - at - open.size()) + " ") {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                run.push_back(static_cast<char>(c | 0x20));
            } else if (!run.empty()) {
                words.push_back(run);
                run.clear();
            }
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
        }
        --column;  // the blank added behind the part
        at = end + close.size();
    }
    return words;
}

// --text and --kwic in colour paint exactly the words the module tags with the number, verse
// by verse, and every keyword line has its first tagged word in the one hit column. LORD
// (H3068) is the English inside <divineName>; the love (G26) words of two.
TEST_F(StrongsFindKjv, TheHitsAreTheWordsTheModuleTags) {
    const zd::testkit::RunOptions colours{.env = {{"ZDFIND_COLORS", "ms=7:ln="}}};
    for (const std::string number : {"G26", "H3068", "H157", "G5368", "H1254"}) {
        SCOPED_TRACE(number);
        std::vector<std::vector<std::string>> want = TaggedWords(listing_->out, number);
        ASSERT_FALSE(want.empty());
        for (const std::string form : {"--text", "--kwic=400"}) {
            SCOPED_TRACE(form);
            RunResult r =
                Program("zdfind", {form, "--color=always", number}, *dir_ / "kjv", colours);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            std::vector<std::vector<std::string>> got;
            std::set<std::size_t> columns;
            std::istringstream lines(r.out);
            std::string line;
            while (std::getline(lines, line)) {
                std::size_t column = 0;
                got.push_back(PaintedWords(line, &column));
                columns.insert(column);
            }
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                SCOPED_TRACE("line " + std::to_string(k + 1));
                if (form == "--text") {
                    EXPECT_EQ(got[k], want[k]);
                } else {  // a keyword line shows the hits that fit its width
                    ASSERT_FALSE(got[k].empty());
                    EXPECT_EQ(got[k].front(), want[k].front());
                }
            }
            if (form != "--text") {
                EXPECT_EQ(columns.size(), 1u);
            }
        }
    }
}

}  // namespace
