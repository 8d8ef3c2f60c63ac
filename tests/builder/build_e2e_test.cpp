// zdbuild end to end over generated books: the concordance it builds against an independent
// model of the books, built at once or in parts, a book merged twice, a full disk during the
// merge, every file operation failing in turn, and kills at many moments of a multi-run build.
// Drive C: maps to a folder holding C:\BIBLE\ (the default data directory).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "book_text.h"
#include "builder_fixture.h"
#include "concordance/reader.h"
#include "drive_c.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::builder {
namespace {

namespace fs = std::filesystem;
using testkit::RunResult;

using testing_builder::Encode;
using testing_builder::Model;
using testing_builder::Ref;

// Deterministic books: `words_per_book[k-1]` words for book k, over a vocabulary that makes
// long and short words, prefixes of one another and words shared between books.
struct Corpus {
    std::vector<std::string> texts;  // texts[k-1] is book k
    Model model;                     // every word with every verse it occurs in
    Model ModelOf(int first, int last) const {
        Model part;
        for (const auto& [word, refs] : model) {
            for (const Ref& r : refs) {
                if (r[0] >= first && r[0] <= last) part[word].insert(r);
            }
        }
        return part;
    }
};

Corpus MakeCorpus(const std::vector<int>& words_per_book, int words_per_verse = 9) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffff;
    };
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 700; ++i) {
        std::string w;
        int length = 1 + static_cast<int>(next() % 16);
        for (int c = 0; c < length; ++c) w += static_cast<char>('a' + next() % (c == 0 ? 26 : 4));
        vocabulary.push_back(w);
    }
    Corpus corpus;
    for (std::size_t b = 0; b < words_per_book.size(); ++b) {
        int book = static_cast<int>(b) + 1;
        std::string text;
        int chapter = 1, verse = 0;
        for (int n = 0; n < words_per_book[b]; ++n) {
            if (n % words_per_verse == 0) {
                if (++verse > 120) {
                    verse = 1;
                    ++chapter;
                }
                text += testkit::Verse(chapter, verse);
            }
            // A few frequent words, so that entries hold many references of one book.
            const std::string& w =
                vocabulary[next() % 3 == 0 ? next() % 20 : next() % vocabulary.size()];
            std::string shown = w;
            if (next() % 5 == 0)
                shown[0] = static_cast<char>(shown[0] - 'a' + 'A');  // read as lower case
            text += shown + (n % 13 == 12 ? ",\r\n" : " ");
            corpus.model[w].insert({book, chapter, verse});
        }
        corpus.texts.push_back(text);
    }
    return corpus;
}

class BuildTest : public testkit::DriveCTest {
  protected:
    void SetUp() override { Reset(); }

    // An empty work folder and a data folder with the books and no master.
    void Reset() {
        EmptyWork();
        EmptyData();
        for (std::size_t k = 0; k < corpus_.texts.size(); ++k) {
            testkit::WriteFile(Data(std::string(books::DefaultBookFile(static_cast<int>(k) + 1))),
                               corpus_.texts[k]);
        }
    }
    std::string MasterPath() const { return Data("ZANDORE.KJV"); }
    std::string Master() const { return testkit::ReadFile(MasterPath()); }
    void SetMaster(const std::string& bytes) const { testkit::WriteMaster(MasterPath(), bytes); }

    testkit::RunOptions Options() const {
        testkit::RunOptions options;
        options.timeout_seconds = 60;
        return options;
    }
    RunResult Build(int first, int last, testkit::RunOptions options) const {
        return Program("zdbuild", {std::to_string(first), std::to_string(last)}, options);
    }
    RunResult Build(int first, int last) const { return Build(first, last, Options()); }
    void ExpectBuilt(int first, int last) const {
        RunResult run = Build(first, last);
        ASSERT_EQ(run.exit_code, 0) << first << " " << last << "\n" << run.out << run.err;
    }

    // The valid masters of the build `first`..`last` from the master now in place: the one
    // before it, then the one after every run, in order. Each rename in turn is made to fail,
    // which stops the build with the master as the runs before it left it.
    std::vector<std::string> Snapshots(int first, int last) {
        std::string start = Master();
        bool had_master = testkit::Exists(MasterPath());
        std::vector<std::string> states;
        for (int k = 1;; ++k) {
            Reset();
            if (had_master) SetMaster(start);
            testkit::RunOptions options = Options();
            options.env["ZANDORE_FAULT_OPS"] = "rename";
            options.env["ZANDORE_FAULT_AT"] = std::to_string(k);
            options.env["ZANDORE_FAULT_HIT"] = dir_ / "hit";
            fs::remove(dir_ / "hit");
            RunResult run = Build(first, last, options);
            states.push_back(Master());
            if (!testkit::Exists(dir_ / "hit")) {
                EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
                break;
            }
            EXPECT_EQ(run.exit_code, 5) << "rename " << k;
        }
        Reset();
        if (had_master) SetMaster(start);
        return states;
    }

    // A master that is not one of `states` fails the test, named by `when`.
    static void ExpectOneOf(const std::vector<std::string>& states, const std::string& master,
                            const std::string& when) {
        auto it = std::find(states.begin(), states.end(), master);
        EXPECT_NE(it, states.end()) << when << ": the master (" << master.size()
                                    << " bytes) is no complete concordance of the build";
    }

    Corpus corpus_ = MakeCorpus({2000, 7000, 500, 3300, 6500});
};

// Fewer, longer verses: far fewer file operations for the fault walk (the scanner's word step
// writes once per verse), and still two runs in book 1.
class FaultWalkTest : public BuildTest {
  protected:
    FaultWalkTest() { corpus_ = MakeCorpus({3300, 400, 900}, 150); }
};

TEST_F(BuildTest, ConcordanceHoldsEveryWordOnceWithItsVersesInOrder) {
    ExpectBuilt(1, 5);
    EXPECT_EQ(Master(), Encode(corpus_.model));
    // Book 1 was merged last, in one run; book 2's 7,000 words needed three runs.
    EXPECT_EQ(testkit::ReadFile(dir_ / "work/BookDone"),
              "DEU.TXT\r\nNUM.TXT\r\nLEV.TXT\r\nEXO.TXT\r\nGEN.TXT\r\n");
}

TEST_F(BuildTest, ScreenShowsTheMostReferencedWordAndTheWordCount) {
    RunResult run = Build(1, 5);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    std::string most;
    std::size_t highest = 0;
    for (const auto& [word, refs] : corpus_.model) {
        if (refs.size() > highest) {
            highest = refs.size();
            most = word;
        }
    }
    EXPECT_EQ(run.Row(8), most + " " + std::to_string(highest) + " Word count is " +
                              std::to_string(corpus_.model.size()));
    EXPECT_EQ(run.err, "");
}

TEST_F(BuildTest, AtOnceAndInPartsGiveTheSameBytes) {
    ExpectBuilt(1, 5);
    const std::string whole = Master();
    const std::vector<std::vector<std::pair<int, int>>> plans = {{{3, 5}, {1, 2}},
                                                                 {{1, 2}, {3, 5}},
                                                                 {{5, 5}, {2, 4}, {1, 1}},
                                                                 {{2, 2}, {5, 5}, {1, 1}, {3, 4}}};
    for (const auto& plan : plans) {
        Reset();
        std::string shown;
        for (auto [first, last] : plan) {
            ExpectBuilt(last, first);  // either order on the command line
            shown += std::to_string(first) + "-" + std::to_string(last) + " ";
        }
        EXPECT_EQ(Master(), whole) << shown;
    }
}

TEST_F(BuildTest, MergingABookASecondTimeChangesNothing) {
    ExpectBuilt(1, 5);
    const std::string whole = Master();
    for (int k : {1, 2, 5}) {
        ExpectBuilt(k, k);
        EXPECT_EQ(Master(), whole) << "book " << k;
    }
}

TEST_F(BuildTest, MasterOutOfOrderIsRefusedByTheMergeAndKept) {
    // Two entries in the wrong order behind every word of the books (no book word begins with
    // "zz"): merged on, they would go into the new master and replace the old one. The merge of
    // the first book reads the whole master and refuses it, naming the offset of the second
    // word; the master stays, and no book is logged as done.
    const std::string damaged =
        "\xff"
        "zzzzz\xfe\x09\x01\x01"
        "\xff"
        "zzzzy\xfe\x09\x01\x01";
    SetMaster(damaged);
    RunResult run = Build(4, 5);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.Row(9), "C:\\BIBLE\\ZANDORE.KJV is damaged at offset 11:") << run.out;
    EXPECT_EQ(run.Row(10), "\"zzzzy\" does not sort after \"zzzzz\" before it.");
    EXPECT_EQ(run.Row(11), "Nothing was merged; the concordance is unchanged.");
    EXPECT_EQ(Master(), damaged);
    EXPECT_FALSE(testkit::Exists(dir_ / "work/ZanDore.new"));
    EXPECT_EQ(testkit::ReadFile(dir_ / "work/BookDone"), "");
}

TEST_F(BuildTest, FullDiskDuringTheMergeLeavesTheMasterAsItWas) {
    // Books 2 to 5 make a master of about 50 KB; book 3 alone fits a 20 KB file-size limit
    // in its work files, but its new master does not.
    ExpectBuilt(2, 5);
    const std::string before = Master();
    ASSERT_GT(before.size(), 40u * 1024);
    testkit::RunOptions options = Options();
    options.env = Env();
    RunResult run = testkit::Run(
        "/bin/sh", {"-c", "ulimit -f 40 && exec \"$0\" 3 3", testkit::ProgramPath("zdbuild")},
        dir_ / "work", options);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.Row(8).find("Disaster writing Master output"), std::string::npos) << run.Row(8);
    EXPECT_EQ(Master(), before);
}

// Every file operation of a two-book build over an existing master fails in turn: each with a
// DOS error, and each write also as a short write (a full disk). Whatever the program then says,
// the master must be one of the complete concordances of the build, and nothing may crash or
// report a failure as success.
TEST_F(FaultWalkTest, EveryFailingFileOperationLeavesACompleteMaster) {
    ExpectBuilt(3, 3);
    const std::string start = Master();
    std::vector<std::string> states = Snapshots(1, 2);
    ASSERT_EQ(states.size(), 4u);  // before, after book 2's run, after book 1's two runs
    EXPECT_EQ(states.front(), start);
    EXPECT_EQ(states.back(), Encode(corpus_.model));

    struct Walk {
        const char* error;
        const char* ops;
    };
    for (Walk walk : {Walk{"5", ""}, Walk{"short", "write"}}) {
        for (int n = 1;; ++n) {
            Reset();
            SetMaster(start);
            testkit::RunOptions options = Options();
            options.env["ZANDORE_FAULT_AT"] = std::to_string(n);
            options.env["ZANDORE_FAULT_ERROR"] = walk.error;
            options.env["ZANDORE_FAULT_OPS"] = walk.ops;
            options.env["ZANDORE_FAULT_HIT"] = dir_ / "hit";
            fs::remove(dir_ / "hit");
            RunResult run = Build(1, 2, options);
            std::string hit = testkit::ReadFile(dir_ / "hit");
            std::string when = std::string("fault ") + walk.error + " at " + hit;
            EXPECT_LT(run.exit_code, 128) << when << "\n" << run.err;  // no crash
            if (hit.empty()) {
                EXPECT_TRUE(Master() == states.back());
                EXPECT_EQ(run.exit_code, 0) << "no fault, yet " << run.out << run.err;
                break;
            }
            ExpectOneOf(states, Master(), when);
            // A build that ends with exit 0 must have built everything.
            if (run.exit_code == 0) {
                EXPECT_TRUE(Master() == states.back()) << when << " ended with 0";
            }
            ASSERT_LT(n, 2000) << "the fault walk does not end";
        }
    }
}

// Kills zdbuild with SIGKILL at many moments of a build of seven runs over an existing master:
// the master's name must always hold the concordance before the build or after one of its runs.
TEST_F(BuildTest, KillAtAnyMomentLeavesTheOldOrTheNewConcordance) {
    ExpectBuilt(5, 5);
    const std::string start = Master();
    std::vector<std::string> states = Snapshots(1, 4);
    ASSERT_EQ(states.size(), 8u);  // before, and after each run: books 4 to 1 take 2, 1, 3 and 1

    // How long an undisturbed build takes here (slower under the sanitizers).
    const std::string work = dir_ / "work";
    testkit::Command command(testkit::ProgramPath("zdbuild"), {"1", "4"}, Env());
    auto spawn = [&]() -> pid_t {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(work.c_str()) != 0) ::_exit(127);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            command.ExecInChild();
        }
        return pid;
    };
    auto started = std::chrono::steady_clock::now();
    pid_t pid = spawn();
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Master(), states.back());

    std::set<std::size_t> seen;  // which states the kills found, to show they spread
    const int kKills = 40;
    for (int i = 0; i < kKills; ++i) {
        Reset();
        SetMaster(start);
        pid = spawn();
        std::this_thread::sleep_for(whole * i / kKills);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        std::string master = Master();
        ExpectOneOf(states, master, "kill " + std::to_string(i) + " of " + std::to_string(kKills));
        seen.insert(std::find(states.begin(), states.end(), master) - states.begin());
    }
    // The kills must have landed in more than one state; otherwise they tested nothing.
    EXPECT_GE(seen.size(), 3u);
}

}  // namespace
}  // namespace zd::builder
