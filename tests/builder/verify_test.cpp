// The verification pass over the master file, run in-process in a temporary directory.
#include "builder/verify.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "concordance/record.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::ProgramExit;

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

// The pass as the rules say it, one byte at a time over the file (bytes behind its end are 0),
// with every word compared to each of the three before it: what the verification must find.
struct ModelPass {
    std::int64_t word_count = 0;
    std::int64_t highest = 0;
    std::string most_referenced;
    std::string row1;      // the last entry counted: its word and count
    std::string bad_word;  // the "BadWord" line of a sort error, else empty
    std::string row12;     // the two words row 12 shows on a sort error
};

ModelPass ModelVerify(const std::string& file, const std::string& most_before) {
    ModelPass m;
    m.most_referenced = most_before;
    auto at = [&](std::size_t i) -> std::uint8_t {
        return i < file.size() ? static_cast<std::uint8_t>(file[i]) : 0;
    };
    std::string previous[3];
    std::size_t i = 0;
    for (;;) {
        while (at(i) == 0xff) ++i;
        if (at(i) == 0) break;
        std::string word;
        while (at(i) != 0xfe && word.size() < 18) {
            if (at(i) != 0xff) word.push_back(static_cast<char>(at(i)));
            ++i;
        }
        if (at(i) != 0xfe) {
            while (at(i) != 0xfe && at(i) != 0) ++i;
            while (at(i) != 0xff && at(i) != 0) ++i;
            ++m.word_count;
            continue;
        }
        if (concordance::CompareWords(word, previous[0]) < 0 ||
            concordance::CompareWords(word, previous[1]) < 0 ||
            concordance::CompareWords(word, previous[2]) < 0) {
            m.bad_word = previous[2] + "," + previous[1] + "," + previous[0] + "," + word + "\r\n";
            m.row12 = previous[0] + "," + word;
            return m;
        }
        previous[2] = previous[1];
        previous[1] = previous[0];
        previous[0] = word;
        ++i;
        std::int64_t references = 0;
        while (at(i) != 0xff && at(i) != 0) {
            i += 3;
            ++references;
        }
        m.row1 = word + " " + std::to_string(references);
        if (references > m.highest) {
            m.highest = references;
            m.most_referenced = word;
        }
        ++m.word_count;
    }
    return m;
}

// Masters made to part a fast pass from the byte-by-byte one: entries in order or not, words of
// 1 to 22 bytes (some with a 255 or a 0 inside), runs of references long and short, 255s and
// 0s off the stride, zero-filled stretches (none of these in a third of them, few in another),
// cut anywhere; sizes across the 32,000-byte blocks.
std::string RandomMaster(std::mt19937& random, std::size_t size) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string out;
    std::string word = "a";
    int damage = pick(3);  // none, now and then, often
    while (out.size() < size) {
        int kind = damage == 0 ? 100 : pick(damage == 1 ? 1000 : 100);
        if (kind < 1) {
            out += std::string(pick(3) == 0 ? 32000 : pick(40) + 1, '\0');
            continue;
        }
        // Mostly ascending words, sometimes a step back.
        if (pick(150) == 0 && word.size() > 1) {
            word.pop_back();
        } else if (word.back() == 'z' || (pick(3) == 0 && word.size() < 22)) {
            word.push_back(static_cast<char>('a' + pick(26)));
        } else {
            word.back() = static_cast<char>(std::min(word.back() + 1 + pick(3), int{'z'}));
        }
        std::string shown = word;
        std::size_t place = static_cast<std::size_t>(pick(static_cast<int>(shown.size())));
        if (kind < 3) shown.insert(shown.begin() + static_cast<long>(place), '\xff');
        if (kind == 3) shown[place] = '\0';
        if (kind == 4) shown[place] = static_cast<char>(0x80 + pick(0x7e));
        out += (pick(10) == 0 ? "\xff\xff" : "\xff") + shown + "\xfe";
        int references = pick(40) == 0 ? pick(12000) : pick(12);
        for (int r = 0; r < references; ++r) {
            out += Bytes({1 + pick(66), 1 + pick(150), 1 + pick(176)});
        }
        if (kind >= 5 && kind < 8) out += Bytes({1, pick(2) ? 0xff : 0});  // off the stride
    }
    out.resize(size);
    return out;
}

TEST_F(Verify, EveryPassFindsWhatTheByteByByteRulesFind) {
    std::mt19937 random(17);
    std::vector<std::size_t> sizes = {0, 1, 18, 19, 31999, 32000, 32001, 64000, 64019};
    for (int k = 0; k < 120; ++k) sizes.push_back(random() % 140000);
    for (std::size_t size : sizes) {
        std::string file = RandomMaster(random, size);
        Write("ZANDORE.KJV", file);
        ModelPass want = ModelVerify(file, "before");
        VerifyResult result;
        result.most_referenced = "before";
        bool stopped = false;
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
        try {
            EndOn(VerifyConcordance(master_, result));
        } catch (const ProgramExit& exit) {
            stopped = true;
            EXPECT_EQ(exit.status, 1) << size;
        }
        ASSERT_EQ(stopped, !want.bad_word.empty()) << size;
        EXPECT_EQ(Read("BadWord"), want.bad_word) << size;
        std::string row1 = LowerRow(1);
        if (stopped) {
            EXPECT_EQ(LowerRow(12), want.row12 + " sort error") << size;
            EXPECT_EQ(row1, want.row1) << size;
            continue;
        }
        EXPECT_EQ(result.word_count, want.word_count) << size;
        EXPECT_EQ(result.highest_count, want.highest) << size;
        EXPECT_EQ(result.most_referenced, want.most_referenced) << size;
        EXPECT_EQ(row1, want.row1) << size;
        EXPECT_EQ(LowerRow(3), want.most_referenced + " " + std::to_string(want.highest) +
                                   " Word count is " + std::to_string(want.word_count))
            << size;
    }
}

TEST_F(Verify, EntriesAtTheBlockEdgesAreReadAsTheRulesSay) {
    // An entry of a word of w bytes and r references placed so that its word, its 254 or its
    // references meet byte 32,000 of the file at every offset, after a filler entry.
    for (int word_length : {1, 8, 17, 18, 19}) {
        for (int references : {0, 1, 7, 8, 9, 40}) {
            for (int end_marker : {0xff, 0x00, 0x01}) {
                for (int offset = -30; offset <= 30; ++offset) {
                    std::string tail = "\xff" + std::string(word_length, 'q') + "\xfe";
                    for (int r = 0; r < references; ++r) tail += Bytes({2, 3, 4});
                    tail += Bytes({end_marker}) + "r\xfe" + Bytes({5, 6, 7});
                    // The filler: a word, then references up to where the tail must start.
                    long start = 32000 + offset - static_cast<long>(tail.size()) / 2;
                    std::string file =
                        "\xff"
                        "a\xfe";
                    while (static_cast<long>(file.size()) + 3 <= start) file += Bytes({1, 1, 1});
                    file += std::string(static_cast<std::size_t>(start) - file.size(), 'p');
                    file += tail;
                    Write("ZANDORE.KJV", file);
                    ModelPass want = ModelVerify(file, "");
                    VerifyResult result;
                    try {
                        EndOn(VerifyConcordance(master_, result));
                    } catch (const ProgramExit&) {
                        result.word_count = -1;
                    }
                    std::string name = std::to_string(word_length) + "/" +
                                       std::to_string(references) + "/" +
                                       std::to_string(end_marker) + "/" + std::to_string(offset);
                    if (!want.bad_word.empty()) {
                        EXPECT_EQ(result.word_count, -1) << name;
                        EXPECT_EQ(Read("BadWord"), want.bad_word) << name;
                        continue;
                    }
                    EXPECT_EQ(result.word_count, want.word_count) << name;
                    EXPECT_EQ(result.highest_count, want.highest) << name;
                    EXPECT_EQ(result.most_referenced, want.most_referenced) << name;
                    EXPECT_EQ(LowerRow(1), want.row1) << name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zd::builder

namespace zd::builder {
namespace {

using namespace testing_builder;

// The verification reads the whole master and holds it to its record: a master cut, after the
// merge wrote it, at an entry's end is a concordance in order and would pass.
TEST_F(BuilderDir, VerificationHoldsTheMasterToItsRecord) {
    const std::string whole = Bytes({255, 'a', 254, 1, 1, 1, 255, 'b', 254, 1, 1, 2});
    concordance::Checksum sum;
    sum.Add(whole);
    const concordance::MasterState written{whole.size(), sum.Value()};
    struct Case {
        std::string master;
        std::string row13;  // empty: the pass ends as always
    } cases[] = {
        {whole, ""},
        {whole.substr(0, 6), "it holds 6 bytes, but 12 were written."},
        {whole + '\0', "it holds 13 bytes, but 12 were written."},
        {whole.substr(0, 11) + '\3',
         "its 12 bytes are not the bytes written (the checksum differs)."},
    };
    for (const Case& c : cases) {
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
        Write("ZANDORE.KJV", c.master);
        concordance::RecordWriter record;
        ASSERT_EQ(record.Clear(master_), 0);
        ASSERT_EQ(record.Put(written), 0);
        VerifyResult result;
        if (c.row13.empty()) {
            EndOn(VerifyConcordance(master_, result));
            EXPECT_EQ(LowerRow(3), "a 1 Word count is 2");
            continue;
        }
        EXPECT_STOPS(EndOn(VerifyConcordance(master_, result)), 1);
        EXPECT_EQ(LowerRow(12), master_ + " does not match its record:");
        EXPECT_EQ(LowerRow(13), c.row13);
        EXPECT_EQ(LowerRow(3).find("Word count"), std::string::npos);
    }
}

}  // namespace
}  // namespace zd::builder
