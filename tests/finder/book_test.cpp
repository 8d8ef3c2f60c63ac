// The concordance as a book: the verse store it reads the texts from, and its two writers.
#include "finder/print/book.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/search/verse_store.h"

namespace zd::finder {
namespace {

TEST(VerseStore, FindsVersesInAnyOrderAndTheWordsInThem) {
    VerseStore store;
    store.Reserve(1000);
    // Book 2 goes in before book 1, and chapter 22 before chapter 1, so the lookups cannot rely on
    // the order of adding.
    store.Add(2, 12, 3, "a lamb, according to the house of their fathers, a lamb for an house");
    store.Add(1, 22, 7, "where is the LAMB'S place? (lambs) lamb");
    // The same reference a second time is dropped: the first text stays, and the count below is 3
    // after four calls.
    store.Add(1, 22, 7, "a repeat is not kept");
    store.Add(1, 1, 1, "In the beginning");
    // Sealing comes after the last Add and before the first lookup.
    store.Seal();
    EXPECT_EQ(store.verse_count(), 3u);
    std::string_view text;
    ASSERT_TRUE(store.Find(1, 22, 7, text));
    EXPECT_EQ(text, "where is the LAMB'S place? (lambs) lamb");
    EXPECT_FALSE(store.Find(1, 22, 8, text));
    EXPECT_FALSE(store.Find(3, 1, 1, text));
    std::vector<Span> places;
    // Places are byte offsets, the end not included. "lamb" takes in the possessive LAMB'S at 13
    // to 19, with its ending, but not the plural "lambs" at 28.
    store.Places(1, 22, 7, "lamb", places);
    EXPECT_EQ(places, (std::vector<Span>{{13, 19}, {35, 39}}));
    // The vector is refilled, not added to: one place is left where there were two.
    store.Places(1, 22, 7, "lambs", places);
    EXPECT_EQ(places, (std::vector<Span>{{28, 33}}));
    store.Places(2, 12, 3, "lamb", places);
    EXPECT_EQ(places.size(), 2u);
    store.Places(1, 1, 1, "lamb", places);
    EXPECT_TRUE(places.empty());
    // A verse that is not in the store gives no places, just as a verse without the word does.
    store.Places(9, 1, 1, "lamb", places);
    EXPECT_TRUE(places.empty());
}

// Runs a writer over a small plan: two words with their verses.
std::string Write(BookWriter& writer, const BookPlan& plan) {
    std::string out;
    // The calls a writer gets, in order: Begin once, then StartWord, its lines and EndWord for
    // each word, and End last. All of them append to the same string.
    writer.Begin(plan, out);
    struct Line {
        std::string label, text;
        std::vector<Span> places;
    };
    // The outer index is that of the plan's words, so a plan may have at most two. The spans are
    // byte offsets into the text: "lamb" at 13 to 17, "Lamb" at 8 to 12. The last line has no
    // span, and its text carries markup characters, a UTF-8 letter and a byte that is not UTF-8.
    const std::vector<std::vector<Line>> lines = {
        {{"GE 22:7", "where is the lamb for a burnt offering?", {{13, 17}}},
         {"REV 5:6", "stood a Lamb as it had been slain", {{8, 12}}}},
        {{"EX 12:3", "a <b> & \"c\" Mos\xc3\xa9s \xff", {}}},
    };
    for (std::size_t w = 0; w < plan.words.size(); ++w) {
        // Indexed by book number like the labels, so slot 0 stays unused. The first word has a
        // verse in books 1 and 3, the second in book 2, matching the labels of the lines above.
        std::vector<std::uint32_t> per_book(plan.book_labels.size(), 0);
        per_book[1] = w == 0 ? 1 : 0;
        per_book[2] = w == 0 ? 0 : 1;
        if (w == 0) per_book[3] = 1;
        writer.StartWord(plan.words[w], per_book, out);
        for (const Line& l : lines[w]) writer.Line(l.label, l.text, l.places, out);
        writer.EndWord(out);
    }
    writer.End(out);
    return out;
}

BookPlan SmallPlan() {
    BookPlan plan;
    // The verse counts must agree with the number of lines that Write sends for each word. The
    // apostrophe is there for the anchor, where it cannot stand as it is.
    plan.words = {{"lamb", 2}, {"o'law", 1}};
    plan.book_labels = {"", "GE", "EX", "REV"};
    plan.excluded = {"the", "and", "of"};
    // Seven is the length of each label that Write uses, such as "GE 22:7".
    plan.label_width = 7;
    plan.width = 50;
    plan.title = "Concordance of <kjv>";
    return plan;
}

TEST(Book, TextHasHeadingsLinesAndTheWordsLeftOut) {
    auto writer = MakeTextBook();
    std::string out = Write(*writer, SmallPlan());
    // The found words stand in one column, after 28 characters: 9 for indent and label, then 6
    // blanks and 13 of text, or 11 and 8. A text without a span starts in that column. Words that
    // would pass the width of 50 are left out whole: " offering?" would take the first line from
    // 44 to 54.
    EXPECT_EQ(out,
              "lamb (2 verses)\n"
              "  GE 22:7      where is the lamb for a burnt\n"
              "  REV 5:6           stood a Lamb as it had been\n"
              "\n"
              "o'law (1 verse)\n"
              "  EX 12:3                   a <b> & \"c\" Mos\xc3\xa9s \xff\n"
              "\n"
              "Not indexed (3 words)\n"
              "  These words are on the exclusion list: the\n"
              "  concordance has no entry for them, so their\n"
              "  verses are not listed here (zdfind WORD still\n"
              "  finds them in the book texts).\n"
              "  the and of\n");
}

// Well-formed as XML, so that a browser builds the tree the writer meant; the elements' names
// and the ids in document order.
struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<std::string> ids, marks;
    int svgs = 0, sections = 0;
    // Points at the last entry of `marks` while the parser is inside a mark element, and is null
    // elsewhere, so that other text is not collected.
    std::string* into = nullptr;
};

Parsed Parse(const std::string& html) {
    Parsed parsed;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The handlers are plain C callbacks and cannot capture, so they reach `parsed` through this
    // pointer.
    XML_SetUserData(parser, &parsed);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& p = *static_cast<Parsed*>(data);
            // Expat passes names and values in turn, ended by a null, hence the step of two.
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                if (std::string(attributes[i]) == "id") p.ids.emplace_back(attributes[i + 1]);
            }
            std::string n = name;
            if (n == "svg") ++p.svgs;
            if (n == "section") ++p.sections;
            if (n == "mark") {
                // The entry is added first and its address taken afterwards, because growing the
                // vector can move the strings.
                p.marks.emplace_back();
                p.into = &p.marks.back();
            }
        },
        [](void* data, const XML_Char* name) {
            if (std::string(name) == "mark") static_cast<Parsed*>(data)->into = nullptr;
        });
    // Expat may hand over one text in several pieces, none ended by a null, so each is appended by
    // its length.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
        auto& p = *static_cast<Parsed*>(data);
        if (p.into != nullptr) p.into->append(s, static_cast<std::size_t>(len));
    });
    // The doctype is HTML's; expat reads it as a doctype without a DTD.
    parsed.ok = XML_Parse(parser, html.data(), static_cast<int>(html.size()), 1) == XML_STATUS_OK;
    // The error and its line are read from the parser, so this has to come before it is freed.
    if (!parsed.ok)
        parsed.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return parsed;
}

TEST(Book, HtmlIsOneWellFormedPageWithAnchorsMarksAndCharts) {
    auto writer = MakeHtmlBook();
    std::string out = Write(*writer, SmallPlan());
    Parsed parsed = Parse(out);
    // A page that fails to parse leaves the lists half filled, so the checks below would say
    // nothing.
    ASSERT_TRUE(parsed.ok) << parsed.error << "\n" << out;
    // Each initial letter has an anchor ahead of its words. The apostrophe of "o'law" becomes an
    // underscore and its hex code, 27.
    EXPECT_EQ(parsed.ids,
              (std::vector<std::string>{"L-l", "w-lamb", "L-o", "w-o_27law", "excluded"}));
    // The marks keep the spelling of the verse, and the line without a span adds none.
    EXPECT_EQ(parsed.marks, (std::vector<std::string>{"lamb", "Lamb"}));
    EXPECT_EQ(parsed.sections, 3);  // two words and the excluded ones
    // One chart for each word; the section of excluded words has none.
    EXPECT_EQ(parsed.svgs, 2);
    // Nothing to fetch: no script, no link, no source but the page's own anchors.
    for (const char* outside : {"<script", "<link", "src=", "url(", "@import", "http"})
        EXPECT_EQ(out.find(outside), std::string::npos) << outside;
    EXPECT_NE(out.find("@media print"), std::string::npos);
    EXPECT_NE(out.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(out.find("<title>Concordance of &lt;kjv&gt;</title>"), std::string::npos);
    // Texts escaped, UTF-8 kept, a stray byte as its Latin-1 character.
    EXPECT_NE(out.find("a &lt;b&gt; &amp; &quot;c&quot; Mos\xc3\xa9s &#xFF;"), std::string::npos);
    // The index links every word; the chart has a bar for each book with verses.
    EXPECT_NE(out.find("<a href=\"#w-lamb\">lamb</a>"), std::string::npos);
    // EX has no verse with "lamb", so the chart's title leaves it out.
    EXPECT_NE(out.find("<title>GE 1, REV 1</title>"), std::string::npos);
    // The bars of books 1 and 3 stand at 1 and 5, with the place between them empty for book 2.
    // Both rise 19 units, as each book has one verse.
    EXPECT_NE(out.find("d=\"M1 20v-19M5 20v-19\""), std::string::npos);
    EXPECT_NE(out.find("lamb <small>2 verses</small>"), std::string::npos);
    EXPECT_NE(out.find("<p class=\"x\">the and of</p>"), std::string::npos);
}

}  // namespace
}  // namespace zd::finder
