// The phrase check's fast reader of words against a plain reading with booktext::ReadWord, word
// by word as the scanner reads them, over texts made to hold every case of the word rules.
#include "finder/search/phrase_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "booktext/words.h"

namespace zd::finder {

namespace {

// The stored words of `text`, each cut to 16 bytes, words without letters left out.
std::vector<std::string> StoredWords(std::string_view text) {
    std::vector<std::string> words;
    booktext::TextCursor at{text};
    while (at.i < text.size()) {
        while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
        if (at.i >= text.size()) break;
        std::string word;
        booktext::ReadWord(at, [&](std::uint8_t c) { word.push_back(static_cast<char>(c)); });
        at.Advance();
        if (word.size() > booktext::kMaxWordLength) word.resize(booktext::kMaxWordLength);
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool PlainHolds(std::string_view text, const std::vector<std::string>& phrase) {
    const std::vector<std::string> words = StoredWords(text);
    if (phrase.empty()) return false;
    for (std::size_t i = 0; i + phrase.size() <= words.size(); ++i) {
        if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<long>(i)))
            return true;
    }
    return false;
}

TEST(FinderPhraseScanTest, FindsWhatAPlainReadingOfTheWordsFinds) {
    // Pieces of words and what stands between them: case, apostrophes before s, blanks and
    // other bytes, words of 16 and more letters, bytes that belong to a word unstored.
    const std::vector<std::string> pieces = {"the",
                                             "The",
                                             "THE",
                                             "th",
                                             "e",
                                             "lord",
                                             "Lord's",
                                             "LORD'S",
                                             "o'er",
                                             "O'Er",
                                             "s",
                                             "S",
                                             "'",
                                             "'s",
                                             "th'se",
                                             "t1he",
                                             "(the",
                                             "the)",
                                             "\"the\"",
                                             "abcdefghijklmnop",
                                             "ABCDEFGHIJKLMNOPQ",
                                             "abcdefghijklmnopqrstu",
                                             "abcdefgh",
                                             "abcdefghi",
                                             "12",
                                             "\x80",
                                             "\xe9t\xe9",
                                             "lamb",
                                             "lambs",
                                             "don't",
                                             "'the",
                                             "the'",
                                             "the',"};
    const std::vector<std::string> between = {" ", "  ", ", ", ". ", "-",    "\r\n", "\t", ";",
                                              ")", "",   "'",  " '", "\x1a", "!",    "? ", "\x01"};
    // Words as a query gives them (stored forms), and some no text can store.
    const std::vector<std::string> query = {
        "the",  "th",    "e",    "lord", "o'er", "s", "abcdefghijklmnop", "abcdefgh", "abcdefghi",
        "lamb", "don't", "'the", "the'", "'",    "t"};
    // Letters and word ends only, read 16 bytes at a time: every fourth text.
    const std::vector<std::string> plain_pieces = {"the",
                                                   "The",
                                                   "THE",
                                                   "th",
                                                   "e",
                                                   "lord",
                                                   "LORD",
                                                   "s",
                                                   "abcdefghijklmnop",
                                                   "ABCDEFGHIJKLMNOPQ",
                                                   "abcdefghijklmnopqrstu",
                                                   "abcdefgh",
                                                   "abcdefghi",
                                                   "lamb",
                                                   "lambs",
                                                   "thee",
                                                   "bathe",
                                                   "t"};
    const std::vector<std::string> plain_between = {" ",  "  ", ", ", ". ", "-",  "\r\n",
                                                    "\t", ";",  ")",  "!",  "? ", "\x01"};
    std::mt19937 random(22);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    int held[4] = {};
    for (int round = 0; round < 20000; ++round) {
        const bool plain = round % 4 == 1;
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, plain ? 40 : 30)(random);
        for (int k = 0; k < count; ++k) {
            if (k > 0 || round % 3 == 0) text += pick(plain ? plain_between : between);
            text += pick(plain ? plain_pieces : pieces);
        }
        if (round % 5 == 0) text += pick(plain ? plain_between : between);
        std::vector<std::string> phrase;
        const int words = std::uniform_int_distribution<int>(1, 3)(random);
        const std::vector<std::string> stored = StoredWords(text);
        if (round % 2 == 0 && stored.size() >= static_cast<std::size_t>(words)) {
            // Words that stand in the text in a row, one of them changed now and then: a near
            // miss.
            const std::size_t from =
                std::uniform_int_distribution<std::size_t>(0, stored.size() - words)(random);
            phrase.assign(stored.begin() + static_cast<long>(from),
                          stored.begin() + static_cast<long>(from) + words);
            if (round % 6 == 0) phrase[random() % phrase.size()] = pick(query);
        } else {
            for (int k = 0; k < words; ++k) phrase.push_back(pick(query));
        }
        const bool expected = PlainHolds(text, phrase);
        held[phrase.size()] += expected;
        EXPECT_EQ(TextHoldsPhrase(text, phrase), expected) << '"' << text << '"';
        // In place in a book text: the next verse's marker and text behind it are not read.
        std::string book = text + "\x1fXX  1:2 the lord s" + std::string(kScanPadding, '\0');
        PhraseScan scan(phrase);
        EXPECT_EQ(scan.Holds(std::string_view(book.data(), text.size())), expected)
            << '"' << text << '"';
    }
    // The draw is of use only when phrases of each length are held often, and not always.
    for (int words = 1; words <= 3; ++words) {
        EXPECT_GT(held[words], 1000) << words << " words";
        EXPECT_LT(held[words], 6000) << words << " words";
    }
}

// Every byte between and around the words: what ends a word, what belongs to it.
TEST(FinderPhraseScanTest, EveryByteIsTakenAsTheWordRulesTakeIt) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        for (const std::string& text :
             {"of" + byte + "the lamb", "and of the" + byte + "lamb", byte + "of the" + byte,
              "a word to fill the first sixteen" + byte + "of" + byte + "the"}) {
            for (const std::vector<std::string>& phrase :
                 std::vector<std::vector<std::string>>{{"of", "the"}, {"the"}, {"of"}}) {
                EXPECT_EQ(TextHoldsPhrase(text, phrase), PlainHolds(text, phrase))
                    << "byte " << b << " in \"" << text << '"';
            }
        }
    }
}

// Texts read 16 bytes at a time: what stands behind a word in the next 16 bytes still counts.
TEST(FinderPhraseScanTest, AWordAtTheEndOfSixteenBytesIsReadWithWhatFollows) {
    struct Case {
        const char* text;
        std::vector<std::string> phrase;
        bool holds;
    } cases[] = {
        {"and he said, the'll go", {"the"}, false},  // "the'll" is one word
        {"and he said, the's", {"the"}, true},       // 's is dropped with its s
        {"and he said, thee", {"the"}, false},
        {"and he said, the(", {"the"}, true},  // a bracket belongs to the word, unstored
        {"and he said, the)", {"the"}, true},  // a closing one ends it
        {"and he said, of the", {"of", "the"}, true},
        {"and he (said) of the", {"said", "of", "the"}, true},
        {"and he said unto abcdefghijklmnopqrstu", {"abcdefghijklmnop"}, true},  // 16 kept
        {"and he said unto abcdefghijklmnopqrstu", {"unto", "abcdefghijklmnop"}, true},
        {"and he said unto abcdefghijklmno", {"abcdefghijklmnop"}, false},
        {"Mahershalalhashbaz and the", {"mahershalalhashb", "and", "the"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlainHolds(c.text, c.phrase), c.holds) << c.text;
        EXPECT_EQ(TextHoldsPhrase(c.text, c.phrase), c.holds) << c.text;
    }
}

}  // namespace

}  // namespace zd::finder
