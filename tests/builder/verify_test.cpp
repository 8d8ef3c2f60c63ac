// The verification pass over the master file, run in-process in a temporary directory.
#include "builder/verify.h"

#include <string>

#include "builder_fixture.h"

namespace zd {
namespace {

using namespace testing_builder;

std::string Entry(const std::string& word, int references) {
    std::string out = "\xff" + word + "\xfe";
    for (int i = 0; i < references; ++i) out += Bytes({1, 1 + i / 200, 1 + i % 200});
    return out;
}

class Verify : public BuilderDir {
  protected:
    VerifyResult result_;  // one run's: the passes of a test share it
};

TEST_F(Verify, OrderedFileShowsTheMostReferencedWordAndTheCount) {
    Write("ZANDORE.KJV", Entry("and", 2) + Entry("lord", 5) + Entry("the", 5) + Entry("zeal", 1));
    Write("BadWord", "left by the scanner\r\n");
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(Read("BadWord"), "");
    // Of two words with the highest count the earlier one stays.
    EXPECT_EQ(LowerRow(3), "lord 5 Word count is 4");
    // Row 1 shows the last entry checked.
    EXPECT_EQ(LowerRow(1), "zeal 1");
    EXPECT_EQ(result_.word_count, 4);
}

TEST_F(Verify, OrderBrokenAtTheSecondEntry) {
    Write("ZANDORE.KJV", Entry("b", 1) + Entry("a", 1));
    EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
    EXPECT_EQ(Read("BadWord"), ",,b,a\r\n");
    EXPECT_EQ(LowerRow(12), "b,a sort error");
}

TEST_F(Verify, WordSmallerThanTheThirdBeforeItFails) {
    // "ba" is above "b" and "bz" but below "c", three entries back.
    Write("ZANDORE.KJV",
          Entry("c", 1) + Entry("d", 1) + Entry("e", 1) + Entry("f", 1) + Entry("cz", 1));
    EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
    EXPECT_EQ(Read("BadWord"), "d,e,f,cz\r\n");
    EXPECT_EQ(LowerRow(12), "f,cz sort error");
}

TEST_F(Verify, EqualNeighboursAndPrefixesPass) {
    Write("ZANDORE.KJV", Entry("abc", 1) + Entry("abc", 1) + Entry("abcd", 2) + Entry("abd", 1));
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "abcd 2 Word count is 4");
}

TEST_F(Verify, WordCountAtTheEndOfTheData) {
    // Entries of 1 + 4 + 1 + 3 * 29 = 93 bytes; 344 of them and an entry of 8 bytes make a
    // file of exactly 32,000 bytes, so the data ends right at the block boundary.
    std::string blocks;
    std::string w = "aaaa";
    auto next_word = [&] {
        for (int i = 3; i >= 0 && ++w[i] > 'z'; --i) w[i] = 'a';
        return w;
    };
    while (blocks.size() + 93 <= 32000) blocks += Entry(next_word(), 29);
    std::int64_t whole = static_cast<std::int64_t>(blocks.size() / 93);
    // The last entry fills the block: one reference behind a word of the length that is left.
    std::string tail = Entry(std::string(32000 - blocks.size() - 5, 'z'), 1);
    ASSERT_EQ((blocks + tail).size(), 32000u);

    struct Case {
        const char* name;
        std::string file;
        std::int64_t count;
    };
    const Case cases[] = {
        {"EndsInsideABlock", blocks, whole},
        {"EndsAtTheBlockBoundary", blocks + tail, whole + 1},
        {"ConverterZeroAtTheEnd", blocks + tail + Bytes({0}), whole + 1},
        {"WordStraddlesTwoBlocks", blocks + Entry("zzzzzzzz", 40) + Entry("zzzzzzzzz", 1),
         whole + 2},
        {"Empty", "", 0},
        {"OnlyTheZero", Bytes({0}), 0},
    };
    for (const Case& c : cases) {
        Write("ZANDORE.KJV", c.file);
        EndOn(VerifyConcordance(master_, result_));
        EXPECT_EQ(result_.word_count, c.count) << c.name;
        EXPECT_EQ(LowerRow(3).substr(LowerRow(3).find("Word count is ")),
                  "Word count is " + std::to_string(c.count))
            << c.name;
    }
    // The word across the boundary (bytes 31,994 to 32,001) is read as one piece.
    Write("ZANDORE.KJV", blocks + Entry("zzzzzzzz", 40) + Entry("zzzzzzzzz", 1));
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "zzzzzzzz 40 Word count is " + std::to_string(whole + 2));
}

TEST_F(Verify, MoreThan32767WordsAreCountedRight) {
    std::string file;
    for (int i = 0; i < 40000; ++i) {
        std::string w = {static_cast<char>('a' + i / (26 * 26 * 26) % 26),
                         static_cast<char>('a' + i / (26 * 26) % 26),
                         static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)};
        file += Entry(w, 1 + (i == 30000 ? 40 : 0));
    }
    Write("ZANDORE.KJV", file);
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(result_.word_count, 40000);
    EXPECT_EQ(LowerRow(3), "bsjw 41 Word count is 40000");
}

TEST_F(Verify, MissingMasterStops) {
    master_ = "NOWHERE.KJV";
    EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
    EXPECT_EQ(LowerRow(1), "NOWHERE.KJV Not found.");
}

TEST_F(Verify, MostReferencedWordIsKeptAcrossPasses) {
    Write("ZANDORE.KJV", Entry("lord", 3));
    EndOn(VerifyConcordance(master_, result_));
    // A pass over entries without references keeps the word of the pass before.
    Write("ZANDORE.KJV",
          "\xff"
          "god\xfe"
          "\xff"
          "lamb\xfe");
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "lord 0 Word count is 2");
}

TEST_F(Verify, WordLongerThanEighteenBytesIsCountedOnceWithoutTheOrderTest) {
    // A converted file may hold long words; the pass must not read the tail as a word.
    Write("ZANDORE.KJV", Entry("b", 1) + Entry("abcdefghijklmnopqrstuvwxyz", 2) + Entry("c", 1));
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "b 1 Word count is 3");
}

}  // namespace
}  // namespace zd
