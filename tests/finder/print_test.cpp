// The reading forms' pieces: hits found with the word rules, keyword-in-context lines, colour,
// context verses and word lists.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "booktext/words.h"
#include "finder/match/hits.h"
#include "finder/print/color.h"
#include "finder/print/kwic.h"
#include "finder/print/word_list.h"
#include "finder/search/context.h"

namespace zd::finder {
namespace {

// The text of each span, for readable expectations.
std::vector<std::string> Shown(std::string_view text, const std::vector<Span>& spans) {
    std::vector<std::string> out;
    for (const Span& s : spans) out.emplace_back(text.substr(s.begin, s.end - s.begin));
    return out;
}

TEST(Hits, TextWordsReadAsTheScannerReads) {
    struct Case {
        std::string text;
        std::vector<std::string> words, shown;
    } cases[] = {
        {"In the beginning God",
         {"in", "the", "beginning", "god"},
         {"In", "the", "beginning", "God"}},
        // 's goes with the word; a closing apostrophe and brackets are not shown as the word.
        {"the LORD'S house, (lamb) fathers' tents",
         {"the", "lord", "house", "lamb", "fathers", "tents"},
         {"the", "LORD'S", "house", "lamb", "fathers", "tents"}},
        // An apostrophe inside a word is kept; a run without letters is no word.
        {"o'er -- 123 the", {"o'er", "the"}, {"o'er", "the"}},
        // Terminators end words with no blank between.
        {"up-rising;yea", {"up", "rising", "yea"}, {"up", "rising", "yea"}},
        // Seventeen letters: the build keeps sixteen.
        {"abcdefghijklmnopq", {"abcdefghijklmnop"}, {"abcdefghijklmnopq"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::vector<Span> spans;
        for (const TextWord& w : TextWords(c.text)) {
            words.push_back(w.word);
            spans.push_back(w.at);
        }
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(Shown(c.text, spans), c.shown) << c.text;
    }
}

// Against a plain reading with ReadWord, over texts drawn from pieces that hit every rule.
TEST(Hits, TextWordsAreTheWordsReadOneByOne) {
    auto plain = [](std::string_view text) {
        std::vector<std::pair<std::string, std::string>> words;  // word, what shows it
        booktext::TextCursor at{text};
        while (at.i < text.size()) {
            while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
            if (at.i >= text.size()) break;
            std::size_t begin = at.i;
            std::string word;
            booktext::ReadWord(at, [&](std::uint8_t c) { word.push_back(static_cast<char>(c)); });
            std::size_t end = std::min(at.i, text.size());
            at.Advance();
            if (word.empty()) continue;
            word.resize(std::min<std::size_t>(word.size(), booktext::kMaxWordLength));
            auto letter = [&](std::size_t i) {
                return booktext::IsLetter(static_cast<std::uint8_t>(text[i]));
            };
            while (begin < end && !letter(begin)) ++begin;
            while (end > begin && !letter(end - 1)) --end;
            words.emplace_back(word, std::string(text.substr(begin, end - begin)));
        }
        return words;
    };
    const std::vector<std::string> pieces = {"the",
                                             "LORD'S",
                                             "o'er",
                                             "(lamb)",
                                             "s",
                                             "'",
                                             "abcdefghijklmnopq",
                                             "Abcdefghijklmnop",
                                             "12",
                                             "\xe9t\xe9",
                                             "don't",
                                             "fathers'",
                                             "up-rising;yea"};
    const std::vector<std::string> between = {" ", ", ", "-", "\r\n", "", "'", ")"};
    // Letters and bytes that end a word alone: read 16 bytes at a time, long texts too.
    const std::vector<std::string> plain_pieces = {
        "the", "LORD", "a", "Abcdefghijklmnop", "abcdefghijklmnopqrstu", "up-rising;yea", "?"};
    const std::vector<std::string> plain_between = {" ", ", ", "-", "\r\n", "", ")", "\x1f", "."};
    std::mt19937 random(22);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 8000; ++round) {
        std::string text;
        if (round % 4 == 3) {
            for (int k = static_cast<int>(random() % (round % 100 == 3 ? 600 : 60)); k > 0; --k)
                text += pick(plain_between) + pick(plain_pieces);
        }
        for (int k = static_cast<int>(random() % 12); k > 0 && round % 4 != 3; --k)
            text += pick(between) + pick(pieces);
        std::vector<std::pair<std::string, std::string>> got;
        for (const TextWord& w : TextWords(text))
            got.emplace_back(w.word, text.substr(w.at.begin, w.at.end - w.at.begin));
        EXPECT_EQ(got, plain(text)) << text;
    }
}

// VerseHits reads the words as it tests them, a phrase against a ring of the words behind
// it: the same spans as FindHits over TextWords, for phrases of one word (an excluded word),
// of a few, and of more than the ring holds on the stack, beside words tested one by one.
TEST(Hits, VerseHitsAreTheHitsOfTheWordsRead) {
    const std::vector<std::string> pieces = {"the",
                                             "The",
                                             "LORD'S",
                                             "lord",
                                             "o'er",
                                             "(lamb)",
                                             "of",
                                             "\"of\"",
                                             "12",
                                             "s",
                                             "'",
                                             "don't",
                                             "abcdefghijklmnopq",
                                             "Abcdefghijklmnop"};
    const std::vector<std::string> between = {" ", ", ", "-", "", "'", ")", " (", "; "};
    std::mt19937 random(2222);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    const Verse verse{1, 1, 1};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int k = static_cast<int>(random() % 40); k > 0; --k)
            text += pick(between) + pick(pieces);
        const std::vector<TextWord> words = TextWords(text);
        HitTest test;
        for (int p = static_cast<int>(random() % 3); p > 0; --p) {
            const std::size_t lengths[] = {1, 1, 2, 3, 9, 12};
            const std::size_t n = lengths[random() % 6];
            std::vector<std::string> phrase;
            // Half taken from the text (so that they stand in it), half drawn.
            const std::size_t from = words.empty() ? 0 : random() % words.size();
            for (std::size_t k = 0; k < n; ++k) {
                if (random() % 2 == 0 && from + k < words.size())
                    phrase.push_back(words[from + k].word);
                else if (std::vector<TextWord> drawn = TextWords(pick(pieces)); !drawn.empty())
                    phrase.push_back(drawn.front().word);
                else
                    phrase.push_back("the");
            }
            if (random() % 20 == 0) phrase.clear();  // no word: never a hit
            test.phrases.push_back(phrase);
        }
        if (random() % 3 == 0) {
            std::string w = pick({"the", "lord", "of", "abcdefghijklmnop", "oer"});
            test.words.push_back([w](std::string_view word) { return word == w; });
        }
        if (test.empty()) continue;
        EXPECT_EQ(VerseHits(verse, text, test), FindHits(words, test)) << text;
    }
}

TEST(Hits, WordsAndPhrasesAreMarkedWhereTheyStand) {
    const std::string text = "Behold the Lamb of God, the lamb's blood; lambs and the Lamb of God.";
    auto words = TextWords(text);
    HitTest lamb;
    lamb.words.push_back([](std::string_view w) { return w == "lamb"; });
    EXPECT_EQ(Shown(text, FindHits(words, lamb)),
              (std::vector<std::string>{"Lamb", "lamb's", "Lamb"}));
    HitTest phrase;
    phrase.phrases.push_back({"lamb", "of", "god"});
    EXPECT_EQ(Shown(text, FindHits(words, phrase)),
              (std::vector<std::string>{"Lamb of God", "Lamb of God"}));
    // A word inside a phrase's span is joined into one mark.
    HitTest both = phrase;
    both.words.push_back([](std::string_view w) { return w == "of"; });
    both.words.push_back([](std::string_view w) { return w == "blood"; });
    EXPECT_EQ(Shown(text, FindHits(words, both)),
              (std::vector<std::string>{"Lamb of God", "blood", "Lamb of God"}));
    EXPECT_TRUE(FindHits(words, HitTest{}).empty());
}

// The original text of a verse in UTF-8: its words folded as zdimport folded them (here a
// stand-in folding of two letters) and marked where they stand in the original.
TEST(Hits, AnOriginalTextIsFoldedRunByRun) {
    const std::string text =
        "Porque de tal manera am\xc3\xb3 Dios al mundo, \xe2\x80\x9c\xc3\xa9l\xe2\x80\x9d dijo";
    FoldText fold = [](std::string_view run) {
        std::string out;
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (run.compare(i, 2, "\xc3\xb3") == 0 || run.compare(i, 2, "\xc3\xa9") == 0) {
                out += run[i + 1] == '\xb3' ? 'o' : 'e';
                ++i;
            } else if (run.compare(i, 3, "\xe2\x80\x9c") == 0 ||
                       run.compare(i, 3, "\xe2\x80\x9d") == 0) {
                out += '"';
                i += 2;
            } else {
                out += run[i];
            }
        }
        return out;
    };
    HitTest test;
    test.fold = fold;
    test.words.push_back(
        [](std::string_view w) { return w == "amo" || w == "el" || w == "mundo"; });
    EXPECT_EQ(
        Shown(text, FindHits(ShownWords(text, test), test)),
        (std::vector<std::string>{"am\xc3\xb3", "mundo", "\xe2\x80\x9c\xc3\xa9l\xe2\x80\x9d"}));
    // ASCII is read as the book texts are, fold or not.
    EXPECT_EQ(OriginalTextWords("the lamb's", fold).size(), 2u);
    EXPECT_EQ(OriginalTextWords("the lamb's", fold)[1].word, "lamb");
}

TEST(Kwic, ColumnsCountWhatATerminalDraws) {
    struct Case {
        std::string text;
        std::size_t columns;
    } cases[] = {
        {"lamb", 4},
        {"am\xc3\xb3", 3},                        // amó, precomposed
        {"amo\xcc\x81", 3},                       // o and a combining acute
        {"\xd7\x91\xd6\xb0\xd6\xbc\xd7\xa8", 2},  // Hebrew letters with points
        {"\xe6\x84\x9b", 2},                      // a CJK character
        {"\xff\xc3", 2},                          // a stray byte and a cut sequence
    };
    for (const Case& c : cases) EXPECT_EQ(Columns(c.text), c.columns) << c.text;
    // ASCII is counted 8 bytes at a time: a combining mark or a wide character anywhere in a
    // longer text still counts as it does alone.
    for (std::size_t at = 0; at <= 20; ++at) {
        for (const Case& c : {Case{"o\xcc\x81", 1}, Case{"\xe6\x84\x9b", 2}, Case{"\xff", 1}}) {
            std::string text = std::string(at, 'a') + c.text + std::string(20 - at, 'b');
            EXPECT_EQ(Columns(text), 20 + c.columns) << at;
        }
    }
    EXPECT_EQ(Columns(std::string(23, 'x')), 23u);
}

// The text part of a line: what stands behind the label and the blanks.
std::string TextOf(const std::string& line, const KwicLayout& layout) {
    std::string rest = line.substr(layout.label_width + 1);
    return rest.substr(rest.find_first_not_of(' '));
}

TEST(Kwic, HitsStandInOneColumnAndTextsAreCutAtWords) {
    const KwicLayout layout = MakeKwicLayout(60, 8);
    ASSERT_EQ(layout.label_width, 8u);
    ASSERT_EQ(layout.HitColumn(), 8 + 1 + layout.before);
    struct Case {
        std::string label, text, want;  // want: the line's text part
    } cases[] = {
        {"GE 22:7", "where is the lamb for a burnt offering?",
         "where is the lamb for a burnt offering?"},
        // Long on both sides: cut at the nearest word starts and ends that fit.
        {"EX 12:3",
         "they shall take to them every man a lamb, according to the house of their fathers, a "
         "lamb",
         "to them every man a lamb, according to the house"},
        // The hit first: nothing in front of it.
        {"JN 1:29", "Lamb of God, which taketh away the sin of the world",
         "Lamb of God, which taketh"},
        // The hit last.
        {"REV 5:6", "stood a Lamb", "stood a Lamb"},
    };
    Colors plain;
    for (const Case& c : cases) {
        auto words = TextWords(c.text);
        HitTest lamb;
        lamb.words.push_back([](std::string_view w) { return w == "lamb"; });
        std::vector<Span> hits = FindHits(words, lamb);
        std::string line = KwicLine(c.label, c.text, hits, 0, layout, plain);
        EXPECT_EQ(line.substr(0, c.label.size()), c.label);
        EXPECT_EQ(line.substr(layout.HitColumn(), 4) == "lamb" ||
                      line.substr(layout.HitColumn(), 4) == "Lamb",
                  true)
            << line;
        EXPECT_LE(line.size(), 60u) << line;
        EXPECT_EQ(TextOf(line, layout), c.want) << line;
        EXPECT_NE(c.text.find(TextOf(line, layout)), std::string::npos);
    }
}

TEST(Kwic, NoWordIsCutAndTheHitIsShownWhole) {
    KwicLayout layout = MakeKwicLayout(40, 6);
    std::string text = "x " + std::string(50, 'a') + " y";
    EXPECT_EQ(KwicCut(text, {2, 52}, layout), (Span{0, 52}));
    // A word behind the hit that does not fit is left out, not cut.
    EXPECT_EQ(KwicCut(text, {0, 1}, layout), (Span{0, 1}));
    EXPECT_EQ(KwicCut(std::string(40, 'b') + " a", {41, 42}, layout), (Span{41, 42}));
    // A verse whose hit is not found keeps its line, its text from the hit's column.
    std::string line = KwicLine("GE 1:1", "In the beginning", {}, 0, layout, Colors{});
    EXPECT_EQ(line.find("In the"), layout.HitColumn());
}

TEST(Kwic, ColourMarksEveryHitInTheCutAndTheReference) {
    Colors colors = ReadColors(nullptr, true);
    const std::string text = "the lamb and the lamb";
    HitTest lamb;
    lamb.words.push_back([](std::string_view w) { return w == "lamb"; });
    auto hits = FindHits(TextWords(text), lamb);
    KwicLayout layout = MakeKwicLayout(50, 6);
    std::string line = KwicLine("GE 1:1", text, hits, 0, layout, colors);
    const std::string on = "\33[01;31m\33[K", off = "\33[m\33[K";
    EXPECT_EQ(line, "\33[32m\33[KGE 1:1" + off + " " + std::string(layout.before - 4, ' ') +
                        "the " + on + "lamb" + off + " and the " + on + "lamb" + off);
    colors.erase = false;
    EXPECT_EQ(colors.Paint("1", "x"), "\33[1mx\33[m");
    EXPECT_EQ(Colors{}.Paint("1", "x"), "x");
}

TEST(Kwic, ContextVersesStartAtTheTextColumn) {
    KwicLayout layout = MakeKwicLayout(40, 8);  // the caller widened it for the mark
    std::string line = KwicContextLine("GE 1:2", "And the earth was without form, and void; and",
                                       layout, Colors{});
    EXPECT_EQ(line.substr(0, 7), "GE 1:2-");
    EXPECT_EQ(line.find("And"), layout.label_width + 1);
    EXPECT_LE(line.size(), 40u);
    EXPECT_EQ(line.back(), ',');
}

TEST(Color, ModesAndTheEnvironmentDecideAsGrepDoes) {
    struct Case {
        std::string mode;
        bool terminal;
        const char* no_color;
        const char* term;
        bool want;
    } cases[] = {
        {"always", false, "1", "dumb", true},    {"never", true, nullptr, "xterm", false},
        {"auto", true, nullptr, "xterm", true},  {"auto", false, nullptr, "xterm", false},
        {"auto", true, "1", "xterm", false},     {"auto", true, "", "xterm", true},
        {"auto", true, nullptr, "dumb", false},  {"auto", true, nullptr, nullptr, false},
        {"tty", true, nullptr, "xterm", true},   {"force", false, nullptr, nullptr, true},
        {"none", true, nullptr, "xterm", false},
    };
    for (const Case& c : cases) {
        ColorMode mode;
        ASSERT_TRUE(ParseColorMode(c.mode, mode)) << c.mode;
        EXPECT_EQ(ColorWanted(mode, c.terminal, c.no_color, c.term), c.want) << c.mode;
    }
    ColorMode mode;
    EXPECT_FALSE(ParseColorMode("sometimes", mode));
}

TEST(Color, TheVariableIsReadAsGrepColors) {
    Colors c = ReadColors("ms=04;32:ln=:fn=1:se=x;1:zz=5:cx=2:sl=7:ne", true);
    EXPECT_EQ(c.match, "04;32");
    EXPECT_EQ(c.reference, "");
    EXPECT_EQ(c.folder, "1");
    EXPECT_EQ(c.separator, "36");  // a value that is not SGR is passed over
    EXPECT_EQ(c.context, "2");
    EXPECT_EQ(c.line, "7");
    EXPECT_FALSE(c.erase);
    EXPECT_EQ(ReadColors("mt=1", true).match, "1");
    EXPECT_EQ(ReadColors("", false).match, "01;31");
}

std::string Plan(const std::string& hits, std::size_t before, std::size_t after, bool printed) {
    std::vector<bool> hit;
    for (char c : hits) hit.push_back(c == 'h');
    std::string out;
    for (const PlannedLine& line : PlanContext(hit, before, after, printed)) {
        if (!out.empty()) out += ' ';
        if (line.kind == LineKind::kSeparator) {
            out += "--";
        } else {
            out += line.kind == LineKind::kHit ? 'h' : 'c';
            out += std::to_string(line.index);
        }
    }
    return out;
}

TEST(Context, GroupsAreMadeAsGrepMakesThem) {
    struct Case {
        std::string hits;
        std::size_t before, after;
        bool printed;
        std::string want;
    } cases[] = {
        {"..h....h..", 1, 1, false, "c1 h2 c3 -- c6 h7 c8"},
        {"..h..h..", 1, 1, false, "c1 h2 c3 c4 h5 c6"},  // touching groups are one
        {"..h.h...", 2, 2, false, "c0 c1 h2 c3 h4 c5 c6"},
        {"h..h", 0, 0, false, "h0 -- h3"},
        {"hh", 0, 0, false, "h0 h1"},
        {"h...", 5, 5, false, "h0 c1 c2 c3"},  // the book's ends stop the context
        {".h.", 1, 0, true, "-- c0 h1"},       // an earlier book printed lines
        {"...", 1, 1, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plan(c.hits, c.before, c.after, c.printed), c.want) << c.hits;
    bool printed = false;
    PlanContext({false, true}, 0, 0, printed);
    EXPECT_TRUE(printed);
}

TEST(WordList, LinesJsonAndOrder) {
    std::vector<WordCount> words = {{"aaron", 350}, {"abba", 3}, {"lamb", 100}, {"lo", 100}};
    SortWords(words, WordOrder::kCount);
    std::vector<std::string> lines;
    for (const WordCount& w : words) lines.push_back(WordLine(w));
    EXPECT_EQ(lines, (std::vector<std::string>{"aaron\t350", "lamb\t100", "lo\t100", "abba\t3"}));
    EXPECT_EQ(WordJson({"o'er", 2}), "{\"word\":\"o'er\",\"verses\":2}");
    EXPECT_EQ(WordLine({std::string("a\x01", 2), 1}), "a\\x01\t1");
    WordOrder order;
    EXPECT_TRUE(ParseWordOrder("word", order));
    EXPECT_EQ(order, WordOrder::kWord);
    EXPECT_FALSE(ParseWordOrder("length", order));
}

}  // namespace
}  // namespace zd::finder
