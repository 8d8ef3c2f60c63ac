// zdfind's search parts on their own: patterns, forms, phrases, book names, references, JSON.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "finder/folder.h"
#include "finder/match/forms.h"
#include "finder/match/pattern.h"
#include "finder/print/json.h"
#include "finder/query/books.h"
#include "finder/search/nearest.h"
#include "finder/search/phrase.h"
#include "finder/search/verse_walk.h"
#include "platform/block_reader.h"
#include "settings/settings.h"

namespace zd::finder {

using platform::MemoryReader;

namespace {

// A pattern has to cover the whole word, which is why "*ness" refuses "nesse". A star may stand
// for nothing, as in "la*b" for "lab", while a question mark takes exactly one character.
TEST(FinderPatternTest, WildcardsMatchWholeWords) {
    struct Case {
        const char* pattern;
        const char* word;
        bool match;
    } cases[] = {
        {"*ness", "goodness", true},
        {"*ness", "ness", true},
        {"*ness", "nesse", false},
        {"la*b", "lamb", true},
        {"la*b", "lab", true},
        {"la*b", "lambs", false},
        {"la?b", "lamb", true},
        {"la?b", "lab", false},
        {"?", "o", true},
        {"*a*a*", "abcb", false},
        {"*a*a*", "banana", true},
        {"g*d*", "goodness", true},
        {"*", "", true},
        {"j??n", "john", true},
        {"j??n", "joan's", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.word), c.match) << c.pattern << " " << c.word;
    EXPECT_TRUE(IsWildcardPattern("*ness"));
    EXPECT_TRUE(IsWildcardPattern("la?b"));
    // A star before the end makes a wildcard pattern even when another star closes it; a single
    // star at the end does not.
    EXPECT_TRUE(IsWildcardPattern("l*m*"));
    EXPECT_FALSE(IsWildcardPattern("lamb*"));  // a plain prefix keeps its early stop
    EXPECT_FALSE(IsWildcardPattern("lamb"));
}

TEST(FinderPatternTest, RegularExpressionsSearchWordsWithoutCase) {
    WordRegex regex;
    std::string problem;
    // The pattern is in capitals and the words in lower case, so a match shows that case is
    // ignored.
    ASSERT_TRUE(regex.Compile("^LO.E$", problem)) << problem;
    EXPECT_TRUE(regex.Matches("love"));
    EXPECT_TRUE(regex.Matches("lose"));
    EXPECT_FALSE(regex.Matches("loved"));
    // Compiling again replaces the earlier pattern in the same object. This one has no anchors and
    // still matches inside "lamb", while "amber" fails because no l stands before its amb.
    ASSERT_TRUE(regex.Compile("(?<=l)amb", problem)) << problem;  // std::regex has no lookbehind
    EXPECT_TRUE(regex.Matches("lamb"));
    EXPECT_FALSE(regex.Matches("amber"));
    EXPECT_FALSE(regex.Compile("[a-", problem));
    // The pattern "[a-" is three characters long, so offset 3 is its end, where the open class
    // still lacks its bracket.
    EXPECT_NE(problem.find("at offset 3"), std::string::npos) << problem;
}

// A pattern that backtracks without end is an error, never "no match": each word's match is
// bounded, and so is the time of one pattern over the whole word list.
TEST(FinderPatternTest, APatternPastItsBoundsThrowsInsteadOfNotMatching) {
    WordRegex regex;
    std::string problem;
    // (a|aa)*\d over a run of a's: the steps grow by about 1.6 with every letter.
    ASSERT_TRUE(regex.Compile("^(a|aa)*\\d$", problem)) << problem;
    std::string word = "a";
    try {
        while (word.size() < 200) {
            EXPECT_FALSE(regex.Matches(word));
            word += 'a';
        }
        FAIL() << "no word of up to 200 letters met the match limit";
    } catch (const PatternTooCostly& e) {
        EXPECT_NE(std::string(e.what()).find("match limit exceeded"), std::string::npos)
            << e.what();
    }
    // Some 7 letters shorter, one word stays under the limit (by about 25 times) but a word list
    // of it does not stay under the time.
    word.resize(word.size() - 7);
    ASSERT_TRUE(regex.Compile("^(a|aa)*\\d$", problem)) << problem;
    try {
        for (int i = 0; i < 1'000'000; ++i) EXPECT_FALSE(regex.Matches(word));
        FAIL() << "a million words of " << word.size() << " letters took no time";
    } catch (const PatternTooCostly& e) {
        EXPECT_NE(std::string(e.what()).find("the word list took more than 0.5 s"),
                  std::string::npos)
            << e.what();
    }
}

TEST(FinderFormsTest, WordsOfOneStemIncludingTheKingJamesEndings) {
    Stemmer english;
    std::string problem;
    ASSERT_TRUE(english.Open("", problem));
    // IsForm takes a word and a finished stem, so the stem of the searched word is computed once
    // and then held against many words.
    std::string love = english.Stem("love");
    for (const char* form :
         {"love", "loved", "loves", "loving", "lovely", "loveth", "lovest", "lovedst"}) {
        EXPECT_TRUE(english.IsForm(form, love)) << form;
    }
    // These words look like "love" or contain it, but sharing letters is not enough to be a form
    // of it.
    for (const char* other : {"lover", "glove", "beloved", "lo", "live"})
        EXPECT_FALSE(english.IsForm(other, love)) << other;
    EXPECT_TRUE(english.IsForm("goeth", english.Stem("go")));
    EXPECT_TRUE(english.IsForm("knowest", english.Stem("know")));

    Stemmer spanish;
    ASSERT_TRUE(spanish.Open("es", problem));
    // The stem is taken from an inflected form, not from the dictionary word: any form can start
    // the search.
    std::string amar = spanish.Stem("amado");
    EXPECT_TRUE(spanish.IsForm("amados", amar));
    EXPECT_FALSE(spanish.IsForm("amadeth", amar));  // the English endings are English only
    Stemmer none;
    EXPECT_FALSE(none.Open("klingon", problem));
}

TEST(FinderPhraseTest, WordsStandNextToEachOtherUnderTheScannerRules) {
    // The phrase words are given in lower case and without apostrophes, while the text keeps its
    // capitals and punctuation, so the function has to reduce the text itself.
    struct Case {
        const char* text;
        std::vector<std::string> phrase;
        bool holds;
    } cases[] = {
        {"In the beginning God created", {"in", "the", "beginning"}, true},
        {"in the beginnings of your months", {"in", "the", "beginning"}, false},
        {"the beginning in", {"in", "the", "beginning"}, false},
        {"And God's Spirit moved.", {"god", "spirit"}, true},
        {"The LORD called, God said.", {"called", "god"}, true},  // a comma ends a word only
        {"God-fearing men", {"god", "fearing"}, true},
        {"in 12 the beginning", {"in", "the", "beginning"}, true},  // no letters: no word
        {"in\r\nthe\tbeginning", {"in", "the", "beginning"}, true},
        {"lamb", {"lamb"}, true},
        {"lambs", {"lamb"}, false},
        {"", {"lamb"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TextHoldsPhrase(c.text, c.phrase), c.holds) << c.text;
}

// Plain markers are read from the block, others byte by byte: both must give the numbers the
// scanner gives (low 8 bits of the whole number, 0 for what is no number).
TEST(FinderVerseWalkTest, EveryMarkerFormGivesTheScannersNumbers) {
    // What stands before the first marker belongs to no verse. The four bytes after each marker
    // byte are skipped, so in the third marker the chapter is " 2" with a blank in front. The last
    // marker ends with the file, without a blank or any text.
    const std::string text =
        "front matter\x1f"
        "GE  1:1 one\x1f"
        "PS  119:176 two\x1f"
        "XX   2:3 three\x1f"
        "XX  1234:5 four\x1f"
        "XX  300:2 five\x1f"
        "XX  7:8";
    std::vector<std::vector<int>> got;
    MemoryReader source(text);
    ForEachVerse(
        source, [](std::uint8_t, std::uint8_t) { return true; },
        [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
            // The length stands in for the verse text: it shows that the text starts after the
            // blank and stops before the next marker byte.
            got.push_back({chapter, verse, static_cast<int>(raw.size())});
            return true;
        });
    // Chapter 1234 less 4 times 256 is 210, and 300 less 256 is 44. The final marker still counts
    // as a verse, with a text of length 0.
    std::vector<std::vector<int>> want = {{1, 1, 3},   {119, 176, 3}, {2, 3, 5},
                                          {210, 0, 4}, {44, 2, 4},    {7, 8, 0}};
    EXPECT_EQ(got, want);
}

// A verse's text on one line, read 16 bytes at a time, against the rule read byte by byte.
TEST(FinderVerseWalkTest, OneLineMakesControlBytesBlanksAndRunsOfBlanksOne) {
    auto plain = [](std::string_view raw) {
        std::string text;
        bool blank = false;
        for (char ch : raw) {
            auto b = static_cast<unsigned char>(ch);
            if (b <= ' ' || b == 127) {
                blank = !text.empty();
                continue;
            }
            if (blank) text.push_back(' ');
            blank = false;
            text.push_back(ch);
        }
        return text;
    };
    EXPECT_EQ(OneLine("  In the\r\n beginning\x7f\x01God.\r\n"), "In the beginning God.");
    const std::string bytes = "ab ab ab ab \r\n\t\x7f\x1a\x80\xff!";
    std::mt19937 random(22);
    for (int round = 0; round < 20000; ++round) {
        std::string raw(std::uniform_int_distribution<std::size_t>(0, 70)(random), 'x');
        // Mostly words and single blanks, as verses are; now and then any of the bytes.
        for (char& c : raw) c = bytes[random() % (round % 2 ? bytes.size() : 6)];
        EXPECT_EQ(OneLine(raw), plain(raw)) << raw;
    }
}

TEST(FinderNearTest, EditDistanceCountsOneStepForASwap) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"lamb", "lamb", 0},  {"lamm", "lamb", 1},   {"lmab", "lamb", 1},  {"lam", "lamb", 1},
        {"lambs", "lamb", 1}, {"moses", "moved", 2}, {"xyzzy", "lamb", 3}, {"", "ab", 2},
    };
    // The limit is 2, and a pair further apart gives 3, one more than the limit, whatever the true
    // distance: "xyzzy" and "lamb" need five steps. "lmab" is one swap from "lamb", where two
    // replacements would count 2.
    for (const Case& c : cases) EXPECT_EQ(EditDistance(c.a, c.b, 2), c.distance) << c.a << c.b;
}

// The built-in 66 books, as ReadBookList gives them without a ConBooks.txt.
void DefaultBooks() {
    BookList.BookCount = settings::kDefaultBookCount;
    for (int k = 1; k <= settings::kDefaultBookCount; ++k) {
        BookList.BookFile[k] = std::string(books::DefaultBookFile(k));
        BookList.BookAbbrev[k] = std::string(books::DefaultBookAbbrev(k));
    }
}

TEST(FinderBooksTest, RangesTakeTheListsAbbreviationsAndZdimportsNames) {
    DefaultBooks();
    BookNames names;
    struct Case {
        std::vector<std::string> ranges;
        // The count tells separate books from a span: "Rev" and "GEN" give first 1 and last 66,
        // but only 2 books. "1 Sam-2 Kings" covers 9, 10, 11 and 12.
        int first, last, count;
    } cases[] = {
        {{"GE-DE"}, 1, 5, 5},          {{"gen-deu"}, 1, 5, 5},
        {{"Matthew-John"}, 40, 43, 4}, {{"NT"}, 40, 66, 27},
        {{"ot"}, 1, 39, 39},           {{"MAT"}, 40, 40, 1},
        {{"1 Sam-2 Kings"}, 9, 12, 4}, {{"Ps,Pr"}, 19, 20, 2},
        {{"Rev", "GEN"}, 1, 66, 2},    {{"Song of Solomon"}, 22, 22, 1},
    };
    for (const Case& c : cases) {
        // Each case gets a new set, so books from an earlier range cannot add to its count.
        BookSet set;
        std::string problem;
        ASSERT_TRUE(ParseRanges(c.ranges, names, set, problem)) << c.ranges[0] << ": " << problem;
        int count = 0, first = 0, last = 0;
        for (int k = 0; k < 256; ++k) {
            if (!set.Contains(k)) continue;
            ++count;
            // Zero can mean "none yet" because book numbers start at 1.
            if (first == 0) first = k;
            last = k;
        }
        EXPECT_EQ(first, c.first) << c.ranges[0];
        EXPECT_EQ(last, c.last) << c.ranges[0];
        EXPECT_EQ(count, c.count) << c.ranges[0];
    }
    // In turn: an unknown name, a range that runs backwards, an empty item after the comma, and a
    // range without its first book.
    for (const char* bad : {"XYZ", "DE-GE", "GEN,", "-GEN"}) {
        BookSet set;
        std::string problem;
        EXPECT_FALSE(ParseRanges({bad}, names, set, problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

// A book list in another order, with a book the built-in table lacks: zdimport's names still
// find the list's own books, and NT means the list's New Testament books.
TEST(FinderBooksTest, NamesFollowTheBookListNotTheBuiltInOrder) {
    BookList.BookCount = 3;
    BookList.BookFile[1] = "MAT.TXT";
    BookList.BookAbbrev[1] = "MT";
    BookList.BookFile[2] = "TOB.TXT";
    BookList.BookAbbrev[2] = "TOB";
    BookList.BookFile[3] = "GEN.TXT";
    BookList.BookAbbrev[3] = "";
    BookNames names;
    // Find gives the place in the current list, so Matthew is 1 here and not 40.
    EXPECT_EQ(names.Find("Matthew"), 1);
    EXPECT_EQ(names.Find("tob"), 2);
    EXPECT_EQ(names.Find("Tobit"), 2);  // a book beyond the 66, by zdimport's name
    EXPECT_EQ(names.Find("Genesis"), 3);
    EXPECT_EQ(names.Find("gen.txt"), 3);
    // Zero is the answer for a book the list does not hold, even though the name itself is a known
    // one.
    EXPECT_EQ(names.Find("Exodus"), 0);
    BookSet nt;
    std::string problem;
    ASSERT_TRUE(ParseRanges({"NT"}, names, nt, problem)) << problem;
    EXPECT_TRUE(nt.Contains(1));
    // Tobit stands after Matthew in this list, yet belongs to neither side by its position: NT
    // picks books by what they are, not by where they stand.
    EXPECT_FALSE(nt.Contains(2));
    EXPECT_FALSE(nt.Contains(3));
    // The shared list is put back so that the three books do not leak into later tests.
    DefaultBooks();
}

// --in takes chapters and verses as --show reads them, beside whole books; a verse is in when
// one of the parts holds it.
TEST(FinderBooksTest, RangesTakeChaptersAndVerses) {
    DefaultBooks();
    BookNames names;
    // The last chapters of the texts: Genesis 50, Psalms 150, Matthew 28, Jude 1; others unknown.
    LastChapterOf last = [](int book) {
        switch (book) {
            case 1:
                return 50;
            case 19:
                return 150;
            case 40:
                return 28;
            case 65:
                return 1;
            default:
                return 0;
        }
    };
    using V = Verse;
    struct Case {
        std::vector<std::string> ranges;
        std::vector<Verse> in, out;
    } cases[] = {
        {{"Ps 63"}, {{19, 63, 1}, {19, 63, 11}, {19, 63, 0}}, {{19, 62, 12}, {19, 64, 1}}},
        {{"Mt 5-7"}, {{40, 5, 1}, {40, 6, 9}, {40, 7, 29}}, {{40, 4, 25}, {40, 8, 1}}},
        {{"Gen 1:1-2:3"}, {{1, 1, 31}, {1, 2, 3}}, {{1, 2, 4}, {1, 3, 1}}},
        {{"Gen 1:1,3"}, {{1, 1, 1}, {1, 1, 3}}, {{1, 1, 2}, {1, 1, 4}}},
        {{"Ps 23; Mt 5-7"}, {{19, 23, 6}, {40, 6, 1}}, {{19, 24, 1}, {40, 8, 1}}},
        {{"Ps 23, Mt 5:3"}, {{19, 23, 1}, {40, 5, 3}}, {{40, 5, 4}, {19, 22, 1}}},
        // Whole books beside chapters, in one value or several.
        {{"Gen; Mt 5"}, {{1, 50, 26}, {40, 5, 48}}, {{40, 6, 1}, {2, 1, 1}}},
        {{"Ps 1,Rev"}, {{19, 1, 6}, {66, 22, 21}}, {{19, 2, 1}, {65, 1, 1}}},
        {{"Mt 5", "Gen-Ex"}, {{40, 5, 1}, {2, 40, 38}}, {{40, 6, 1}, {3, 1, 1}}},
        {{"Jude 3"}, {{65, 1, 3}}, {{65, 1, 4}}},
        {{"1 John 2"}, {{62, 2, 1}}, {{62, 1, 1}, {1, 1, 1}}},
        {{"Ps 150"}, {{19, 150, 6}}, {{19, 149, 9}}},
    };
    for (const Case& c : cases) {
        BookSet set;
        std::string problem;
        ASSERT_TRUE(ParseRanges(c.ranges, names, set, problem, last))
            << c.ranges[0] << ": " << problem;
        for (const V& v : c.in) {
            EXPECT_TRUE(set.Contains(v))
                << c.ranges[0] << " " << +v.book << " " << +v.chapter << ":" << +v.verse;
            EXPECT_TRUE(set.Contains(v.book)) << c.ranges[0];
        }
        for (const V& v : c.out) {
            EXPECT_FALSE(set.Contains(v))
                << c.ranges[0] << " " << +v.book << " " << +v.chapter << ":" << +v.verse;
        }
    }
    struct Bad {
        const char* range;
        const char* problem;
    } bad[] = {
        {"Gen 51", "--in: \"Gen 51\": the text of GE ends at chapter 50"},
        {"Mt 27-29", "--in: \"Mt 27-29\": the text of MT ends at chapter 28"},
        {"Jude 1:2-2:1", "--in: \"Jude 1:2-2:1\": the text of JUDE ends at chapter 1"},
        {"Mt 7-5", "--in: \"Mt 7-5\": the range ends before it begins"},
        {"Gen 2:3-1:1", "--in: \"Gen 2:3-1:1\": the range ends before it begins"},
        {"Gen 1:5-3", "--in: \"Gen 1:5-3\": the range ends before it begins"},
        {"Xyz 3", "--in: no book \"Xyz\" in the book list"},
        {"Ps 23;", "--in Ps 23;: an empty range"},
        {"Ps 0", "--in: \"Ps 0\" is not a reference (BOOK CHAPTER[:VERSE][-[CHAPTER:]VERSE])"},
        {"Gen 1:1,3x", "--in: no book \"3x\" in the book list"},
    };
    for (const Bad& b : bad) {
        BookSet set;
        std::string problem;
        EXPECT_FALSE(ParseRanges({b.range}, names, set, problem, last)) << b.range;
        EXPECT_EQ(problem, b.problem) << b.range;
    }
    // A text whose last chapter is not known refuses no chapter: the search finds what is there.
    BookSet set;
    std::string problem;
    EXPECT_TRUE(ParseRanges({"Ex 41"}, names, set, problem, last)) << problem;
    EXPECT_FALSE(set.Contains(V{2, 40, 1}));
}

TEST(FinderBooksTest, ReferencesNameBookChapterAndVerses) {
    DefaultBooks();
    BookNames names;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::vector<int>> refs;  // book, from chapter, verse, to chapter, verse
    } cases[] = {
        {{"GE", "1:1"}, {{1, 1, 1, 1, 1}}},
        {{"Gen 1:1-3"}, {{1, 1, 1, 1, 3}}},
        {{"Gen1:1"}, {{1, 1, 1, 1, 1}}},
        {{"John 3:16"}, {{43, 3, 16, 3, 16}}},
        {{"1 John 3:16", "2 Kings 1"}, {{62, 3, 16, 3, 16}, {12, 1, 1, 1, 255}}},
        {{"Ps 23:1-24:2"}, {{19, 23, 1, 24, 2}}},
        {{"John 3-4"}, {{43, 3, 1, 4, 255}}},
        {{"Mt 5:3, Mt 5:5; Rev 22:21"}, {{40, 5, 3, 5, 3}, {40, 5, 5, 5, 5}, {66, 22, 21, 22, 21}}},
        {{"Song of Solomon 2:1"}, {{22, 2, 1, 2, 1}}},
        // Books of one chapter: one number is the verse.
        {{"Jude 3"}, {{65, 1, 3, 1, 3}}},
        {{"3 John 4"}, {{64, 1, 4, 1, 4}}},
        {{"Phm 5"}, {{57, 1, 5, 1, 5}}},
        {{"Obadiah 2-4"}, {{31, 1, 2, 1, 4}}},
        {{"2 John 1:12"}, {{63, 1, 12, 1, 12}}},
        // Lists: more verses of the chapter after a comma; ';' or a book starts anew.
        {{"Gen 1:1,3"}, {{1, 1, 1, 1, 1}, {1, 1, 3, 1, 3}}},
        {{"Gen 1:1, 3-5"}, {{1, 1, 1, 1, 1}, {1, 1, 3, 1, 5}}},
        {{"John 3:16; Rom 5:8"}, {{43, 3, 16, 3, 16}, {45, 5, 8, 5, 8}}},
        {{"Mt 5:3, 1 John 1:1"}, {{40, 5, 3, 5, 3}, {62, 1, 1, 1, 1}}},
        // After a comma CHAPTER:VERSE, or after a chapter more chapters, stay in the book.
        {{"John 3:16, 4:1"}, {{43, 3, 16, 3, 16}, {43, 4, 1, 4, 1}}},
        {{"Rev 5:6-7:17, 14:1-3"}, {{66, 5, 6, 7, 17}, {66, 14, 1, 14, 3}}},
        {{"Ps 23, 24-25"}, {{19, 23, 1, 23, 255}, {19, 24, 1, 25, 255}}},
        {{"Ps 23, 1 John 2"}, {{19, 23, 1, 23, 255}, {62, 2, 1, 2, 255}}},
        {{"Jude 3, 5"}, {{65, 1, 3, 1, 3}, {65, 1, 5, 1, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<Reference> refs;
        std::string problem;
        ASSERT_TRUE(ParseReferences(c.args, names, refs, problem)) << c.args[0] << ": " << problem;
        ASSERT_EQ(refs.size(), c.refs.size()) << c.args[0];
        for (std::size_t i = 0; i < refs.size(); ++i) {
            std::vector<int> got = {refs[i].book, refs[i].from_chapter, refs[i].from_verse,
                                    refs[i].to_chapter, refs[i].to_verse};
            EXPECT_EQ(got, c.refs[i]) << c.args[0];
        }
    }
    for (const char* bad : {"Gen", "Gen 0:1", "Gen 1:2-1", "Gen 2-1", "Gen 1:300", "Xyz 1:1",
                            "Gen 1:1x", "Gen 1:1,3x", "Gen 1:5,3-2"}) {
        std::vector<Reference> refs;
        std::string problem;
        EXPECT_FALSE(ParseReferences({bad}, names, refs, problem)) << bad;
    }
}

TEST(FinderOutputTest, JsonEscapesQuotesBackslashesAndControlBytes) {
    EXPECT_EQ(JsonEscaped("say \"x\" \\ y"), "say \\\"x\\\" \\\\ y");
    EXPECT_EQ(JsonEscaped("a\tb\x01"), "a\\u0009b\\u0001");
    EXPECT_EQ(JsonEscaped("\xe9"), "\\u00e9");
    // Well-formed UTF-8 stays as it is, a lone or cut one does not; escapes at both ends.
    EXPECT_EQ(JsonEscaped("\"am\xc3\xb3 \xc3\x7f\x7f\""),
              "\\\"am\xc3\xb3 \\u00c3\\u007f\\u007f\\\"");
    EXPECT_EQ(JsonEscaped("\xe2\x80\x99s \xe2\x80"), "\xe2\x80\x99s \\u00e2\\u0080");
    EXPECT_EQ(JsonEscaped(""), "");
    // Every byte value at every place of a longer text (the text is looked through 16 bytes
    // at a time), and a UTF-8 character across those 16-byte steps.
    const std::string letters(40, 'a');
    for (int b = 0; b < 256; ++b) {
        const std::string alone = JsonEscaped(std::string(1, static_cast<char>(b)));
        for (std::size_t at = 0; at < letters.size(); ++at) {
            std::string text = letters;
            text[at] = static_cast<char>(b);
            EXPECT_EQ(JsonEscaped(text), letters.substr(0, at) + alone + letters.substr(at + 1))
                << b << " at " << at;
            text = letters;
            text.replace(at, 1, "\xc3\xa9");
            EXPECT_EQ(JsonEscaped(text), text) << at;
        }
    }
}

}  // namespace
}  // namespace zd::finder
