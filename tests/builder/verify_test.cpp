// The verification pass over the master file, run in-process in a temporary directory.
#include "builder/verify.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "platform/block_reader.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::MemoryReader;
using platform::ProgramExit;

namespace {

using concordance::ConcordanceEntry;
using concordance::Damage;
using concordance::EntryReader;
using concordance::ReadStatus;
using namespace testing_builder;

std::string Entry(const std::string& word, int references) {
    std::string out = "\xff" + word + "\xfe";
    for (int i = 0; i < references; ++i) out += Bytes({1, 1 + i / 200, 1 + i % 200});
    return out;
}

class Verify : public BuilderDir {
  protected:
    // Rows r and r + 1 as one line: the line that begins on row r of a cleared window, and
    // goes on below when longer than a row.
    static std::string Line(int r) {
        std::string line = console::Row(r + 5) + console::Row(r + 6);
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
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

TEST_F(Verify, PrefixesPassAndAWordTwiceIsASortError) {
    Write("ZANDORE.KJV", Entry("ab", 1) + Entry("abc", 1) + Entry("abcd", 2) + Entry("abd", 1));
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "abcd 2 Word count is 4");
    // Words stand strictly ascending: the same word twice is out of order.
    Write("ZANDORE.KJV", Entry("abc", 1) + Entry("abc", 1) + Entry("abcd", 2));
    EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
    EXPECT_EQ(Read("BadWord"), ",,abc,abc\r\n");
    EXPECT_EQ(LowerRow(12), "abc,abc sort error");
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
    // A pass over no entries keeps the word of the pass before.
    Write("ZANDORE.KJV", "");
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "lord 0 Word count is 0");
}

TEST_F(Verify, AWordLongerThanEighteenBytesIsAnEntryLikeAnyOther) {
    // A converted file may hold long words: counted, and held to the order whole.
    Write("ZANDORE.KJV", Entry("b", 1) + Entry("bcdefghijklmnopqrstuvwxyz", 2) + Entry("c", 1));
    EndOn(VerifyConcordance(master_, result_));
    EXPECT_EQ(LowerRow(3), "bcdefghijklmnopqrstuvwxyz 2 Word count is 3");
    Write("ZANDORE.KJV", Entry("b", 1) + Entry("abcdefghijklmnopqrstuvwxyz", 2) + Entry("c", 1));
    EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
    EXPECT_EQ(Read("BadWord"), ",,b,abcdefghijklmnopqrstuvwxyz\r\n");
}

// Any other break of the layout is named on rows 12 and 13 as the merge and zdfind name it, row 1
// showing the last entry counted.
TEST_F(Verify, DamageIsNamedAsTheCheckingReaderNamesIt) {
    struct Case {
        const char* what;
        std::string master;
        std::string row13;
    } cases[] = {
        {"no references", Entry("a", 1) + Entry("b", 0) + Entry("c", 1),
         "the entry of \"b\" has no references."},
        {"a 255 in a word", Entry("a", 1) + "\xff" + "b\xff" + "c\xfe" + Bytes({1, 1, 1}),
         "an entry marker inside the word that begins at offset 7 (its 254 is missing)."},
        {"references out of order", Entry("a", 1) + "\xff" + "b\xfe" + Bytes({1, 2, 1, 1, 1, 9}),
         "reference 1 1:9 of \"b\" does not sort after 1 2:1 before it."},
        {"a cut reference", Entry("a", 1) + "\xff" + "b\xfe" + Bytes({1, 2}),
         "the file ends inside a reference of \"b\"."},
    };
    for (const Case& c : cases) {
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
        Write("ZANDORE.KJV", c.master);
        EXPECT_STOPS(EndOn(VerifyConcordance(master_, result_)), 1);
        EXPECT_TRUE(LowerRow(12).starts_with("ZANDORE.KJV is damaged at offset ")) << c.what;
        EXPECT_EQ(LowerRow(13), c.row13) << c.what;
        EXPECT_EQ(LowerRow(1), "a 1") << c.what;
        EXPECT_EQ(LowerRow(3).find("Word count"), std::string::npos) << c.what;
    }
}

// What the pass must find in a master: the entries of the checking reader over the same bytes in
// memory, shown and counted as the pass shows them, and its first damage.
struct ModelPass {
    std::int64_t word_count = 0;
    std::int64_t highest = 0;
    std::string most_referenced;
    std::string row1;      // the last entry counted: its word and count
    std::string bad_word;  // the "BadWord" line of a sort error, else empty
    std::string row12;     // a stop's row 12, else empty
    std::string row13;     // a damage's reason on row 13
    bool stopped() const { return !row12.empty(); }
};

ModelPass ModelVerify(const std::string& file, const std::string& most_before) {
    ModelPass m;
    m.most_referenced = most_before;
    MemoryReader source(file);
    EntryReader<MemoryReader> reader(source);
    ConcordanceEntry entry;
    std::string previous[3];
    for (;;) {
        const ReadStatus status = reader.Next(entry);
        if (status == ReadStatus::kEnd) return m;
        if (status == ReadStatus::kDamaged) {
            const Damage& damage = reader.damage();
            if (damage.word_order) {
                m.bad_word =
                    previous[2] + "," + previous[1] + "," + previous[0] + "," + entry.word + "\r\n";
                m.row12 = previous[0] + "," + entry.word + " sort error";
            } else {
                m.row12 = "ZANDORE.KJV is damaged at offset " + std::to_string(damage.offset) + ":";
                m.row13 = damage.reason + ".";
            }
            return m;
        }
        previous[2] = previous[1];
        previous[1] = previous[0];
        previous[0] = entry.word;
        const auto references = static_cast<std::int64_t>(entry.references.size() / 3);
        m.row1 = entry.word + " " + std::to_string(references);
        if (references > m.highest) {
            m.highest = references;
            m.most_referenced = entry.word;
        }
        ++m.word_count;
    }
}

// Masters made to part a pass over the file in blocks from the reader over its bytes in memory:
// entries mostly in order, words of 1 to 22 bytes (some with a 255 or a 0 inside), runs of
// ascending references long and short, 255s and 0s off the stride, zero-filled stretches (none
// of these in a third of them, few in another), cut anywhere; sizes across the 32,000-byte
// blocks.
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
        int references = pick(40) == 0 ? pick(12000) : 1 + pick(12);
        for (int r = 0, k = pick(1000); r < references; ++r, k += 1 + pick(5)) {
            out += Bytes({1 + k / 40000, 1 + k / 200 % 200, 1 + k % 200});
        }
        if (kind >= 5 && kind < 8) out += Bytes({1, pick(2) ? 0xff : 0});  // off the stride
    }
    out.resize(size);
    return out;
}

TEST_F(Verify, EveryPassFindsWhatTheCheckingReaderFinds) {
    std::mt19937 random(17);
    std::vector<std::size_t> sizes = {0, 1, 18, 19, 31999, 32000, 32001, 64000, 64019};
    for (int k = 0; k < 120; ++k) sizes.push_back(random() % 140000);
    int damaged = 0, sort_errors = 0;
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
        ASSERT_EQ(stopped, want.stopped()) << size;
        EXPECT_EQ(Read("BadWord"), want.bad_word) << size;
        std::string row1 = LowerRow(1);
        // The figures of the entries counted, up to the damage when there is one.
        EXPECT_EQ(result.word_count, want.word_count) << size;
        EXPECT_EQ(result.highest_count, want.highest) << size;
        EXPECT_EQ(result.most_referenced, want.most_referenced) << size;
        EXPECT_EQ(row1, want.row1) << size;
        if (stopped) {
            // A sort error's line may go on to row 13; a damage's heading is row 12 alone.
            if (want.row13.empty()) {
                EXPECT_EQ(Line(12), want.row12) << size;
            } else {
                EXPECT_EQ(LowerRow(12), want.row12) << size;
                EXPECT_EQ(Line(13), want.row13) << size;
            }
            damaged += !want.row13.empty();
            sort_errors += want.row13.empty();
            continue;
        }
        EXPECT_EQ(LowerRow(3), want.most_referenced + " " + std::to_string(want.highest) +
                                   " Word count is " + std::to_string(want.word_count))
            << size;
    }
    EXPECT_GT(damaged, 20);
    EXPECT_GT(sort_errors, 5);
}

TEST_F(Verify, EntriesAtTheBlockEdgesAreReadAsTheRulesSay) {
    // An entry of a word of w bytes and r references placed so that its word, its 254 or its
    // references meet byte 32,000 of the file at every offset, after a filler entry; behind it a
    // 255 and another entry, a 0 (damage: the file goes on) or a 1 (damage: a reference cut).
    for (int word_length : {1, 8, 17, 18, 19}) {
        for (int references : {0, 1, 7, 8, 9, 40}) {
            for (int end_marker : {0xff, 0x00, 0x01}) {
                for (int offset = -30; offset <= 30; ++offset) {
                    std::string tail = "\xff" + std::string(word_length, 'q') + "\xfe";
                    for (int r = 0; r < references; ++r) tail += Bytes({2, 3, 4 + r});
                    tail += Bytes({end_marker}) + "r\xfe" + Bytes({5, 6, 7});
                    // The filler: a word of 1 to 3 bytes and ascending references, up to where
                    // the tail must start.
                    const std::size_t start = static_cast<std::size_t>(
                        32000 + offset - static_cast<long>(tail.size()) / 2);
                    const std::size_t filler_word = 1 + (start - 3) % 3;
                    std::string file = "\xff" + std::string(filler_word, 'a') + "\xfe";
                    for (int k = 0; file.size() < start; ++k) {
                        file += Bytes({1, 1 + k / 200, 1 + k % 200});
                    }
                    ASSERT_EQ(file.size(), start);
                    file += tail;
                    Write("ZANDORE.KJV", file);
                    ModelPass want = ModelVerify(file, "");
                    VerifyResult result;
                    console::ClearScreen();
                    console::Window(1, 6, 80, 25);
                    bool stopped = false;
                    try {
                        EndOn(VerifyConcordance(master_, result));
                    } catch (const ProgramExit&) {
                        stopped = true;
                    }
                    std::string name = std::to_string(word_length) + "/" +
                                       std::to_string(references) + "/" +
                                       std::to_string(end_marker) + "/" + std::to_string(offset);
                    ASSERT_EQ(stopped, want.stopped()) << name;
                    EXPECT_EQ(Read("BadWord"), want.bad_word) << name;
                    EXPECT_EQ(LowerRow(12), want.row12) << name;
                    EXPECT_EQ(Line(13), want.row13) << name;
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
