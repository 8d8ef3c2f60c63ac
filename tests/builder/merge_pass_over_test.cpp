// The merge's pass-over (master entries a run does not touch copied without a step each) held
// to the merge taken step by step (ZANDORE_MERGE_BY_STEP): the same masters, the same screen
// after every run, the same stops, on the cases where the two could part: flagged words among
// the entries passed over, entries across the read block's edge, the writer's buffer filled
// exactly at an entry's end, entries near the entry buffer's limit; on a screen drawn live as
// well, where the pass-over may show only pictures the steps show.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "book_text.h"
#include "builder_fixture.h"
#include "drive_c.h"
#include "platform/console_internal.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::builder {

namespace console = platform::console;
using platform::EndOn;
using platform::ProgramExit;

namespace {

using namespace testing_builder;

struct RunRecord {
    std::string word;
    Ref ref;
};

// A run file: its records sorted by their words as the run sort sorts them; the references of
// one word in the order given, which the run sort does not judge either.
std::string RunFile(std::vector<RunRecord> records) {
    std::stable_sort(records.begin(), records.end(), [](const RunRecord& a, const RunRecord& b) {
        return concordance::WordLess(a.word, b.word);
    });
    std::string out;
    for (const RunRecord& r : records) out += Record(r.word, r.ref[0], r.ref[1], r.ref[2]);
    return out;
}

struct Case {
    const char* name;
    std::string master;                        // empty: no master at the start
    std::vector<std::vector<RunRecord>> runs;  // merged one after another
};

// What a case leaves: the master and the screen after every run, and the stop that ended it;
// on a watched screen also every picture a live display could draw (the screen at each change,
// kept as a hash, the same one twice in a row once).
struct Outcome {
    std::vector<std::string> masters;
    std::vector<std::string> screens;
    int stop = -1;
    bool new_master_left = false;
    std::uint64_t passed_over = 0;
    std::vector<std::size_t> pictures;
};

std::vector<std::size_t>* g_pictures = nullptr;

void TakePicture() {
    std::string screen;
    for (int r = 1; r <= console::kRows; ++r) screen += console::Row(r);
    std::size_t picture = std::hash<std::string>{}(screen);
    if (g_pictures->empty() || g_pictures->back() != picture) g_pictures->push_back(picture);
}

// True when every picture of `part` is in `whole`, in the same order.
bool InOrderWithin(const std::vector<std::size_t>& part, const std::vector<std::size_t>& whole) {
    std::size_t at = 0;
    for (std::size_t picture : part) {
        while (at < whole.size() && whole[at] != picture) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

std::string Entry(const std::string& word, int references, int book) {
    std::string out = "\xff" + word + "\xfe";
    for (int i = 0; i < references; ++i)
        out += Bytes({book + i / (200 * 200), 1 + (i / 200) % 200, 1 + i % 200});
    return out;
}

// Words of `length` letters that sort in the order of n.
std::string Word(const std::string& prefix, int n, int length = 5) {
    std::string w = prefix;
    for (int k = length - 1; k >= 0; --k) {
        int d = n;
        for (int j = 0; j < k; ++j) d /= 26;
        w += static_cast<char>('a' + d % 26);
    }
    return w;
}

class MergePassOver : public BuilderDir {
  protected:
    void TearDown() override {
        ::unsetenv("ZANDORE_MERGE_BY_STEP");
        console::internal::SetChangeHook(nullptr);
    }

    Outcome Merge(const Case& c, bool by_step, bool watched) {
        Outcome out;
        g_pictures = &out.pictures;
        console::internal::SetChangeHook(watched ? TakePicture : nullptr);
        if (by_step) {
            ::setenv("ZANDORE_MERGE_BY_STEP", "1", 1);
        } else {
            ::unsetenv("ZANDORE_MERGE_BY_STEP");
        }
        std::remove(Path("ZANDORE.KJV").c_str());
        std::remove(Path("ZanDore.new").c_str());
        if (!c.master.empty()) Write("ZANDORE.KJV", c.master);
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
        MergeLog log;
        MergeMemory memory;
        for (const std::vector<RunRecord>& run : c.runs) {
            Write("ASort.txt", RunFile(run));
            try {
                EndOn(MergeRun('A', memory, master_, log));
            } catch (const ProgramExit& stopped) {
                out.stop = stopped.status;
            }
            out.masters.push_back(Read("ZANDORE.KJV"));
            std::string screen;
            for (int r = 1; r <= console::kRows; ++r) screen += console::Row(r) + "\n";
            out.screens.push_back(screen);
            if (out.stop >= 0) break;
        }
        console::internal::SetChangeHook(nullptr);
        out.new_master_left = Exists("ZanDore.new");
        out.passed_over = log.passed_over;
        return out;
    }

    // Both ways, with the screen not watched and watched (drawn live): on a watched screen the
    // pass-over must show no picture the steps do not show, in their order.
    void ExpectSame(const Case& c) {
        for (bool watched : {false, true}) {
            const std::string name = std::string(c.name) + (watched ? ", watched" : "");
            Outcome slow = Merge(c, true, watched);
            Outcome fast = Merge(c, false, watched);
            EXPECT_EQ(slow.passed_over, 0u) << name;
            EXPECT_GT(fast.passed_over, 0u) << name << ": nothing was passed over";
            ASSERT_EQ(fast.masters.size(), slow.masters.size()) << name;
            for (std::size_t k = 0; k < slow.masters.size(); ++k) {
                EXPECT_TRUE(fast.masters[k] == slow.masters[k]) << name << ", run " << k;
                EXPECT_EQ(fast.screens[k], slow.screens[k]) << name << ", run " << k;
            }
            EXPECT_EQ(fast.stop, slow.stop) << name;
            EXPECT_EQ(fast.new_master_left, slow.new_master_left) << name;
            if (watched) {
                EXPECT_GT(slow.pictures.size(), 1u) << name;
                EXPECT_TRUE(InOrderWithin(fast.pictures, slow.pictures))
                    << name << ": a picture the steps never show";
            }
        }
    }
};

// Random runs over the master's words and new ones, `per_run` records each.
std::vector<std::vector<RunRecord>> RandomRuns(const std::vector<std::string>& words, int runs,
                                               int per_run, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<RunRecord>> out;
    for (int k = 0; k < runs; ++k) {
        std::vector<RunRecord> run;
        for (int i = 0; i < per_run; ++i) {
            std::string w = words[random() % words.size()];
            if (random() % 4 == 0) w += static_cast<char>('a' + random() % 26);  // a new word
            run.push_back(
                {w,
                 {1, 1 + static_cast<int>(random() % 200), 1 + static_cast<int>(random() % 200)}});
        }
        out.push_back(run);
    }
    return out;
}

TEST_F(MergePassOver, FlaggedWordsAmongThePassedOverEntries) {
    // Words the step reports ("found another bug", "Whats wrong") stand between plain ones.
    std::vector<std::string> words = {"Abc", "Abd"};
    for (int i = 0; i < 600; ++i) words.push_back(Word("", i * 37, 4));
    for (const char* w : {"utterly", "v", "various", "violently"}) words.push_back(w);
    std::sort(words.begin(), words.end(), concordance::WordLess);
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string master;
    for (std::size_t i = 0; i < words.size(); ++i)
        master += Entry(words[i], 1 + static_cast<int>(i % 7), 5);
    Case c{"flagged words", master, RandomRuns(words, 6, 40, 1)};
    // A run word below "Abc" sets it aside ("Found a bugg"); one of the four as the run word.
    c.runs[2].push_back({"Aaa", {1, 1, 1}});
    c.runs[3].push_back({"various", {1, 2, 3}});
    c.runs[4].push_back({"utterly", {1, 2, 3}});
    ExpectSame(c);
}

TEST_F(MergePassOver, EntriesAcrossTheReadBlocksEdge) {
    // About 300 KB of entries of many sizes: every 64 KB block edge falls somewhere inside one.
    std::mt19937 random(3);
    std::vector<std::string> words;
    std::string master;
    for (int i = 0; i < 3000; ++i) {
        words.push_back(Word("", i * 5));
        master += Entry(words.back(), 1 + static_cast<int>(random() % 60), 5);
    }
    ExpectSame({"block edges", master, RandomRuns(words, 8, 60, 2)});
    // A run that ends early leaves the rest to be passed over with no run word.
    std::vector<std::vector<RunRecord>> early = {{{words[3], {1, 1, 1}}},
                                                 {{words[0], {1, 1, 1}}, {"a", {1, 1, 1}}}};
    ExpectSame({"run ends early", master, early});
}

TEST_F(MergePassOver, WriterBufferFilledAtAnEntrysEnd) {
    // Entries of 256 bytes: the writer's 256 KB buffer fills exactly at the end of every
    // 1,024th, as long as the run touches no word before it; later runs shift the edges.
    std::vector<std::string> words;
    std::string master;
    for (int i = 0; i < 2600; ++i) {
        words.push_back(Word("b", i, 7));
        master += Entry(words.back(), 82, 5);  // 1 + 8 + 1 + 246 bytes
    }
    std::vector<std::string> late(words.begin() + 2100, words.end());
    std::vector<std::vector<RunRecord>> runs = RandomRuns(late, 3, 20, 4);
    for (auto& run : RandomRuns(words, 3, 20, 5)) runs.push_back(run);
    runs.push_back({{"a", {1, 1, 1}}});  // one new entry before all of them
    runs.push_back({{words[1023], {9, 9, 9}}, {words[2047], {9, 9, 9}}});
    ExpectSame({"writer edge", master, runs});
}

TEST_F(MergePassOver, EntriesNearTheEntryBuffersLimit) {
    // "bmmmm" holds 32,758 bytes in the entry buffer: one reference appended reaches 32,761,
    // the next overflows; an insertion into it is refused. Small entries stand around it.
    std::vector<std::string> words;
    std::string master;
    for (int i = 0; i < 400; ++i) {
        words.push_back(Word("a", i));
        master += Entry(words.back(), 1 + i % 30, 5);
    }
    master += Entry("bmmmm", 10917, 2);
    master += Entry("bmmmn", 10000, 2);
    for (int i = 0; i < 400; ++i) {
        words.push_back(Word("c", i));
        master += Entry(words.back(), 1 + i % 30, 5);
    }
    std::vector<std::vector<RunRecord>> runs = RandomRuns(words, 2, 30, 6);
    Case append{"append to the limit", master, runs};
    append.runs.push_back({{"bmmmm", {250, 1, 1}}, {words[10], {1, 1, 1}}});
    append.runs.push_back({{words[500], {1, 1, 1}}});
    append.runs.push_back({{"bmmmm", {250, 1, 2}}, {words[700], {1, 1, 1}}});
    ExpectSame(append);

    Case insert{"insertion refused", master, runs};
    insert.runs.push_back({{"bmmmm", {1, 1, 1}}});
    ExpectSame(insert);
}

TEST_F(MergePassOver, NoMasterAtTheStartThenItsIndex) {
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i) words.push_back(Word("", i * 11));
    std::vector<std::vector<RunRecord>> runs = RandomRuns(words, 1, 3000, 7);
    for (auto& run : RandomRuns(words, 6, 50, 8)) runs.push_back(run);
    ExpectSame({"no master", "", runs});
}

// An entry with the given references, in the order given.
std::string EntryOf(const std::string& word, const std::vector<Ref>& refs) {
    std::string out = "\xff" + word + "\xfe";
    for (const Ref& r : refs) out += Bytes({r[0], r[1], r[2]});
    return out;
}

TEST_F(MergePassOver, RunReferencesInNoOrderAmongTheEntrysOwn) {
    // Entries with the references of books 3 and 7; runs whose references of
    // one word come in no order, some twice: of book 5 (between the entry's own), of books 1
    // and 9 (before and behind them), of book 3 or 7 (among them), and of several books in one
    // run, one run after another over the index of the last.
    std::mt19937 random(21);
    auto ref = [&](int book) {
        return Ref{book, 1 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 6)};
    };
    std::vector<std::string> words;
    std::string master;
    for (int i = 0; i < 1500; ++i) {
        words.push_back(Word("", i * 7));
        std::vector<Ref> refs;
        for (int k = static_cast<int>(random() % 12); k >= 0; --k) refs.push_back(ref(3));
        for (int k = static_cast<int>(random() % 12); k >= 0; --k) refs.push_back(ref(7));
        std::sort(refs.begin(), refs.end());
        refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
        master += EntryOf(words.back(), refs);
    }
    for (const std::vector<int>& books :
         std::vector<std::vector<int>>{{5}, {1}, {9}, {3}, {7}, {5}, {2, 5, 8}, {3, 5, 7}}) {
        Case c{"references in no order", master, {}};
        for (int run = 0; run < 4; ++run) {
            std::vector<RunRecord> records;
            for (int n = 0; n < 300; ++n) {
                const std::string& w = words[random() % 40 * 37 % words.size()];
                records.push_back({w, ref(books[random() % books.size()])});
                if (random() % 5 == 0) records.push_back(records.back());  // twice in a verse
                if (random() % 9 == 0) records.push_back({w + "q", records.back().ref});
            }
            c.runs.push_back(records);
        }
        ExpectSame(c);
    }
}

TEST_F(MergePassOver, RunReferencesInNoOrderNearTheLimits) {
    // An entry of 10,914 references of books 2 and 6, 32,749 or 32,750 bytes in the entry
    // buffer: run references of book 4 fall among them until an insertion would pass 32,760
    // bytes (one may reach 32,761 only at the end), some of them twice (found, so no limit
    // trips, nor when a run's references are all new); those of book 8 are appended up to
    // 32,761.
    std::vector<Ref> own;
    for (int i = 0; i < 10914; ++i)
        own.push_back({i < 5000 ? 2 : 6, 1 + i / 200 % 200, 1 + i % 200});
    for (const std::string big : {"bmmmm", "bmmmmm"}) {
        std::vector<std::string> words;
        std::string master;
        for (int i = 0; i < 300; ++i) {
            words.push_back(Word("a", i));
            master += Entry(words.back(), 1 + i % 20, 5);
        }
        master += EntryOf(big, own);
        for (int i = 0; i < 300; ++i) {
            words.push_back(Word("c", i));
            master += Entry(words.back(), 1 + i % 20, 5);
        }
        for (int book : {4, 8}) {
            for (int extra : {2, 3, 4, 5}) {
                Case c{"near the limits", master, RandomRuns(words, 1, 30, 9)};
                for (int run = 0; run < 2; ++run) {
                    std::vector<RunRecord> records;
                    for (int n = 0; n < extra; ++n) {
                        records.push_back({big, {book, 9 - n, 1 + run}});
                        if (extra % 2 == 1) records.push_back(records.back());
                    }
                    records.push_back({words[run * 50], {1, 1, 1}});
                    c.runs.push_back(records);
                }
                ExpectSame(c);
            }
        }
    }
}

// zdbuild over a master of about 850 KB, so that the writer drains inside every pass (the
// first 1,024 entries of 256 bytes fill its buffer exactly, the next drains fall anywhere), with
// every write failing in turn (a DOS error, a short write, a kill before it) and with files cut off
// at many sizes: the pass-over and the step-by-step merge leave the same master, screen, output and
// exit code.
class BuildPassOver : public testkit::DriveCTest {
  protected:
    void SetUp() override {
        // Entries of 256 bytes up to the first drain, then of many sizes: the next drains
        // fall inside entries.
        std::mt19937 random(11);
        for (int i = 0; i < 3500; ++i)
            master_ +=
                Entry(Word("b", i, 7), i < 1024 ? 82 : 1 + static_cast<int>(random() % 150), 9);
        // Three runs for book 1, one for book 2.
        for (int book : {1, 2}) {
            std::string text;
            int words = book == 1 ? 7000 : 2000;
            for (int n = 0; n < words; ++n) {
                if (n % 150 == 0) text += testkit::Verse(1 + n / 15000, 1 + n / 150 % 100);
                // Book 1's first run adds behind the "b" entries only, so that their bytes
                // keep their offsets; its later runs add before them too, moving every edge.
                bool before = book == 1 && n >= 3120 && random() % 20 == 0;
                text += Word(before ? "a" : "c", static_cast<int>(random() % 3000), 3) + " ";
            }
            books_.push_back(text);
        }
    }

    struct Result {
        testkit::RunResult run;
        std::string master, new_master, hit;
    };

    Result Build(std::map<std::string, std::string> env, bool by_step, long long max_file = 0) {
        EmptyWork();
        EmptyData();
        for (std::size_t k = 0; k < books_.size(); ++k) {
            testkit::WriteFile(Data(std::string(books::DefaultBookFile(static_cast<int>(k) + 1))),
                               books_[k]);
        }
        testkit::WriteFile(Data("ZANDORE.KJV"), master_);
        testkit::RunOptions options;
        options.env = std::move(env);
        options.env["ZANDORE_FAULT_HIT"] = dir_ / "hit";
        if (by_step) options.env["ZANDORE_MERGE_BY_STEP"] = "1";
        options.timeout_seconds = 60;
        if (max_file > 0) options.max_file_bytes = max_file;
        std::filesystem::remove(dir_ / "hit");
        Result r;
        r.run = Program("zdbuild", {"1", "2"}, options);
        r.master = testkit::ReadFile(Data("ZANDORE.KJV"));
        if (testkit::Exists(Data("ZanDore.new")))
            r.new_master = testkit::ReadFile(Data("ZanDore.new"));
        if (testkit::Exists(dir_ / "hit")) r.hit = testkit::ReadFile(dir_ / "hit");
        return r;
    }

    // The two merges under `env`; gives the step-by-step one's result.
    Result ExpectSame(const std::map<std::string, std::string>& env, const std::string& when,
                      long long max_file = 0) {
        Result slow = Build(env, true, max_file);
        Result fast = Build(env, false, max_file);
        EXPECT_EQ(fast.run.exit_code, slow.run.exit_code) << when;
        EXPECT_EQ(fast.run.out, slow.run.out) << when;
        EXPECT_EQ(fast.run.err, slow.run.err) << when;
        EXPECT_EQ(fast.run.screen, slow.run.screen) << when;
        EXPECT_TRUE(fast.master == slow.master) << when;
        EXPECT_TRUE(fast.new_master == slow.new_master) << when;
        EXPECT_EQ(fast.hit, slow.hit) << when;
        return slow;
    }

    std::string master_;
    std::vector<std::string> books_;
};

TEST_F(BuildPassOver, EveryFailingWriteMeetsTheSameEntry) {
    Result whole = Build({}, false);
    ASSERT_EQ(whole.run.exit_code, 0) << whole.run.out << whole.run.err;
    ASSERT_GT(whole.master.size(), 2u * 256 * 1024);
    ASSERT_TRUE(testkit::Exists(dir_ / "work/CSort.txt"));  // book 1 took three runs
    // Killed before the write, the process leaves the new master as far as it was written.
    for (const char* error : {"5", "short", "kill"}) {
        for (int n = 1;; ++n) {
            std::string when = std::string("write ") + std::to_string(n) + " failing with " + error;
            Result slow = ExpectSame({{"ZANDORE_FAULT_AT", std::to_string(n)},
                                      {"ZANDORE_FAULT_ERROR", error},
                                      {"ZANDORE_FAULT_OPS", "write"}},
                                     when);
            if (slow.hit.empty()) break;
            ASSERT_LT(n, 1000) << "the fault walk does not end";
        }
    }
}

TEST_F(BuildPassOver, AFullDiskIsMetAtTheSameEntry) {
    // Limits between the master at the start and the one at the end: each run's new master
    // meets one, at whatever write crosses it.
    Result whole = Build({}, false);
    ASSERT_EQ(whole.run.exit_code, 0) << whole.run.out << whole.run.err;
    const long long start = static_cast<long long>(master_.size());
    const long long end = static_cast<long long>(whole.master.size());
    int full = 0;
    for (int k = 1; k <= 12; ++k) {
        long long size = start + (end - start) * k / 12 - (k == 12 ? 1 : 0);
        // zdbuild writes the new master in the work folder, on no modelled drive: a file
        // size limit fills its disk.
        Result slow = ExpectSame({}, "files cut at " + std::to_string(size) + " bytes", size);
        if (slow.run.exit_code != 0) ++full;
    }
    EXPECT_GT(full, 8);
}

}  // namespace
}  // namespace zd::builder
