// zdfind's reading forms end to end: keyword in context, colour, context verses, word lists and
// the book, the real program over a concordance the real zdbuild makes of a few verses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drive_c.h"
#include "testkit.h"

namespace zd::finder {
namespace {

// Runs zdfind as a separate program and compares its output, error text and exit code with what
// the tests expect. All tests but the last start from a Fixture, which writes two small book texts
// and an exclusion list, has zdbuild index them and then passes each command line to zdfind
// through Find. Verse makes one record of such a text: a 0x1f marker, the four-character book
// field, the reference, a blank, the verse and CR LF. Lines and Unpaint take the printed text
// apart, so that a test can check the wording and the colour marks separately. The last test
// instead sends an accented text through zdimport, zdbuild and zdfind in a folder of its own.
std::string Verse(const std::string& book, const std::string& ref, const std::string& text) {
    return "\x1f" + book + ref + " " + text + "\r\n";
}

// Drive C: is dir/c; C:\BIBLE\ (dir/c/bible) holds GEN.TXT, EXO.TXT and the exclusion list (the,
// and, of); zdbuild 1 2 is run in dir/work, where zdfind then runs too.
struct Fixture : testkit::DriveC {
    Fixture() : DriveC("bible") {
        testkit::WriteFile(
            Data("GEN.TXT"),
            Verse("0101", "1:1", "In the beginning God created the heaven and the earth.") +
                Verse("0101", "1:2", "And the Spirit of God moved upon the face of the waters.") +
                Verse("0101", "1:3", "And God said, Let there be light: and there was light.") +
                Verse("0101", "1:4", "And God saw the light, that it was good.") +
                Verse("0122", "22:6", "And Abraham took the wood of the burnt offering.") +
                Verse("0122", "22:7",
                      "Behold the fire and the wood: but where is the lamb for a burnt offering?") +
                Verse("0122", "22:8", "God will provide himself a lamb for a burnt offering."));
        testkit::WriteFile(
            Data("EXO.TXT"),
            Verse("0212", "12:3",
                  "They shall take to them every man a lamb, according to the house of their "
                  "fathers, a lamb for an house.") +
                Verse("0212", "12:4", "And if the household be too little for the lamb, let him.") +
                Verse("0212", "12:5", "Your (lamb) shall be without blemish, as the lambs are."));
        testkit::WriteFile(Data("CONWORD.XCL"), "the\r\nand\r\nof\r\n");
        // The texts and the exclusion list must be on disk by now, since zdbuild makes the
        // concordance from them.
        auto build = Program("zdbuild", {"1", "2"}, {.env = {{"COLUMNS", "60"}}});
        // Googletest's ASSERT macros return from the function, which a constructor does not allow.
        // So the result is kept here and each test asserts it before its first search; otherwise a
        // failed build would show up as a row of puzzling search failures.
        built = build.exit_code == 0;
        EXPECT_TRUE(built) << build.out << build.err;
    }
    // zdfind in the work folder, 60 columns wide unless `more` says otherwise.
    testkit::RunResult Find(const std::vector<std::string>& args,
                            const testkit::RunOptions& more = {}) const {
        // A copy, since `more` is const. emplace adds COLUMNS only where the caller set none; an
        // assignment would overwrite the caller's width.
        testkit::RunOptions options = more;
        options.env.emplace("COLUMNS", "60");
        return Program("zdfind", args, options);
    }
    bool built = false;
};

// What GNU grep writes round a match: bold red, or the reset, each followed by an erase to the
// line's end.
const std::string kOn = "\33[01;31m\33[K", kOff = "\33[m\33[K";

// A line without its colour sequences; the marked parts in order; the column the first mark
// starts at.
struct Painted {
    std::string plain;
    std::vector<std::string> marks;
    // An offset into plain, not into the coloured line; npos as long as no mark has opened.
    std::size_t first = std::string::npos;
};
// Walks the line once, copying text bytes to plain and using the colour sequences just to switch
// in_mark. For "a " + kOn + "lamb" + kOff + "." it gives plain "a lamb.", marks {"lamb"} and first
// 2. Other colours, such as the green of a reference, are dropped without opening a mark.
Painted Unpaint(const std::string& line) {
    Painted p;
    bool in_mark = false;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\33') {
            std::size_t m = line.find('m', i);
            std::string seq = line.substr(i, m + 1 - i);
            i = m + 1;
            // The erase belongs to the colour before it; left in, it would be taken for a sequence
            // of its own.
            if (line.compare(i, 3, "\33[K") == 0) i += 3;
            if (seq == "\33[01;31m") {
                in_mark = true;
                // Taken before the mark's letters are added, so the size of plain is the column
                // where the mark begins. Later marks leave it alone.
                if (p.first == std::string::npos) p.first = p.plain.size();
                // An empty string for the letters that follow; the copying below appends to the
                // last one.
                p.marks.emplace_back();
            } else if (seq == "\33[m") {
                in_mark = false;
            }
            continue;
        }
        if (in_mark) p.marks.back() += line[i];
        p.plain += line[i++];
    }
    return p;
}

// Splits at newlines and drops them. The newline at the end adds no empty line, while a blank line
// in between stays as an empty string: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(Reading, KwicMarksEverySearchFormInOneColumn) {
    Fixture f;
    ASSERT_TRUE(f.built);
    // The fixture's verses again, by the reference zdfind prints. The test looks up each printed
    // piece here, so a verse changed in the fixture must be changed here too.
    const std::map<std::string, std::string> texts = {
        {"GE 1:1", "In the beginning God created the heaven and the earth."},
        {"GE 1:2", "And the Spirit of God moved upon the face of the waters."},
        {"GE 1:3", "And God said, Let there be light: and there was light."},
        {"GE 1:4", "And God saw the light, that it was good."},
        {"GE 22:6", "And Abraham took the wood of the burnt offering."},
        {"GE 22:7", "Behold the fire and the wood: but where is the lamb for a burnt offering?"},
        {"GE 22:8", "God will provide himself a lamb for a burnt offering."},
        {"EX 12:3",
         "They shall take to them every man a lamb, according to the house of their fathers, a "
         "lamb for an house."},
        {"EX 12:4", "And if the household be too little for the lamb, let him."},
        {"EX 12:5", "Your (lamb) shall be without blemish, as the lambs are."},
    };
    // refs and marks run side by side, one entry for each printed line in output order. Each entry
    // of marks needs at least one word, as its first one is used to find the column.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> refs;
        std::vector<std::vector<std::string>> marks;  // the marked words of each line
    } cases[] = {
        // EX 12:3's second lamb and EX 12:5's lambs are past the line's end.
        {{"lamb"},
         {"GE 22:7", "GE 22:8", "EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}}},
        {{"burnt offering"},
         {"GE 22:6", "GE 22:7", "GE 22:8"},
         {{"burnt offering"}, {"burnt offering"}, {"burnt offering"}}},
        {{"l?mb*"},
         {"GE 22:7", "GE 22:8", "EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}}},
        {{"--regex", "^lig"}, {"GE 1:3", "GE 1:4"}, {{"light", "light"}, {"light"}}},
        {{"--forms", "lamb"},
         {"GE 22:7", "GE 22:8", "EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}}},
        {{"lamb", "--in", "EXO"},
         {"EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb"}}},
        {{"--any", "lamb", "light"},
         {"GE 1:3", "GE 1:4", "GE 22:7", "GE 22:8", "EX 12:3", "EX 12:4", "EX 12:5"},
         {{"light", "light"}, {"light"}, {"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}, {"lamb"}}},
        {{"lamb", "--not", "burnt"},
         {"EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb"}}},
        // "the" is excluded: read from the texts, and marked as a phrase of one.
        {{"god", "the"},
         {"GE 1:1", "GE 1:2", "GE 1:4"},
         {{"the", "God", "the"}, {"the", "God"}, {"God", "the"}}},
        // The wider line takes in EX 12:3's second lamb and EX 12:5's lambs.
        {{"--kwic=140", "lamb*"},
         {"GE 22:7", "GE 22:8", "EX 12:3", "EX 12:4", "EX 12:5"},
         {{"lamb"}, {"lamb"}, {"lamb", "lamb"}, {"lamb"}, {"lamb", "lambs"}}},
        {{"-C", "../work", "beginning"}, {"GE 1:1"}, {{"beginning"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The options go in front of a copy, so a case's own --kwic=140 comes later and sets the
        // width, and c.args[0] can still be asked which width applies.
        args.insert(args.begin(), {"--kwic", "--color=always"});
        std::string what;
        for (const std::string& a : args) what += a + " ";
        auto run = f.Find(args);
        EXPECT_EQ(run.exit_code, 0) << what << run.err;
        std::vector<std::string> lines = Lines(run.out);
        // Fatal, because the loop below indexes refs and marks by line number.
        ASSERT_EQ(lines.size(), c.refs.size()) << what << run.out;
        // Starts afresh for each case: the first line sets the column and the others must meet it.
        // It may differ between searches.
        std::size_t column = std::string::npos;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Painted p = Unpaint(lines[i]);
            EXPECT_EQ(p.plain.substr(0, c.refs[i].size()), c.refs[i]) << what;
            EXPECT_EQ(p.marks, c.marks[i]) << what << lines[i];
            // Measured without the colour sequences, which take no room on the screen. The verses
            // are plain ASCII, so bytes are columns.
            EXPECT_LE(p.plain.size(), c.args[0] == "--kwic=140" ? 140u : 60u) << what << p.plain;
            // Behind the reference and the blanks, a piece of the verse as it stands.
            std::string rest = p.plain.substr(c.refs[i].size());
            // What is left must be one unbroken piece of the verse, so an ellipsis or a changed
            // blank at a cut end would fail the lookup.
            rest = rest.substr(rest.find_first_not_of(' '));
            EXPECT_NE(texts.at(c.refs[i]).find(rest), std::string::npos) << what << p.plain;
            // The first hit of every line in one column.
            std::size_t hit = p.plain.find(c.marks[i][0]);
            if (column == std::string::npos) column = hit;
            EXPECT_EQ(hit, column) << what << p.plain;
            EXPECT_EQ(p.first, column) << what << p.plain;
        }
    }
}

TEST(Reading, ColourIsGrepsWithTextAndTheEnvironment) {
    Fixture f;
    ASSERT_TRUE(f.built);
    auto text = f.Find({"--text", "--color=always", "burnt offering"});
    // The reference has a colour of its own, and the phrase is one mark, blank included, not a
    // mark for each word.
    EXPECT_EQ(Lines(text.out)[0], "\33[32m\33[KGE 22:6" + kOff +
                                      " And Abraham took the wood of the " + kOn +
                                      "burnt offering" + kOff + ".");
    // Not a terminal: auto gives none, and never none either.
    EXPECT_EQ(f.Find({"--text", "lamb", "--in", "EXO"}).out.find('\33'), std::string::npos);
    EXPECT_EQ(f.Find({"--text", "--color=never", "lamb"}).out.find('\33'), std::string::npos);
    // On a terminal auto colours, unless NO_COLOR or a dumb terminal says no.
    struct Case {
        std::map<std::string, std::string> env;
        bool coloured;
    } cases[] = {
        {{{"TERM", "xterm"}}, true},
        {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
        {{{"TERM", "dumb"}}, false},
        {{{"TERM", "xterm"}, {"ZDFIND_COLORS", "ms=04:ln="}}, true},
    };
    for (const Case& c : cases) {
        auto run = f.Find({"--text", "--in", "EXO", "lamb"}, {.env = c.env, .terminal = true});
        EXPECT_EQ(run.out.find("\33[") != std::string::npos, c.coloured) << run.out;
        // ms=04 takes the place of the bold red round a match, and the empty ln= leaves the
        // reference without its green.
        if (c.env.count("ZDFIND_COLORS") > 0) {
            EXPECT_NE(run.out.find("\33[04m\33[Klamb"), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("\33[32m"), std::string::npos) << run.out;
        }
    }
    // NO_COLOR does not overrule --color=always.
    auto always = f.Find({"--kwic", "--color=always", "lamb"}, {.env = {{"NO_COLOR", "1"}}});
    EXPECT_NE(always.out.find(kOn), std::string::npos);
    auto wrong = f.Find({"--color=sometimes", "lamb"});
    // 2 stands for a command line zdfind refuses, apart from 1 for a search that finds nothing.
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("--color takes auto, always or never"), std::string::npos);
}

TEST(Reading, ContextVersesComeAsGrepsContextLines) {
    Fixture f;
    ASSERT_TRUE(f.built);
    // The number may stand apart from its option or be joined to it. Without --any a verse must
    // hold all the words, and these two are in different books.
    auto run = f.Find({"-B", "1", "-A1", "good", "blemish"});
    EXPECT_EQ(run.exit_code, 1);  // no verse holds both
    // A hit has a blank after its reference, a context verse a "-". EX 12:5 is the last verse of
    // its text, so -A has nothing to add there.
    auto around = f.Find({"--any", "-A", "1", "-B1", "spirit", "blemish"});
    EXPECT_EQ(around.out,
              "GE 1:1- In the beginning God created the heaven and the earth.\n"
              "GE 1:2 And the Spirit of God moved upon the face of the waters.\n"
              "GE 1:3- And God said, Let there be light: and there was light.\n"
              "--\n"
              "EX 12:4- And if the household be too little for the lamb, let him.\n"
              "EX 12:5 Your (lamb) shall be without blemish, as the lambs are.\n");
    // Hits alone are counted, not the three context verses.
    EXPECT_EQ(around.err, "2 verses\n");
    // Groups that touch are one; --context gives both sides; the book's end stops it.
    auto joined = f.Find({"--context", "1", "--any", "light", "beginning"});
    EXPECT_EQ(Lines(joined.out).size(), 5u) << joined.out;
    EXPECT_EQ(joined.out.find("--"), std::string::npos);
    auto kwic = f.Find({"--kwic", "-A", "1", "god", "created"});
    EXPECT_EQ(Lines(kwic.out).size(), 2u);
    EXPECT_EQ(Lines(kwic.out)[1].substr(0, 7), "GE 1:2-");
    // The hit is the first verse of its text, so -B 1 finds no verse before it and one object is
    // printed.
    auto json = f.Find({"--json", "-B", "1", "created"});
    EXPECT_EQ(json.out,
              "{\"book\":1,\"abbreviation\":\"GE\",\"chapter\":1,\"verse\":1,\"text\":\"In the "
              "beginning God created the heaven and the earth.\"}\n");
    auto bad = f.Find({"-A", "x", "lamb"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("-A takes a number"), std::string::npos);
    EXPECT_EQ(f.Find({"-A", "1", "--count", "lamb"}).exit_code, 2);
}

// A book text whose verses stand out of order, one marker given twice: the context is the
// verses' neighbours in the text, and a verse is its first marker's text; the second is a
// verse of its own for the context only.
TEST(Reading, ContextFollowsTheTextsOrderAndAVerseGivenTwiceIsItsFirst) {
    Fixture f;
    ASSERT_TRUE(f.built);
    // Replaces the text after zdbuild has run, so the concordance is still that of the fixture's
    // text. The words searched below therefore keep their references in both: beginning in 1:1,
    // spirit in 1:2, light in 1:3 and 1:4.
    testkit::WriteFile(f.Data("GEN.TXT"), Verse("0101", "1:1", "In the beginning.") +
                                              Verse("0101", "1:3", "Let there be light.") +
                                              Verse("0101", "1:2", "The Spirit moved.") +
                                              Verse("0101", "1:2", "Spirit twice.") +
                                              Verse("0101", "1:4", "The light was good."));
    // GE 1:3 follows 1:1 in the text, so it is the context there. The second 1:2 holds "Spirit"
    // too, yet is printed with the "-" of a context verse.
    auto after = f.Find({"--any", "-A", "1", "spirit", "beginning"});
    EXPECT_EQ(after.out,
              "GE 1:1 In the beginning.\n"
              "GE 1:3- Let there be light.\n"
              "GE 1:2 The Spirit moved.\n"
              "GE 1:2- Spirit twice.\n");
    // The first 1:2 stands between the two groups and is not printed, hence the "--".
    auto before = f.Find({"-B", "1", "--in", "GEN", "light"});
    EXPECT_EQ(before.out,
              "GE 1:1- In the beginning.\n"
              "GE 1:3 Let there be light.\n"
              "--\n"
              "GE 1:2- Spirit twice.\n"
              "GE 1:4 The light was good.\n");
    auto text = f.Find({"--any", "--text", "spirit", "beginning"});
    EXPECT_EQ(text.out, "GE 1:1 In the beginning.\nGE 1:2 The Spirit moved.\n");
}

TEST(Reading, WordListsCountVersesAndListWhatAQueryTookIn) {
    Fixture f;
    ASSERT_TRUE(f.built);
    auto all = f.Find({"--words"});
    EXPECT_EQ(all.exit_code, 0);
    std::vector<std::string> lines = Lines(all.out);
    // Verses are counted, not occurrences: "a" stands five times in the texts, but in GE 22:7, GE
    // 22:8 and EX 12:3 alone.
    EXPECT_EQ(lines.front(), "a\t3");
    // The newline in front ties the match to a line's start, and the two lines in one string also
    // check that the words are neighbours in the list.
    EXPECT_NE(all.out.find("\nlamb\t5\nlambs\t1\n"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("\nthe\t"), std::string::npos);  // excluded: no entry
    auto dump = f.Find({"--dump"});
    EXPECT_EQ(lines.size(), Lines(dump.out).size());
    EXPECT_EQ(all.err, std::to_string(lines.size()) + " words\n");
    // --in narrows the counts too: lamb falls from 5 verses to the 2 in Genesis. light is twice in
    // GE 1:3 but counts once there.
    auto counted = f.Find({"--words", "--sort=count", "--in", "GEN", "l*"});
    EXPECT_EQ(counted.out, "lamb\t2\nlight\t2\nlet\t1\n");  // ties in word order
    auto json = f.Find({"--words", "--json", "lambs"});
    EXPECT_EQ(json.out, "{\"word\":\"lambs\",\"verses\":1}\n");
    auto forms = f.Find({"--list", "--forms", "lamb"});
    EXPECT_EQ(forms.out, "lamb\t5\nlambs\t1\n");
    auto phrase = f.Find({"--list", "burnt offering", "--regex", "^wo"});
    EXPECT_EQ(phrase.exit_code, 0);
    auto none = f.Find({"--words", "zz*"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.exit_code, 1);
    // --list needs a query whose words it can show, while --words alone lists them all.
    EXPECT_EQ(f.Find({"--list"}).exit_code, 2);
    EXPECT_EQ(f.Find({"--words", "--text"}).exit_code, 2);
}

TEST(Reading, TheBookHasEveryWordOnceAndEveryReference) {
    Fixture f;
    ASSERT_TRUE(f.built);
    // A range in word order, both ends included. Each word has one line for a verse, so EX 12:3
    // comes once in spite of its two lambs, and EX 12:5 comes under both words.
    auto book = f.Find({"--book", "lamb-lambs"});
    EXPECT_EQ(book.exit_code, 0) << book.err;
    EXPECT_EQ(book.out,
              "lamb (5 verses)\n"
              "  GE 22:7        but where is the lamb for a burnt offering?\n"
              "  GE 22:8       provide himself a lamb for a burnt offering.\n"
              "  EX 12:3     to them every man a lamb, according to the\n"
              "  EX 12:4   be too little for the lamb, let him.\n"
              "  EX 12:5                   Your (lamb) shall be without\n"
              "\n"
              "lambs (1 verse)\n"
              "  EX 12:5         blemish, as the lambs are.\n"
              "\n"
              "Not indexed (3 words)\n"
              "  These words are on the exclusion list: the concordance has\n"
              "  no entry for them, so their verses are not listed here\n"
              "  (zdfind WORD still finds them in the book texts).\n"
              "  the and of\n");
    // The whole book: one heading a word of --dump, one line a reference.
    auto whole = f.Find({"--book", "--width", "100"});
    auto dump = f.Find({"--dump"});
    std::size_t headings = 0, references = 0, dumped = 0;
    for (const std::string& line : Lines(whole.out)) {
        // Counts lines indented by exactly two blanks. These are the references, but also the
        // lines of the note on excluded words, which stay as the remainder below.
        if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') ++references;
        if (!line.empty() && line[0] != ' ' && line.ends_with(")")) ++headings;
    }
    for (const std::string& line : Lines(dump.out)) {
        ++dumped;
        // A dump line parts its references with commas, so it has one more reference than commas.
        // Taking them off the book's count leaves the note's lines; one reference too many in the
        // dump would show as a smaller or, wrapped round, a huge number.
        references -= static_cast<std::size_t>(std::count(line.begin(), line.end(), ',') + 1);
    }
    EXPECT_EQ(headings, dumped + 1);  // and the "Not indexed" heading
    // Depends on the width of 100 given above: at 60 columns the same note takes four lines.
    EXPECT_EQ(references, 3u);        // the exclusion list's lines
    auto html = f.Find({"--book", "--format=html", "light"});
    EXPECT_EQ(html.exit_code, 0);
    EXPECT_NE(html.out.find("<section class=\"w\" id=\"w-light\">"), std::string::npos);
    EXPECT_NE(html.out.find("<mark>light</mark>"), std::string::npos);
    EXPECT_EQ(f.Find({"--format=html", "lamb"}).exit_code, 2);
    EXPECT_EQ(f.Find({"--book", "zz*"}).exit_code, 1);
}

// A Bible with accents: zdimport folds it into the book texts and keeps the verses in
// ORIGINAL.TXT; zdfind shows those and marks the words that fold to what it matched.
TEST(Reading, HitsAreMarkedInTheOriginalText) {
    testkit::TempDir dir;
    testkit::MakeDir(dir / "out");
    // The hex escapes are the UTF-8 bytes of accented letters, two bytes each.
    testkit::WriteFile(dir / "rv.vpl",
                       "John 3:16 Porque de tal manera am\xc3\xb3 Dios al mundo, que en \xc3\xa9l "
                       "cree.\nJohn 3:17 Porque no envi\xc3\xb3 Dios \xc3\xa1 su Hijo al mundo.\n");
    auto import = testkit::Run(testkit::ProgramPath("zdimport"), {"rv.vpl", "out"}, dir.path());
    ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
    auto build = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "1"}, dir / "out");
    ASSERT_EQ(build.exit_code, 0) << build.out;
    auto amo = testkit::Run(testkit::ProgramPath("zdfind"), {"--text", "--color=always", "amo"},
                            dir / "out");
    // The query has no accent, yet the mark must close after both bytes of the accented letter,
    // not in the middle of it.
    EXPECT_NE(amo.out.find(kOn + "am\xc3\xb3" + kOff + " Dios"), std::string::npos) << amo.out;
    // Run without the fixture's Find, so no COLUMNS is set here and the width is given in the
    // option.
    auto el = testkit::Run(testkit::ProgramPath("zdfind"),
                           {"--kwic=60", "--color=always", "--any", "el", "envio"}, dir / "out");
    std::vector<std::string> lines = Lines(el.out);
    ASSERT_EQ(lines.size(), 2u) << el.out;
    // The whole list is compared, so a mark on a further word of the line would fail too.
    EXPECT_EQ(Unpaint(lines[0]).marks, (std::vector<std::string>{"\xc3\xa9l"}));
    EXPECT_EQ(Unpaint(lines[1]).marks, (std::vector<std::string>{"envi\xc3\xb3"}));
}

}  // namespace
}  // namespace zd::finder
