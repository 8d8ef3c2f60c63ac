// The merge of a book's runs into the master file, run in-process in a temporary directory.
#include "builder/merge.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder_fixture.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::ProgramExit;

namespace {

using namespace testing_builder;

struct Occurrence {
    std::string word;
    Ref ref;
};

std::string TempCord(const std::vector<Occurrence>& words) {
    std::string out;
    for (const Occurrence& o : words) out += Record(o.word, o.ref[0], o.ref[1], o.ref[2]);
    return out;
}

// A word as the merge step shows it: cut or filled out to 17 columns.
std::string Shown(std::string word) {
    word.resize(17, ' ');
    return word;
}

class Merge : public BuilderDir {
  protected:
    void MergeWords(const std::vector<Occurrence>& words) {
        Write("TempCord.txt", TempCord(words));
        EndOn(MergeBook(master_, merged_));
    }
};

TEST_F(Merge, FirstBookWithoutMasterMakesEveryWordAnEntry) {
    // Text order, with a word twice in one verse and references out of order.
    MergeWords({{"the", {3, 1, 2}},
                {"lord", {3, 1, 1}},
                {"the", {3, 1, 1}},
                {"the", {3, 1, 2}},
                {"and", {3, 2, 1}},
                {"lord", {3, 1, 1}}});
    EXPECT_EQ(
        Read("ZANDORE.KJV"),
        Encode({{"and", {{3, 2, 1}}}, {"lord", {{3, 1, 1}}}, {"the", {{3, 1, 1}, {3, 1, 2}}}}));
    EXPECT_FALSE(Exists("ZanDore.new"));
    EXPECT_TRUE(Exists("ASort.txt"));  // run files stay for the user to look at
}

TEST_F(Merge, EarlierBookReferencesGoBeforeTheLaterOnes) {
    Write("ZANDORE.KJV", Encode({{"god", {{5, 1, 1}, {7, 2, 2}}}, {"zion", {{9, 9, 9}}}}));
    MergeWords({{"god", {2, 3, 1}}, {"god", {2, 1, 4}}, {"god", {2, 3, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"god", {{2, 1, 4}, {2, 3, 1}, {5, 1, 1}, {7, 2, 2}}},
                                           {"zion", {{9, 9, 9}}}}));
}

TEST_F(Merge, ReferenceInsertedInTheMiddleAndAtTheEnd) {
    Write("ZANDORE.KJV", Encode({{"god", {{1, 1, 1}, {1, 9, 9}}}}));
    MergeWords({{"god", {1, 5, 5}}, {"god", {1, 200, 1}}, {"god", {1, 1, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"),
              Encode({{"god", {{1, 1, 1}, {1, 5, 5}, {1, 9, 9}, {1, 200, 1}}}}));
}

TEST_F(Merge, NewFirstAndNewLastEntries) {
    Write("ZANDORE.KJV", Encode({{"lamb", {{4, 1, 1}}}, {"moses", {{4, 2, 1}}}}));
    MergeWords({{"zeal", {3, 1, 1}}, {"aaron", {3, 1, 2}}, {"lamb", {3, 1, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"aaron", {{3, 1, 2}}},
                                           {"lamb", {{3, 1, 1}, {4, 1, 1}}},
                                           {"moses", {{4, 2, 1}}},
                                           {"zeal", {{3, 1, 1}}}}));
}

TEST_F(Merge, ApplePrecedesApplesauceFromEitherSide) {
    Write("ZANDORE.KJV", Encode({{"apple", {{2, 1, 1}}}}));
    MergeWords({{"applesauce", {1, 1, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"apple", {{2, 1, 1}}}, {"applesauce", {{1, 1, 1}}}}));

    Write("ZANDORE.KJV", Encode({{"applesauce", {{2, 1, 1}}}}));
    MergeWords({{"apple", {1, 1, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"apple", {{1, 1, 1}}}, {"applesauce", {{2, 1, 1}}}}));
}

TEST_F(Merge, MergingABookASecondTimeChangesNothing) {
    std::vector<Occurrence> book = {{"in", {1, 1, 1}},
                                    {"the", {1, 1, 1}},
                                    {"beginning", {1, 1, 1}},
                                    {"the", {1, 1, 2}},
                                    {"earth", {1, 1, 2}}};
    MergeWords(book);
    std::string once = Read("ZANDORE.KJV");
    MergeWords(book);
    EXPECT_EQ(Read("ZANDORE.KJV"), once);
}

TEST_F(Merge, BookWithoutRecordsLeavesTheMasterAlone) {
    Write("ZANDORE.KJV", Encode({{"word", {{1, 1, 1}}}}));
    MergeWords({});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"word", {{1, 1, 1}}}}));
    EXPECT_FALSE(Exists("ZanDore.new"));
    EXPECT_FALSE(Exists("ASort.txt"));
    // Without a master, the merge of an empty run makes an empty one: the build's verification
    // reads it and its next book merges into it.
    std::remove(Path("ZANDORE.KJV").c_str());
    MergeWords({});
    EXPECT_TRUE(Exists("ZANDORE.KJV"));
    EXPECT_EQ(Read("ZANDORE.KJV"), "");
    EXPECT_FALSE(Exists("ZanDore.new"));
}

TEST_F(Merge, TwoRunsInOneBookEachMergedIntoTheFileTheFirstLeft) {
    // 3,120 records fill run A; the 3,121st ("abide", then "zoo" again) lands in run B.
    std::vector<Occurrence> book;
    for (int i = 0; i < 3120; ++i) book.push_back({"zoo", {2, 1 + i / 150, 1 + i % 150}});
    book.push_back({"abide", {2, 30, 1}});
    book.push_back({"zoo", {2, 1, 1}});
    Write("ZANDORE.KJV", Encode({{"mid", {{3, 1, 1}}}, {"zoo", {{3, 1, 1}}}}));
    MergeWords(book);
    EXPECT_TRUE(Exists("BSort.txt"));
    Model want{{"abide", {{2, 30, 1}}}, {"mid", {{3, 1, 1}}}, {"zoo", {{3, 1, 1}}}};
    for (const Occurrence& o : book) want[o.word].insert(o.ref);
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode(want));
}

// Random books over a small vocabulary, merged one by one from the last to the first, give
// exactly the concordance of all their words; the master is larger than the reader's block.
TEST_F(Merge, ManyBooksAgreeWithTheModel) {
    std::mt19937 random(7);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 400; ++i) {
        std::string w;
        int len = 1 + static_cast<int>(random() % 16);
        for (int c = 0; c < len; ++c) w += static_cast<char>('a' + random() % 3);
        vocabulary.push_back(w);
    }
    Model want;
    for (int book = 12; book >= 1; --book) {
        std::vector<Occurrence> words;
        for (int i = 0; i < 2500; ++i) {
            Occurrence o{
                vocabulary[random() % vocabulary.size()],
                {book, 1 + static_cast<int>(random() % 50), 1 + static_cast<int>(random() % 40)}};
            words.push_back(o);
            want[o.word].insert(o.ref);
        }
        MergeWords(words);
    }
    std::string master = Read("ZANDORE.KJV");
    EXPECT_GT(master.size(), 64u * 1024);
    EXPECT_EQ(master, Encode(want));
}

TEST_F(Merge, ConverterFileWithTrailingZeroIsMergedAndEndsAtItsLastReference) {
    Write("ZANDORE.KJV", Encode({{"ab", {{2, 3, 16}}}}) + Bytes({0}));
    MergeWords({{"ab", {1, 1, 1}}});
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode({{"ab", {{1, 1, 1}, {2, 3, 16}}}}));
}

// Entry of "abc" with n references, from book 2 on, ascending.
std::string BigEntry(int n) {
    std::string out =
        "\xff"
        "abc\xfe";
    for (int i = 0; i < n; ++i)
        out += Bytes({2 + i / (200 * 200), 1 + (i / 200) % 200, 1 + i % 200});
    return out;
}

TEST_F(Merge, InsertionMayNotPass32760Bytes) {
    // "abc", 254 and 10,918 references hold 32,758 bytes; an insertion would make 32,761.
    Write("ZANDORE.KJV", BigEntry(10918));
    EXPECT_STOPS(MergeWords({{"abc", {1, 1, 1}}}), 1);
    // Written at the cursor, behind the two words of the step on row 3.
    EXPECT_EQ(LowerRow(3),
              Shown("abc") + Shown("abc") + "abc occurs too many times, must be excluded.");
    EXPECT_EQ(Read("ZANDORE.KJV"), BigEntry(10918));
    // The unfinished new master does not stay behind.
    EXPECT_FALSE(Exists("ZanDore.new"));
}

TEST_F(Merge, AppendMayReach32761BytesButNotPassIt) {
    Write("ZANDORE.KJV", BigEntry(10918));
    MergeWords({{"abc", {250, 1, 1}}});
    std::string grown = BigEntry(10918) + Bytes({250, 1, 1});
    EXPECT_EQ(Read("ZANDORE.KJV"), grown);  // 32,761 bytes held, written behind its marker

    EXPECT_STOPS(MergeWords({{"abc", {250, 1, 2}}}), 1);
    EXPECT_EQ(LowerRow(3), Shown("abc") + Shown("abc") + "Buffer overflow averted");
    EXPECT_EQ(Read("ZANDORE.KJV"), grown);
}

TEST_F(Merge, MasterEntryPastTheBufferIsRefusedNotTruncated) {
    Write("ZANDORE.KJV", BigEntry(10920));
    EXPECT_STOPS(MergeWords({{"abc", {1, 1, 1}}}), 1);
    // The first master entry is read before the first step: behind the status text.
    EXPECT_EQ(LowerRow(1), "Processing file ASort.txtBuffer overflow averted");
    EXPECT_EQ(Read("ZANDORE.KJV"), BigEntry(10920));
}

TEST_F(Merge, LostRunFile) {
    MergeMemory memory;
    EXPECT_STOPS(EndOn(MergeRun('C', memory, master_, merged_)), 1);
    EXPECT_EQ(LowerRow(1), "Processing file CSort.txtLost a merge input fileCSort.txt");
}

TEST_F(Merge, StepLineShowsBothWordsAndWhatsWrongForTheFourWords) {
    struct Case {
        const char* run_word;
        bool flagged;
    };
    for (Case c : {Case{"utterly", true}, Case{"various", true}, Case{"v", true},
                   Case{"violently", true}, Case{"utter", false}, Case{"variously", false}}) {
        std::remove(Path("ZANDORE.KJV").c_str());
        console::ClearWindow();
        MergeWords({{c.run_word, {1, 1, 1}}});
        // The last step shows the new entry's word as the master word and an empty run word.
        EXPECT_EQ(LowerRow(3),
                  c.flagged ? Shown(c.run_word) + Shown("") + "Whats wrong" : c.run_word)
            << c.run_word;
    }
}

TEST_F(Merge, WordTestFailureIsReportedAndTheEntryCarriedOver) {
    Write("ZANDORE.KJV",
          "\xff"
          "Abc\xfe" +
              Bytes({2, 1, 1}) +
              "\xff"
              "abc\xfe" +
              Bytes({2, 1, 1}));
    MergeWords({{"abc", {1, 1, 1}}});
    EXPECT_EQ(LowerRow(1), "Processing file ASort.txtfound another bug");
    EXPECT_EQ(Read("ZANDORE.KJV"),
              "\xff"
              "Abc\xfe" +
                  Bytes({2, 1, 1}) +
                  "\xff"
                  "abc\xfe" +
                  Bytes({1, 1, 1, 2, 1, 1}));
}

TEST_F(Merge, EveryStepsMessageGoesBehindTheWordsOnRow3) {
    // Three entries of bad words: each step shows the words, and each message is written
    // behind them on row 3, not where the message before left the cursor.
    std::string bad =
        "\xff"
        "Abc\xfe" +
        Bytes({2, 1, 1}) +
        "\xff"
        "Abd\xfe" +
        Bytes({2, 1, 1}) +
        "\xff"
        "Abe\xfe" +
        Bytes({2, 1, 1});
    Write("ZANDORE.KJV", bad);
    MergeWords({{"b", {1, 1, 1}}});
    EXPECT_EQ(LowerRow(3), Shown("b") + Shown("") + "found another bug");
    EXPECT_EQ(LowerRow(4), "");
    EXPECT_EQ(Read("ZANDORE.KJV"), bad +
                                       "\xff"
                                       "b\xfe" +
                                       Bytes({1, 1, 1}));
}

TEST_F(Merge, SetAsideEntryFailingTheWordTestIsReportedAndKept) {
    // A run word below a master word that begins below 'a' sets that entry aside.
    Write("ZANDORE.KJV",
          "\xff"
          "Zed\xfe" +
              Bytes({2, 1, 1}));
    Write("ASort.txt", Record("Abc", 1, 1, 1));
    MergeMemory memory;
    EndOn(MergeRun('A', memory, master_, merged_));
    // The next step shows the entry taken up again over the first 34 columns.
    EXPECT_EQ(LowerRow(3), Shown("Zed") + Shown("") + "Found a bugg");
    EXPECT_EQ(Read("ZANDORE.KJV"),
              "\xff"
              "Abc\xfe" +
                  Bytes({1, 1, 1}) +
                  "\xff"
                  "Zed\xfe" +
                  Bytes({2, 1, 1}));
}

TEST_F(Merge, MasterThatExistsButCannotBeReadIsNotReplaced) {
    testkit::MakeDir(Path("ZANDORE.KJV"));  // opening a directory fails with access denied
    EXPECT_STOPS(MergeWords({{"word", {1, 1, 1}}}), 5);
    EXPECT_TRUE(std::filesystem::is_directory(Path("ZANDORE.KJV")));
}

TEST_F(Merge, CountsPast16BitsAreKept) {
    // 40,000 words in one book: more than a signed 16-bit count holds.
    std::vector<Occurrence> book;
    Model want;
    for (int i = 0; i < 40000; ++i) {
        std::string w = {static_cast<char>('a' + i / 2000 % 26),
                         static_cast<char>('a' + i / 80 % 25), static_cast<char>('a' + i / 3 % 26),
                         static_cast<char>('a' + i % 3)};
        book.push_back({w, {1, 1 + i % 100, 1 + i % 7}});
        want[w].insert(book.back().ref);
    }
    MergeWords(book);
    EXPECT_GT(want.size(), 32767u);
    EXPECT_EQ(Read("ZANDORE.KJV"), Encode(want));
}

// Each run reference goes before the first one not below it, or nowhere when it is there, as a
// search from the start finds it, however many the run adds to the entry. A master entry whose
// references are out of order is refused.
TEST_F(Merge, RunReferencesGoWhereASearchFromTheStartPutsThem) {
    int refused = 0;
    std::mt19937 random(5);
    auto ref = [&] {
        return Ref{2 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 9), 1};
    };
    for (bool sorted : {false, true}) {
        for (int master_count : {1, 3, 60}) {
            std::vector<Ref> refs;
            for (int i = 0; i < master_count; ++i) refs.push_back(ref());
            if (sorted) {
                std::sort(refs.begin(), refs.end());
                refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
            }
            std::string entry =
                "\xff"
                "abc\xfe";
            for (const Ref& r : refs) entry += Bytes({r[0], r[1], r[2]});
            Write("ZANDORE.KJV", entry);
            // An entry's references out of order break the layout: the master is refused as it
            // is, since a search from the start could list a verse twice in it.
            if (!std::is_sorted(refs.begin(), refs.end()) ||
                std::adjacent_find(refs.begin(), refs.end()) != refs.end()) {
                Write("TempCord.txt", TempCord({{"abc", ref()}}));
                try {
                    EndOn(MergeBook(master_, merged_));
                    ADD_FAILURE() << "merged references out of order, " << master_count;
                } catch (const ProgramExit& stopped) {
                    EXPECT_EQ(stopped.status, 1);
                }
                EXPECT_EQ(Read("ZANDORE.KJV"), entry);
                ++refused;
                continue;
            }
            std::vector<Occurrence> book;
            std::multiset<Ref> run;  // a word twice in a verse: the second finds the first
            for (int i = 0; i < 50; ++i) run.insert(ref());
            for (const Ref& r : run) {
                book.push_back({"abc", r});
                auto at =
                    std::find_if(refs.begin(), refs.end(), [&](const Ref& m) { return m >= r; });
                if (at == refs.end() || *at != r) refs.insert(at, r);
            }
            book.push_back({"abd", {1, 1, 1}});
            MergeWords(book);
            std::string want =
                "\xff"
                "abc\xfe";
            for (const Ref& r : refs) want += Bytes({r[0], r[1], r[2]});
            want +=
                "\xff"
                "abd\xfe" +
                Bytes({1, 1, 1});
            EXPECT_EQ(Read("ZANDORE.KJV"), want) << sorted << " " << master_count;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zd::builder
