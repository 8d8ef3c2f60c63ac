// zdfind's reading forms on the King James text: keyword in context, the word list against
// zdtally, and the whole book against --dump. The text and its concordance come from
// bench/prepare_kjv.sh (Debian's bible-kjv, zdimport, zdbuild 1 66) or from ZD_KJV_DIR, a folder
// where that has been done; skipped when neither is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kjv_dir.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::finder {
namespace {

// Each verse's text as the book file has it, its blanks and line ends made single blanks: made
// here from the files, not by zdfind. Keyed "GE 22:7".
std::map<std::string, std::string> VerseTexts(const std::string& dir) {
    std::map<std::string, std::string> verses;
    for (int k = 1; k <= settings::kDefaultBookCount; ++k) {
        std::string text = testkit::ReadFile(dir + "/" + std::string(books::DefaultBookFile(k)));
        // The loop moves on at its end, when the next marker is known; a book without markers adds
        // nothing.
        for (std::size_t marker = text.find('\x1f'); marker != std::string::npos;) {
            // Skips the marker and the four characters behind it, then finds the end of the
            // chapter and the end of the verse number.
            std::size_t colon = text.find(':', marker + 5), blank = text.find(' ', colon);
            std::size_t next = text.find('\x1f', blank);
            std::string label =
                std::string(books::DefaultBookAbbrev(k)) + " " +
                std::to_string(std::stoi(text.substr(marker + 5, colon - marker - 5))) + ":" +
                std::to_string(std::stoi(text.substr(colon + 1, blank - colon - 1)));
            std::string raw = text.substr(
                            blank + 1,
                            (next == std::string::npos ? text.size() : next) - blank - 1),
                        one;
            for (char c : raw) {
                // The cast matters where char is signed: a byte above 127 would be negative there
                // and be taken for a blank.
                bool space = static_cast<unsigned char>(c) <= 32;
                // A blank is kept only behind a character that is not one, so leading blanks
                // vanish and "a\r\n  b" becomes "a b".
                if (space && (one.empty() || one.back() == ' ')) continue;
                one += space ? ' ' : c;
            }
            while (!one.empty() && one.back() == ' ') one.pop_back();
            // If a label comes twice in a book, emplace keeps the first text.
            verses.emplace(label, one);
            marker = next;
        }
    }
    return verses;
}

// Line feeds are dropped, and one at the very end adds no empty line, so the size is the number of
// lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ReadingKjv, KwicLambIsAHundredAlignedLinesOfTheVerses) {
    testkit::TempDir temp;
    // The reason is declared before the folder because the call that sets the folder also writes
    // to it.
    std::string skip, dir = testkit::KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;
    auto verses = VerseTexts(dir);
    ASSERT_EQ(verses.size(), 31102u);
    for (const char* width : {"80", "120", "40"}) {
        // Colour is forced on although the output is not a terminal: its codes mark where zdfind
        // itself sees the hit, so the test need not search for the word.
        auto run = testkit::Run(testkit::ProgramPath("zdfind"),
                                {"--kwic", "--width", width, "--color=always", "lamb"}, dir);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 100u) << width;
        // Set by the first line of each width and required of all the others; the column may
        // differ from one width to the next.
        std::size_t column = std::string::npos;
        for (const std::string& painted : lines) {
            // The plain line, and where its first hit starts.
            std::string line;
            std::size_t hit = std::string::npos;
            for (std::size_t i = 0; i < painted.size();) {
                // Removes the colour codes while copying the rest. A hit's column is the length of
                // the plain text so far, so the codes before it do not shift it.
                if (painted[i] == '\33') {
                    std::size_t m = painted.find('m', i);
                    // Only the first hit of a line is noted; other colours and later hits are just
                    // stripped.
                    if (painted.compare(i, m + 1 - i, "\33[01;31m") == 0 &&
                        hit == std::string::npos)
                        hit = line.size();
                    i = m + 1;
                    // This code ends in K and not in m, so it has to be skipped by itself; a
                    // search for its m would run on into the verse.
                    if (painted.compare(i, 3, "\33[K") == 0) i += 3;
                    continue;
                }
                line += painted[i++];
            }
            ASSERT_NE(hit, std::string::npos) << line;
            if (column == std::string::npos) column = hit;
            EXPECT_EQ(hit, column) << line;
            EXPECT_TRUE(line.compare(hit, 4, "lamb") == 0 || line.compare(hit, 4, "Lamb") == 0)
                << line;
            // Measured on the plain line, as colour codes take no room on the screen.
            EXPECT_LE(line.size(), std::stoul(width)) << line;
            std::size_t second = line.find(' ', line.find(' ') + 1);
            std::string label = line.substr(0, second);
            std::string text = line.substr(line.find_first_not_of(' ', second));
            ASSERT_EQ(verses.count(label), 1u) << label;
            // What stands behind the label and its padding must be an unbroken piece of the verse,
            // so a line may be cut at its ends but not changed or shortened inside.
            EXPECT_NE(verses[label].find(text), std::string::npos) << line;
        }
    }
}

TEST(ReadingKjv, WordsAreTheConcordancesWithZdtallysCounts) {
    testkit::TempDir temp;
    std::string skip, dir = testkit::KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;
    auto run = testkit::Run(testkit::ProgramPath("zdfind"), {"--words"}, dir);
    ASSERT_EQ(run.exit_code, 0);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 12497u);
    // The total goes to the error stream, so the word list on standard output holds nothing but
    // words and counts.
    EXPECT_EQ(run.err, "12497 words\n");
    // A fixed seed picks the same lines on every run, so a failure can be repeated. Fifty are
    // tried because each one starts zdtally anew.
    std::mt19937 random(25);
    for (int n = 0; n < 50; ++n) {
        const std::string& line = lines[random() % lines.size()];
        std::string word = line.substr(0, line.find('\t'));
        std::string count = line.substr(line.find('\t') + 1);
        auto tally = testkit::Run(testkit::ProgramPath("zdtally"), {word}, dir);
        ASSERT_EQ(tally.exit_code, 0) << word;
        // The count after the tab must be the number zdtally reports for the same word, in the
        // 18th row of its output as Row counts them.
        EXPECT_EQ(tally.Row(18), "Word " + word + " found " + count + " times.") << line;
    }
}

// Turns the printed book back into words with their references and compares these, entry by entry,
// with the lines of --dump, so nothing may be lost, doubled or moved in the layout.
TEST(ReadingKjv, TheBookHasEveryWordOnceAndEveryReferenceOfTheMaster) {
    testkit::TempDir temp;
    std::string skip, dir = testkit::KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;
    auto dump = testkit::Run(testkit::ProgramPath("zdfind"), {"--dump"}, dir);
    // COLUMNS is set so that the page width does not depend on where the test runs; the length
    // check below relies on the same 80.
    auto book =
        testkit::Run(testkit::ProgramPath("zdfind"), {"--book"}, dir, {.env = {{"COLUMNS", "80"}}});
    ASSERT_EQ(book.exit_code, 0) << book.err;
    // The book read back: each heading's word and the references of its lines.
    std::vector<std::string> words;
    std::vector<std::string> references;
    bool excluded = false;
    for (const std::string& line : Lines(book.out)) {
        if (line.empty()) continue;
        // The list of words that are not indexed closes the book. Its lines have no references, so
        // everything from this heading on is passed over.
        if (line.starts_with("Not indexed (")) excluded = true;
        if (excluded) continue;
        // Headings start in the first column and reference lines are indented by two blanks, which
        // is all that tells them apart.
        if (line[0] != ' ') {
            ASSERT_TRUE(line.ends_with(" verses)") || line.ends_with(" verse)")) << line;
            words.push_back(line.substr(0, line.find(" (")));
            // Each heading opens an empty list, and the lines below it add to the last one, so
            // both vectors stay equal in length.
            references.emplace_back();
            continue;
        }
        // A reference line before any heading has no list to go to, and back() on an empty vector
        // is undefined.
        ASSERT_FALSE(references.empty());
        // The search starts behind the indent. In "  GE 1:1 In" the blanks are at 4 and 8, and the
        // 6 characters from 2 on give "GE 1:1".
        std::size_t second = line.find(' ', line.find(' ', 2) + 1);
        // Joined with a comma and a blank as --dump does, so the two strings can be compared
        // directly.
        if (!references.back().empty()) references.back() += ", ";
        references.back() += line.substr(2, second - 2);
        EXPECT_LE(line.size(), 80u) << line;
    }
    // Without this, a book that lost its closing section would pass unnoticed.
    EXPECT_TRUE(excluded);
    std::vector<std::string> dumped = Lines(dump.out);
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(words.size(), dumped.size());
    ASSERT_EQ(words.size(), 12497u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        std::size_t tab = dumped[i].find('\t');
        ASSERT_EQ(words[i], dumped[i].substr(0, tab));
        ASSERT_EQ(references[i], dumped[i].substr(tab + 1)) << words[i];
        // Labels hold no comma, so the references are one more than the commas between them: "GE
        // 2:3, EX 1:1" has one comma and counts as 2.
        total +=
            static_cast<std::size_t>(std::count(references[i].begin(), references[i].end(), ',')) +
            1;
    }
    std::cout << "  --book: " << words.size() << " words, " << total << " references, "
              << book.out.size() << " bytes\n";
}

}  // namespace
}  // namespace zd::finder
