// Damaged master files: every structural byte of a good concordance changed in turn and the file
// cut at every length. The verification and the merge must report or carry on as the checking
// reader rules, never crash or read out of bounds (the sanitizer build runs these too), and the
// merge must never lose an entry that ReadEntry finds in front of the damage.
#include <string>
#include <vector>

#include "builder/merge.h"
#include "builder/verify.h"
#include "builder_fixture.h"
#include "concordance/reader.h"
#include "platform/block_reader.h"

namespace zd::builder {

namespace console = platform::console;
using concordance::ConcordanceEntry;
using concordance::Damage;
using concordance::EntryReader;
using concordance::Printable;
using concordance::ReadStatus;

namespace {

using platform::EndOn;
using platform::MemoryReader;
using platform::ProgramExit;
using namespace testing_builder;

std::string GoodMaster() {
    std::string out;
    const char* words[] = {"a", "abc", "abcd", "god", "lord", "zion"};
    int n = 0;
    for (const char* w : words) {
        out += '\xff' + std::string(w) + '\xfe';
        for (int r = 0; r <= n % 3; ++r) out += Bytes({2, 1 + n, 1 + r});
        ++n;
    }
    return out;
}

std::vector<std::string> Damaged() {
    const std::string good = GoodMaster();
    std::vector<std::string> files;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int b : {0, 1, 97, 254, 255}) {
            std::string f = good;
            f[i] = static_cast<char>(b);
            files.push_back(f);
        }
        files.push_back(good.substr(0, i));
    }
    return files;
}

class DamagedFile : public BuilderDir {};

// The verification reads with the checking reader: it stops (exit 1) on exactly the files that
// reader calls damaged, a word out of order as the sort error, any other damage named on rows 12
// and 13 as zdfind and the merge name it; every other file is counted to its end.
TEST_F(DamagedFile, VerificationStopsWhereTheCheckingReaderFindsDamage) {
    int damaged = 0;
    for (const std::string& file : Damaged()) {
        Write("ZANDORE.KJV", file);
        MemoryReader check_source(file);
        EntryReader<MemoryReader> checker(check_source);
        ConcordanceEntry checked;
        ReadStatus status;
        while ((status = checker.Next(checked)) == ReadStatus::kEntry) {
        }
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
        try {
            VerifyResult result;
            EndOn(VerifyConcordance(master_, result));
            EXPECT_EQ(status, ReadStatus::kEnd) << Printable(file);
            EXPECT_NE(LowerRow(3).find("Word count is "), std::string::npos);
        } catch (const ProgramExit& stopped) {
            EXPECT_EQ(stopped.status, 1);
            ASSERT_EQ(status, ReadStatus::kDamaged) << Printable(file);
            ++damaged;
            const Damage& damage = checker.damage();
            if (damage.word_order) {
                EXPECT_TRUE(LowerRow(12).ends_with(" sort error")) << LowerRow(12);
                continue;
            }
            EXPECT_EQ(LowerRow(12),
                      master_ + " is damaged at offset " + std::to_string(damage.offset) + ":");
            EXPECT_EQ(LowerRow(13), damage.reason + ".");
        }
    }
    EXPECT_GT(damaged, 0);
}

// A file the checking reader (zdfind's) calls damaged is refused by the merge: it stops (exit 1)
// with the file as it was. Any other is merged, and no entry of it is lost.
TEST_F(DamagedFile, MergeRefusesWhatTheCheckingReaderCallsDamagedAndKeepsEveryEntryOfTheRest) {
    Write("TempCord.txt", Record("b", 1, 1, 1) + Record("mmm", 1, 2, 3));
    SortMemory sort;
    int runs = 0;
    EndOn(WriteSortedRuns(sort, runs));
    ASSERT_EQ(runs, 1);
    int refused = 0, merged = 0;
    for (const std::string& file : Damaged()) {
        Write("ZANDORE.KJV", file);
        MemoryReader check_source(file);
        concordance::EntryReader<MemoryReader> checker(check_source);
        ConcordanceEntry checked;
        concordance::ReadStatus status;
        while ((status = checker.Next(checked)) == concordance::ReadStatus::kEntry) {
        }
        if (status == concordance::ReadStatus::kDamaged) {
            ++refused;
            MergeMemory memory;
            try {
                EndOn(MergeRun('A', memory, master_, merged_));
                ADD_FAILURE() << "merged a file damaged at " << checker.damage().offset << ": "
                              << checker.damage().reason;
            } catch (const ProgramExit& stopped) {
                EXPECT_EQ(stopped.status, 1);
            }
            EXPECT_EQ(Read("ZANDORE.KJV"), file);
            continue;
        }
        ++merged;
        // The entries a reader finds in the damaged file.
        std::vector<ConcordanceEntry> before;
        MemoryReader source(file);
        ConcordanceEntry entry;
        while (concordance::ReadEntry(source, entry) == concordance::EntryStatus::kEntry)
            before.push_back(entry);
        MergeMemory memory;
        try {
            EndOn(MergeRun('A', memory, master_, merged_));
        } catch (const ProgramExit& stopped) {
            ADD_FAILURE() << "stopped with " << stopped.status;
            continue;
        }
        // Each of them is still there, word and references, with the run's words added.
        std::string after = Read("ZANDORE.KJV");
        MemoryReader merged(after);
        std::vector<ConcordanceEntry> now;
        while (concordance::ReadEntry(merged, entry) == concordance::EntryStatus::kEntry)
            now.push_back(entry);
        for (const ConcordanceEntry& e : before) {
            bool kept = false;
            for (const ConcordanceEntry& n : now) {
                kept |= n.word == e.word && n.references.find(e.references) != std::string::npos;
            }
            EXPECT_TRUE(kept) << "entry of " << e.word.size() << " bytes lost";
        }
        EXPECT_NE(after.find("\xff"
                             "b\xfe"),
                  std::string::npos);
        EXPECT_NE(after.find("\xff"
                             "mmm\xfe"),
                  std::string::npos);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(merged, 0);
}

}  // namespace
}  // namespace zd::builder
