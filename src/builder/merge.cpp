#include "builder/merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/merge_pass.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "scanner/scanner.h"
#include "scanner/work_files.h"

namespace zd::builder {

namespace console = platform::console;
using platform::File;
using platform::FileStamp;
using platform::kFileNotFound;
using platform::kOk;
using platform::OpenFailure;
using platform::ReplaceFile;
using platform::Status;

namespace {

// The test switch that turns the pass-over off, and AddReference's shortcuts, so that the tests
// can hold them to the merge taken step by step, each run reference searched for from the start:
// ZANDORE_MERGE_BY_STEP set (compiled in with the file fault switch).
bool StepByStep() {
#if ZD_FAULT_INJECTION
    return std::getenv("ZANDORE_MERGE_BY_STEP") != nullptr;
#else
    return false;
#endif
}

// A master with a record must be what was written there.
Status MatchesRecord(const std::string& master_name) {
    std::optional<concordance::MasterState> recorded = concordance::ReadRecord(master_name);
    if (!recorded) return Status::Ok();
    File again;
    concordance::MasterState found;
    int error = again.OpenRead(master_name);
    if (error == 0) error = concordance::ReadState(again, found);
    if (error != 0) return Status::RuntimeError(error, "MergeRun read master");
    if (found == *recorded) return Status::Ok();
    return RefuseMaster(master_name + " does not match its record:",
                        concordance::RecordMismatch(found, *recorded));
}

}  // namespace

Status MergeRun(char letter, MergeMemory& memory, const std::string& master_name, MergeLog& log) {
    memory.held.word.clear();
    memory.held.references.clear();
    memory.set_aside.word.clear();
    memory.set_aside.references.clear();
    std::string name = scanner::RunFileName(letter);
    ShowStatus("Processing file " + name);

    File run;
    if (run.OpenRead(name) != 0) return Status::Stop("Lost a merge input file" + name);

    File master;
    int open_error = master.OpenRead(master_name);
    // Only a master that does not exist is an empty concordance; one that exists but cannot be
    // read (access denied, a directory) would otherwise be replaced by this run's words alone.
    if (open_error != kOk && open_error != kFileNotFound) {
        return Status::RuntimeError(open_error, "MergeRun open " + master_name);
    }

    // A master this run wrote, unchanged since, was checked as it was written: only the one
    // found at the start of the build (or changed meanwhile) is checked again, against its
    // record first: a master cut at an entry's end would pass every check of its layout.
    const bool check = open_error == kOk && (!log.written || master.Stamp() != log.written);
    if (check) {
        if (Status matched = MatchesRecord(master_name); !matched.ok()) return matched;
    }

    // Dropped uncommitted on a failure, the unfinished new master goes.
    ReplaceFile out;
    if (int error = out.Create(scanner::kNewMasterName, master_name); error != 0) {
        return OpenFailure(error, master_name, "MergeRun create ZanDore.new");
    }
    concordance::MasterState state;
    {
        const bool by_step = StepByStep();
        const MasterIndex* index = !check && log.index.valid && !by_step ? &log.index : nullptr;
        MergePass merge(memory, run, open_error == kOk ? &master : nullptr, master_name, out, check,
                        index, log.next, by_step);
        Status merged = merge.Merge();
        log.passed_over += merge.passed_over();
        if (!merged.ok()) return merged;
        state = merge.written();
    }
    if (int error = run.Close(); error != 0) {
        return Status::RuntimeError(error, "MergeRun close " + name);
    }
    if (open_error == kOk) {
        if (int error = master.Close(); error != 0) {
            return Status::RuntimeError(error, "MergeRun close master");
        }
    }
    // Taken before the commit closes it; the sync does not change it.
    std::optional<FileStamp> written = out.file().Stamp();
    log.written.reset();
    log.index.valid = false;
    // The new master replaces the old one in one step, in place of deleting the master and
    // renaming: the name always holds a whole concordance, and its record names it, never
    // another (CommitMaster). A failed rename leaves the old master, so it is reported, not
    // ignored (the book would otherwise count as merged).
    const concordance::MasterCommit done =
        concordance::CommitMaster(out, master_name, state, log.record);
    if (done.record_error != 0) {
        return Status::RuntimeError(done.record_error,
                                    "MergeRun clear " + concordance::RecordName(master_name));
    }
    switch (done.commit.step) {
        case ReplaceFile::Step::kNone:
            break;
        case ReplaceFile::Step::kSync:
            return Status::RuntimeError(done.commit.error, "MergeRun sync ZanDore.new");
        case ReplaceFile::Step::kClose:
            return Status::RuntimeError(done.commit.error, "MergeRun close ZanDore.new");
        case ReplaceFile::Step::kRename:
            return OpenFailure(done.commit.error, master_name, "MergeRun rename ZanDore.new");
        case ReplaceFile::Step::kSyncFolder:
            return Status::RuntimeError(done.commit.error, "MergeRun sync directory");
    }
    log.written = written;
    std::swap(log.index, log.next);
    return Status::Ok();
}

Status MergeBook(const std::string& master_name, MergeLog& log) {
    console::ClearWindow();
    MergeMemory memory;
    int runs = 0;
    if (Status sorted = WriteSortedRuns(memory.sort, runs); !sorted.ok()) return sorted;
    // A book without a word merges nothing into a master that exists. Where none exists yet
    // (the build's first book), it merges an empty run, which writes an empty master: the
    // verification reads it and the next book merges into it.
    if (File master; runs == 0 && master.OpenRead(master_name) == kFileNotFound) {
        const std::string name = scanner::RunFileName('A');
        File run;
        if (int error = run.Create(name, File::AtLink::kRefuse); error != 0) {
            return OpenFailure(error, name, "WriteRun create " + name);
        }
        if (int error = run.Close(); error != 0) {
            return Status::RuntimeError(error, "WriteRun close " + name);
        }
        runs = 1;
    }
    for (int k = 0; k < runs; ++k) {
        if (Status merged = MergeRun(static_cast<char>('A' + k), memory, master_name, log);
            !merged.ok()) {
            return merged;
        }
    }
    return Status::Ok();
}

}  // namespace zd::builder
