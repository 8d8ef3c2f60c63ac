// The run sort: slices of 3,120 records, the gap sort, the run files and their messages.
#include "builder/run_sort.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "scanner/scanner.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::ProgramExit;

namespace {

using namespace testing_builder;

// A distinct word for every n below 26^4: "aaaa", "aaab", ...
std::string WordOf(int n) {
    std::string w(4, 'a');
    for (int i = 3; i >= 0; --i, n /= 26) w[i] = static_cast<char>('a' + n % 26);
    return w;
}

std::vector<std::string> RecordsOf(const std::string& run_file) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 19 <= run_file.size(); i += 19)
        out.push_back(run_file.substr(i, 19));
    return out;
}

class RunSort : public BuilderDir {
  protected:
    int Sort() {
        SortMemory memory;
        int runs = 0;
        EndOn(WriteSortedRuns(memory, runs));
        return runs;
    }
};

TEST_F(RunSort, EmptyInputGivesNoRun) {
    Write("TempCord.txt", "");
    EXPECT_EQ(Sort(), 0);
    EXPECT_FALSE(Exists("ASort.txt"));
}

TEST_F(RunSort, MissingInputStopsWithItsMessage) {
    EXPECT_STOPS(Sort(), 1);
    EXPECT_EQ(LowerRow(1), "TempCord.txt - file not found");
}

TEST_F(RunSort, SliceBoundaryAt3120Records) {
    for (int count : {3120, 3121}) {
        std::string input;
        // Descending words, so that every slice is really sorted; record 1,725 straddles the
        // first 32,760-byte block (bytes 32,757 to 32,775).
        for (int i = count - 1; i >= 0; --i)
            input += Record(WordOf(i), 1, 1 + i % 200, 1 + i % 150);
        Write("TempCord.txt", input);
        ASSERT_EQ(Sort(), count == 3120 ? 1 : 2) << count;
        std::vector<std::string> a = RecordsOf(Read("ASort.txt"));
        ASSERT_EQ(a.size(), 3120u);
        // The first slice is the first 3,120 records of the input, in word order.
        std::vector<std::string> first = RecordsOf(input);
        first.resize(3120);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(a, first) << count;
        if (count == 3121) {
            EXPECT_EQ(Read("BSort.txt"), Record(WordOf(0), 1, 1, 1));
        }
        std::remove(Path("BSort.txt").c_str());
    }
    EXPECT_FALSE(Exists("CSort.txt"));
}

TEST_F(RunSort, RecordAcrossTheBlockBoundaryIsReadWhole) {
    std::string input;
    for (int i = 0; i < 1800; ++i) input += Record(i == 1724 ? "straddle" : "zz", 1, 2, 3);
    ASSERT_EQ(input.substr(32756, 8), "straddle");  // bytes 32,757 to 32,764 of the file
    Write("TempCord.txt", input);
    ASSERT_EQ(Sort(), 1);
    std::vector<std::string> a = RecordsOf(Read("ASort.txt"));
    ASSERT_EQ(a.size(), 1800u);
    EXPECT_EQ(a[0], Record("straddle", 1, 2, 3));
    EXPECT_EQ(a[1], Record("zz", 1, 2, 3));
}

TEST_F(RunSort, ShortWordsFirstAndOneWordTogether) {
    Write("TempCord.txt", Record("abd", 1, 1, 1) + Record("abc", 1, 1, 2) +
                              Record("abcd", 1, 1, 3) + Record("abc", 1, 1, 4));
    ASSERT_EQ(Sort(), 1);
    std::vector<std::string> a = RecordsOf(Read("ASort.txt"));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].substr(0, 4), std::string("abc\0", 4));
    EXPECT_EQ(a[1].substr(0, 4), std::string("abc\0", 4));
    EXPECT_EQ(a[2].substr(0, 4), "abcd");
    EXPECT_EQ(a[3].substr(0, 4), std::string("abd\0", 4));
}

TEST(SortSlice, GapsOf2PowerKMinus1LeaveEqualWordsInTheirOwnOrder) {
    // Four records: gap 3, then 1. The gap-3 exchange of slots 1 and 4 carries b/1 behind b/2,
    // and the strict comparison keeps it there: a, b/2, b/1, c. A stable sort would give b/1
    // first; this is the order the run files must hold.
    std::vector<std::string> in = {Record("b", 1, 1, 1), Record("b", 1, 1, 2), Record("c", 1, 1, 1),
                                   Record("a", 1, 1, 1)};
    std::vector<RecordSlot> table(kMaxSliceRecords);
    for (std::size_t i = 0; i < in.size(); ++i) {
        table[i][0] = 19;
        std::copy(in[i].begin(), in[i].end(), table[i].begin() + 1);
    }
    console::ClearScreen();
    SortSlice(table, 4);
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.emplace_back(table[i].begin() + 1, table[i].begin() + 20);
    EXPECT_EQ(out, (std::vector<std::string>{in[3], in[1], in[0], in[2]}));
    EXPECT_EQ(console::Row(1).substr(0, 18), "Sorting 4 Records.");
}

TEST(SortSlice, FullSliceShowsItsCountAndSortsBytesUnsigned) {
    std::vector<RecordSlot> table(kMaxSliceRecords);
    for (int i = 0; i < kMaxSliceRecords; ++i) {
        table[i][0] = 19;
        // Word bytes above 127 must sort after the letters.
        table[i][1] = static_cast<std::uint8_t>(i % 2 ? 0xe9 : 'a' + i % 26);
        table[i][2] = static_cast<std::uint8_t>('a' + (i * 7) % 26);
    }
    console::ClearScreen();
    SortSlice(table, kMaxSliceRecords);
    EXPECT_EQ(console::Row(1).substr(0, 21), "Sorting 3120 Records.");
    for (int i = 1; i < kMaxSliceRecords; ++i) {
        ASSERT_LE(std::string(table[i - 1].begin() + 1, table[i - 1].begin() + 17),
                  std::string(table[i].begin() + 1, table[i].begin() + 17))
            << "slot " << i;
    }
    EXPECT_EQ(table.back()[1], 0xe9);
}

TEST_F(RunSort, MoreThan26SlicesStopBeforeAnyRunIsWritten) {
    std::string input;
    input.reserve(81121 * 19);
    for (int i = 0; i < 81121; ++i) input += Record("many", 1, 1, 1 + i % 200);
    Write("TempCord.txt", input);
    Write("ASort.txt", "old");
    EXPECT_STOPS(Sort(), 1);
    EXPECT_EQ(LowerRow(1), "Book too large: more than 81120 words, 26 runs of 3120.");
    EXPECT_EQ(Read("ASort.txt"), "old");
}

TEST_F(RunSort, ExactlyTwentySixSlicesAreAccepted) {
    std::string input;
    input.reserve(81120 * 19);
    for (int i = 0; i < 81120; ++i) input += Record("many", 1, 1, 1 + i % 200);
    Write("TempCord.txt", input);
    EXPECT_EQ(Sort(), 26);
    EXPECT_EQ(Read("ZSort.txt").size(), 3120u * 19);
}

TEST_F(RunSort, RecordsThatWouldBreakTheMasterFileStopTheBook) {
    struct Case {
        std::string record;
        const char* shown;
    };
    const Case cases[] = {
        {Record("word", 1, 0, 5),
         "TempCord.txt record 2 (word 1:0:5) cannot go into the concordance."},
        {Record("word", 1, 254, 5),
         "TempCord.txt record 2 (word 1:254:5) cannot go into the concordance."},
        {Record("word", 255, 1, 5),
         "TempCord.txt record 2 (word 255:1:5) cannot go into the concordance."},
        {Record("", 1, 1, 5), "TempCord.txt record 2 ( 1:1:5) cannot go into the concordance."},
        {Record("wo\xfe", 1, 1, 5),
         "TempCord.txt record 2 (wo\xfe 1:1:5) cannot go into the concordance."},
    };
    for (const Case& c : cases) {
        console::ClearWindow();
        Write("TempCord.txt", Record("good", 1, 1, 1) + c.record);
        EXPECT_STOPS(Sort(), 1);
        EXPECT_EQ(LowerRow(1).substr(0, 70), std::string(c.shown).substr(0, 70));
        EXPECT_FALSE(Exists("ASort.txt"));
    }
}

TEST_F(RunSort, FullDiskWritingARunStopsWithItsMessage) {
    std::string input;
    for (int i = 0; i < 200; ++i) input += Record("word", 1, 1, 1 + i % 150);
    Write("TempCord.txt", input);
    // A file-size limit below the run's 3,800 bytes makes its write short, as a full disk does.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool stopped = false;
    try {
        Sort();
    } catch (const ProgramExit& s) {
        stopped = s.status == 1;
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(LowerRow(1), "Writing ASort.txt.Write error 0 on ASort.txt");
}

TEST_F(RunSort, StatusLineAfterTheLastRun) {
    Write("TempCord.txt", Record("one", 1, 1, 1));
    ASSERT_EQ(Sort(), 1);
    EXPECT_EQ(LowerRow(1), "Reading input from buffer.");
}

// The gap sort as its rule says, on the slots themselves: for each gap 2^k - 1 below n, slot
// i + gap is exchanged with slot i while its first 16 bytes are smaller, then with i - gap...
void ReferenceGapSort(std::vector<RecordSlot>& table, int n) {
    int gap = 1;
    while (gap <= n) gap *= 2;
    for (;;) {
        gap = (gap - 1) / 2;
        if (gap == 0) break;
        for (int i = 1; i <= n - gap; ++i) {
            for (int j = i; j >= 1; j -= gap) {
                if (std::memcmp(table[j + gap - 1].data() + 1, table[j - 1].data() + 1, 16) >= 0)
                    break;
                std::swap(table[j - 1], table[j + gap - 1]);
            }
        }
    }
}

TEST(SortSlice, EqualWordsEndWhereTheGapSortOnTheSlotsLeavesThem) {
    // Few words and many references, so that most comparisons are ties; words that differ only
    // after byte 8 or in byte 16, bytes above 127; sizes around the gaps and the slice's end.
    std::mt19937 random(5);
    const std::vector<std::string> words = {"a",
                                            "ab",
                                            "abc",
                                            "abcdefgh",
                                            "abcdefghi",
                                            "abcdefghij",
                                            "\xe9t\xe9",
                                            "zzzzzzzzzzzzzzzz",
                                            "zzzzzzzzzzzzzzzy",
                                            "lord",
                                            "\x01",
                                            "\xfd\xfd"};
    for (int n :
         {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 2047, 2048, 3119, 3120}) {
        for (int distinct : {1, 3, 12}) {
            std::vector<RecordSlot> table(kMaxSliceRecords);
            for (int k = 0; k < n; ++k) {
                std::string r =
                    Record(words[random() % distinct], 1 + k / 250, 1 + k / 2 % 125, 1 + k % 2);
                table[k][0] = 19;
                std::copy(r.begin(), r.end(), table[k].begin() + 1);
            }
            std::vector<RecordSlot> want = table;
            ReferenceGapSort(want, n);
            console::ClearScreen();
            SortSlice(table, n);
            ASSERT_EQ(table, want) << n << " records of " << distinct << " words";
        }
    }
}

TEST_F(RunSort, RunFilesHoldTheGapSortsOrderOfEqualWords) {
    // Two slices of records of five words, every word many times with other references: the
    // run files must hold each slice in the order the gap sort on the slots leaves it.
    std::mt19937 random(23);
    const std::string words[] = {"and", "lord", "lordship", "abcdefghijklmnop", "abcdefghijklmnoq"};
    std::string input;
    for (int k = 0; k < kMaxSliceRecords + 1500; ++k) {
        input += Record(words[random() % 5], 1 + k / 3000, 1 + k / 20 % 150, 1 + k % 20);
    }
    Write("TempCord.txt", input);
    ASSERT_EQ(Sort(), 2);
    std::vector<std::string> all = RecordsOf(input);
    for (int run = 0; run < 2; ++run) {
        int first = run * kMaxSliceRecords;
        int n = std::min<int>(kMaxSliceRecords, static_cast<int>(all.size()) - first);
        std::vector<RecordSlot> table(kMaxSliceRecords);
        for (int k = 0; k < n; ++k) {
            table[k][0] = 19;
            std::copy(all[first + k].begin(), all[first + k].end(), table[k].begin() + 1);
        }
        ReferenceGapSort(table, n);
        std::string want;
        for (int k = 0; k < n; ++k) want.append(table[k].begin() + 1, table[k].begin() + 20);
        EXPECT_EQ(Read(run == 0 ? "ASort.txt" : "BSort.txt"), want) << run;
    }
}

// The records are taken many in a row where nothing else can happen; wherever that could part
// from taking them one by one (a record across the 32,760-byte block, the last whole records of
// a block or of the input, a full slice, a refused record among them, bytes of no whole record
// at the end) the runs and the stop must be those of the rule: slices of 3,120 in input order,
// each in the gap sort's order, and the first refused record's number.
TEST_F(RunSort, RecordsTakenInARowEndAndStopWhereTheRuleSays) {
    const int per_block =
        kSortReadBlock / scanner::kWordRecordSize;  // 1,724 whole, the next straddles
    const int slice = kMaxSliceRecords;
    for (int count : {1, 2, per_block - 1, per_block, per_block + 1, per_block + 2, slice - 1,
                      slice, slice + 1, 2 * per_block - 1, 2 * per_block + 1, 2 * slice + 3}) {
        for (int bad : {-1, 0, 1, per_block - 2, per_block - 1, per_block, per_block + 1, slice - 1,
                        slice, count - 2, count - 1}) {
            if (bad >= count || (bad < -1)) continue;
            for (int tail : {0, 1, 18}) {
                SCOPED_TRACE(std::to_string(count) + " records, refused " + std::to_string(bad) +
                             ", " + std::to_string(tail) + " bytes behind");
                std::vector<std::string> records;
                for (int k = 0; k < count; ++k) {
                    records.push_back(k == bad ? Record("bad", 1, 0, 1)
                                               : Record(WordOf((k * 7919) % 600), 1, 1 + k % 200,
                                                        1 + k / 200 % 150));
                }
                std::string input;
                for (const std::string& r : records) input += r;
                input += std::string(static_cast<std::size_t>(tail), 'q');
                Write("TempCord.txt", input);
                for (char run = 'A'; run <= 'D'; ++run)
                    std::remove(Path(scanner::RunFileName(run)).c_str());
                console::ClearWindow();
                const int taken = bad < 0 ? count : bad;  // the records before the stop
                const int runs = bad < 0 ? (count + slice - 1) / slice : bad / slice;
                if (bad < 0) {
                    ASSERT_EQ(Sort(), runs);
                } else {
                    EXPECT_STOPS(Sort(), 1);
                    EXPECT_EQ(LowerRow(1), "TempCord.txt record " + std::to_string(bad + 1) +
                                               " (bad 1:0:1) cannot go into the concordance.");
                }
                for (int run = 0; run < 4; ++run) {
                    const std::string name = scanner::RunFileName(static_cast<char>('A' + run));
                    if (run >= runs) {
                        EXPECT_FALSE(Exists(name)) << name;
                        continue;
                    }
                    const int n = std::min(slice, taken - run * slice);
                    std::vector<RecordSlot> table(kMaxSliceRecords);
                    for (int k = 0; k < n; ++k) {
                        const std::string& r = records[static_cast<std::size_t>(run * slice + k)];
                        table[k][0] = 19;
                        std::copy(r.begin(), r.end(), table[k].begin() + 1);
                    }
                    ReferenceGapSort(table, n);
                    std::string want;
                    for (int k = 0; k < n; ++k)
                        want.append(table[k].begin() + 1, table[k].begin() + 20);
                    EXPECT_EQ(Read(name), want) << name;
                }
            }
        }
    }
}

TEST_F(RunSort, EveryRecordIsTestedByTheRuleOfItsBytes) {
    // Records with bytes that end words, entries or the data anywhere in them: refused when the
    // word is empty, a byte of it before its first 0 is 254 or 255, or a reference byte is 0,
    // 254 or 255; a separator behind the word's first 0 is no part of it.
    std::mt19937 random(11);
    const int values[] = {0, 1, 'a', 0x7f, 0x80, 0xfd, 0xfe, 0xff};
    for (int k = 0; k < 300; ++k) {
        std::string record(19, 'a');
        for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes) {
            record[random() % 19] = static_cast<char>(values[random() % 8]);
        }
        auto byte = [&](int i) { return static_cast<std::uint8_t>(record[i]); };
        bool fits = byte(0) != 0;
        for (int i = 0; i < 16 && byte(i) != 0; ++i) fits &= byte(i) < 0xfe;
        for (int i = 16; i < 19; ++i) fits &= byte(i) != 0 && byte(i) < 0xfe;
        Write("TempCord.txt", Record("good", 1, 1, 1) + record);
        std::remove(Path("ASort.txt").c_str());
        console::ClearWindow();
        if (fits) {
            ASSERT_EQ(Sort(), 1) << k;
            EXPECT_EQ(Read("ASort.txt").size(), 38u) << k;
            continue;
        }
        EXPECT_STOPS(Sort(), 1);
        std::string word = record.substr(0, std::min(record.find('\0'), std::size_t{16}));
        std::string shown = "TempCord.txt record 2 (" + word + " " + std::to_string(byte(16)) +
                            ":" + std::to_string(byte(17)) + ":" + std::to_string(byte(18)) +
                            ") cannot go into the concordance.";
        EXPECT_EQ(LowerRow(1), shown.substr(0, 80)) << k;  // the row is 80 columns wide
        EXPECT_FALSE(Exists("ASort.txt")) << k;
    }
}

}  // namespace
}  // namespace zd::builder
