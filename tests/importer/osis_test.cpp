// The OSIS reader on small files that show each rule: milestone and container verses, notes
// and titles dropped, the words of <w>, <transChange> and <divineName> kept, a psalm title
// handed on as the chapter's verse 0, a range under its first verse, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/osis_text.h"
#include "testkit.h"

namespace zd::importer {
namespace {

struct Got {
    int line, book, chapter, verse, last;
    bool title;
    std::string text;
    bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Got& g) {
    os << "{line " << g.line << ", " << g.book << " " << g.chapter << ":" << g.verse;
    if (g.last) os << "-" << g.last;
    return os << (g.title ? " title" : "") << " \"" << g.text << "\"}";
}

class Recorder : public VerseSink {
  public:
    void Verse(const SourceVerse& v) override {
        got.push_back(
            {v.line, v.book, v.chapter, v.verse, v.last_verse, v.title, std::string(v.text)});
    }
    std::vector<Got> got;
};

std::vector<Got> ReadOsis(const std::string& xml) {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "in.xml", xml);
    Recorder r;
    ReadOsisFile(dir / "in.xml", r);
    return r.got;
}

std::string ErrorOf(const std::string& xml) {
    try {
        ReadOsis(xml);
    } catch (const ImportError& e) {
        std::string m = e.what();
        return m.substr(m.find("in.xml"));
    }
    return "";
}

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<osis xmlns=\"http://www.bibletechnologies.net/2003/OSIS/namespace\"><osisText>\n"
    "<header><work><title>King James Version</title></work></header>\n";

TEST(OsisFormat, VersesNotesTitlesAndWords) {
    auto got = ReadOsis(
        kHead +
        "<div type=\"book\" osisID=\"Gen\"><title type=\"main\">GENESIS</title>\n"
        "<chapter osisID=\"Gen.1\"><title type=\"chapter\">CHAPTER 1.</title>\n"
        "<verse osisID=\"Gen.1.1\" sID=\"Gen.1.1\"/><w lemma=\"strong:H07225\">In the "
        "beginning</w> <w lemma=\"strong:H0430\">God</w><note type=\"study\">Or, <w>gods</w>"
        "</note><w lemma=\"strong:H01254\">created</w>.<verse eID=\"Gen.1.1\"/>\n"
        "<verse osisID=\"Gen.1.2\" sID=\"Gen.1.2\"/>and <transChange type=\"added\">it "
        "was</transChange> so; the <divineName>Lord</divineName>&apos;s\n<lb/>word."
        "<verse eID=\"Gen.1.2\"/>\n"
        "</chapter><div type=\"colophon\">Written from Corinth.</div></div>\n"
        "<div type=\"book\" osisID=\"Ps\"><chapter osisID=\"Ps.3\">\n"
        "<title type=\"psalm\" canonical=\"true\"><w>A Psalm</w> of David.</title>"
        "<verse osisID=\"Ps.3.1\">LORD, how</verse>\n"
        "<verse osisID=\"Ps.3.2 Ps.3.3\"><l>Many</l><l>there be</l></verse>\n"
        "<verse osisID=\"Ps.3.4\" sID=\"x\"/><title type=\"acrostic\">ALEPH.</title>I cried"
        "<verse eID=\"x\"/></chapter></div>\n"
        "<div type=\"book\" osisID=\"Tob\"><verse osisID=\"Tob.1.1\">The book</verse></div>\n"
        "</osisText></osis>\n");
    std::vector<Got> want = {
        {6, 1, 1, 1, 0, false, "In the beginning God created."},
        {7, 1, 1, 2, 0, false, "and it was so; the Lord's word."},
        {11, 19, 3, 0, 0, true, "A Psalm of David."},
        {11, 19, 3, 1, 0, false, "LORD, how"},
        {12, 19, 3, 2, 3, false, "Many there be"},
        {13, 19, 3, 4, 0, false, "I cried"},
        {14, 67, 1, 1, 0, false, "The book"},
    };
    EXPECT_EQ(got, want);
}

TEST(OsisFormat, Refusals) {
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Xyz.1.1\">a</verse></osisText></osis>"),
              "in.xml line 4: unknown book \"Xyz\"");
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.254.1\">a</verse></osisText></osis>"),
              "in.xml line 4: Gen 254:1: above 253, the highest chapter or verse a reference "
              "can hold");
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.1.1-Gen.1.300\">a</verse></osisText></osis>"),
              "in.xml line 4: Gen 1:1-300: above 253, the highest chapter or verse a reference "
              "can hold");
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.1\">a</verse></osisText></osis>"),
              "in.xml line 4: \"Gen.1\" is not a verse reference (Gen.1.1)");
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.1.1\">a</w></verse>\n</osisText></osis>"),
              "in.xml line 4: not well-formed XML (mismatched tag)");
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.1.1\">" + std::string(1100000, 'a') +
                      "</verse></osisText></osis>"),
              "in.xml line 4: a verse longer than 1 MB: is this a Bible text?");
}

// A verse the sink refuses (in zdimport: one given twice, one no folding can spell) ends the
// reading with the sink's own error, whether expat is in the middle of the file or has ended
// it (a milestone verse left open), and no verse reaches the sink after it. (Under the address
// sanitizer this also shows that expat's memory is freed: the refusal never crosses its frames.)
TEST(OsisFormat, TheSinksRefusalEndsTheReading) {
    class Refuser : public VerseSink {
      public:
        void Verse(const SourceVerse& v) override {
            ++seen;
            if (v.verse == 2) throw ImportError("refused " + std::to_string(v.verse));
        }
        int seen = 0;
    };
    for (const std::string tail :
         {"<verse osisID=\"Gen.1.2\">b</verse><verse osisID=\"Gen.1.3\">c</verse></osisText>"
          "</osis>",
          "<verse osisID=\"Gen.1.2\" sID=\"x\"/>b</osisText></osis>"}) {
        SCOPED_TRACE(tail);
        testkit::TempDir dir;
        testkit::WriteFile(dir / "in.xml", kHead + "<verse osisID=\"Gen.1.1\">a</verse>" + tail);
        Refuser sink;
        try {
            ReadOsisFile(dir / "in.xml", sink);
            ADD_FAILURE() << "the refusal was lost";
        } catch (const ImportError& e) {
            EXPECT_STREQ(e.what(), "refused 2");
        }
        EXPECT_EQ(sink.seen, 2);
    }
}

// Whatever the XML, the reader's memory stays bounded: nesting (expat keeps every open
// element) and one token (expat holds it whole, and reads it again with every block) are capped.
TEST(OsisFormat, NestingAndTokensPastTheirBoundsAreRefused) {
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<q>";
    EXPECT_EQ(ErrorOf(kHead + "<verse osisID=\"Gen.1.1\">a<note>" + deep + "b"),
              "in.xml line 4: elements nested more than 1000 deep: is this a Bible text?");
    // 1,000 deep is an OSIS text still.
    std::string nested = "<verse osisID=\"Gen.1.1\">";
    for (int i = 0; i < 990; ++i) nested += "<q>";
    nested += "deep";
    for (int i = 0; i < 990; ++i) nested += "</q>";
    EXPECT_EQ(ReadOsis(kHead + nested + "</verse></osisText></osis>"),
              (std::vector<Got>{{4, 1, 1, 1, 0, false, "deep"}}));

    const std::string head = kHead + "<verse osisID=\"Gen.1.1\">a";
    // Named behind the last thing read whole, the verse's "a".
    const std::string where = "in.xml behind byte " + std::to_string(head.size() - 1);
    const std::string refused =
        ": one XML token (a tag with its attributes, a comment) longer than 1 MB: is this a "
        "Bible text?";
    EXPECT_EQ(ErrorOf(head + "<w lemma=\"" + std::string(3000000, 'x') + "\">b</w></verse>"),
              where + refused);
    EXPECT_EQ(ErrorOf(head + "<!--" + std::string(3000000, 'x') + "--></verse>"), where + refused);
    // Just under the bound, the tag is read.
    EXPECT_EQ(ReadOsis(head + "<w lemma=\"" + std::string(900000, 'x') + "\">b</w></verse>" +
                       "</osisText></osis>"),
              (std::vector<Got>{{4, 1, 1, 1, 0, false, "ab"}}));
}

// A SWORD module's entries are fragments: each read alone, a broken one refused without
// harming the next.
TEST(OsisFormat, FragmentsOfAModule) {
    OsisFragment f;
    std::string text, title;
    ASSERT_TRUE(
        f.Read("<title type=\"psalm\">A Psalm.</title> <w lemma=\"x\">LORD</w>, "
               "how<note placement=\"foot\">Or</note>",
               text, title));
    EXPECT_EQ(text, "LORD, how");
    EXPECT_EQ(title, "A Psalm.");
    EXPECT_FALSE(f.Read("<q>unclosed", text, title));
    EXPECT_FALSE(f.Read("closed</q> twice", text, title));
    ASSERT_TRUE(f.Read("God<note>x</note><w>created</w> &amp; <div sID=\"a\"/>made", text, title));
    EXPECT_EQ(text, "God created & made");
    EXPECT_EQ(title, "");
    EXPECT_TRUE(LooksLikeXml("\xEF\xBB\xBF  <?xml version=\"1.0\"?>"));
    EXPECT_TRUE(LooksLikeXml("<osis>"));
    EXPECT_FALSE(LooksLikeXml("Ge1:1 In the beginning"));
}

// Plain entries are read without the XML parser; anything the plain reading does not take
// (references, CR, comments, control bytes, bad UTF-8, broken tags) goes to the parser as a
// whole, even when words were already read. Each case is read after a declined entry that stood
// inside a note, so a reading that left state behind would drop or change the next one.
TEST(OsisFormat, FragmentsReadTheSameWhicheverReaderTakesThem) {
    struct Case {
        std::string markup;
        bool ok;
        std::string text, title;
    };
    const std::vector<Case> cases = {
        {"<w lemma='a\"b' morph=\"x\">In</w> the <transChange "
         "type=\"added\">beginning</transChange>",
         true, "In the beginning", ""},
        {"<w\n lemma = \"x\" >God</w ><milestone type=\"x\"/>said", true, "God said", ""},
        {"God<note>x</note>said", true, "God said", ""},
        {"Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80 a > b", true,
         "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80 a > b", ""},
        {"<title type=\"psalm\">A <w>Psalm</w>.</title>\tThe LORD", true, "The LORD", "A Psalm."},
        // Declined after words were read: the parser gives the whole entry.
        {"<w>said</w> &amp; <w>did</w>", true, "said & did", ""},
        {"<w>said</w> &#65;nd", true, "said And", ""},
        {"one\r\ntwo", true, "one two", ""},
        {"<w lemma=\"a\tb\">tab</w>", true, "tab", ""},
        {"a<!-- c -->b", true, "ab", ""},
        {"a<![CDATA[<b>]]>c", true, "a<b>c", ""},
        {"<v>x</v>", true, "x", ""},
        // Not well formed: refused by the parser too.
        {"a ]]> b", false, "", ""},
        {"bad \xC3( byte", false, "", ""},
        {"bad \xED\xA0\x80 surrogate", false, "", ""},
        {"ctl \x01 byte", false, "", ""},
        {"<w a=\"1\" a=\"2\">twice</w>", false, "", ""},
        {"<w a=\"<\">lt</w>", false, "", ""},
        {"<w>crossed<q></w></q>", false, "", ""},
        {"<1w>digit</1w>", false, "", ""},
        {"<w a=\"1\"b=\"2\">glued</w>", false, "", ""},
    };
    OsisFragment f;
    for (const Case& c : cases) {
        std::string text = "stale", title = "stale";
        ASSERT_TRUE(f.Read("<note>n &amp; n</note>kept", text, title)) << c.markup;
        EXPECT_EQ(text, "kept") << c.markup;
        text = "stale";
        title = "stale";
        EXPECT_EQ(f.Read(c.markup, text, title), c.ok) << c.markup;
        if (!c.ok) continue;
        EXPECT_EQ(text, c.text) << c.markup;
        EXPECT_EQ(title, c.title) << c.markup;
    }
}

}  // namespace
}  // namespace zd::importer
