// One pass of one run over the master, MergeRun's: the merge taken step by step (Step: show the
// two words, then write the held entry, begin an entry or add a run reference), with its two
// accelerators, each held equal to the steps by the tests under ZANDORE_MERGE_BY_STEP: the
// pass-over (pass_over.h: stretches of master entries a step would only copy, found through the
// index of the master the run wrote before) and the held entry's run references gathered and put
// in at once (held_entry.h). Row 3 is WordRow's (word_row.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/held_entry.h"
#include "builder/merge.h"
#include "builder/pass_over.h"
#include "builder/word_row.h"
#include "concordance/reader.h"
#include "concordance/record.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "platform/status.h"
#include "scanner/scanner.h"

namespace zd::builder {

inline constexpr char kWordEndChar = static_cast<char>(concordance::kWordEnd);
inline constexpr std::string_view kWordEndByte(&kWordEndChar, 1);

// An entry that would pass the 32,761 bytes of the entry buffer: the merge stops before it, with
// a key wait, rather than cut the entry.
platform::Status BufferOverflow();
// The lines that refuse a master: where it is wrong, why, and that it was left as it is.
platform::Status RefuseMaster(const std::string& heading, const std::string& reason);

// One pass of one run over the master. Holds the merge's state between its steps.
class MergePass {
  public:
    // `index` is the master's own when it may be used (a master this run wrote, unchanged),
    // else null; the index of the new master is built in `next`.
    MergePass(MergeMemory& memory, platform::File& run, platform::File* master,
              std::string_view master_name, platform::ReplaceFile& out, bool check_master,
              const MasterIndex* index, MasterIndex& next, bool by_step)
        : run_(run, scanner::kWordRecordSize * 2048),
          master_name_(master_name),
          check_master_(check_master),
          out_(out),
          pass_over_(check_master || master == nullptr ? nullptr : index, next, by_step),
          held_(memory, by_step) {
        if (master != nullptr) {
            master_.emplace(*master);
        } else {
            master_exhausted_ = true;
        }
    }

    // The whole pass; a failing step ends it with the status to end on.
    platform::Status Merge();

    std::uint64_t passed_over() const { return pass_over_.passed_over(); }
    // The new master as written: its size and checksum.
    concordance::MasterState written() const { return {writer_.total(), writer_.checksum()}; }

  private:
    bool failed() const { return !status_.ok(); }
    // Ends the pass: the steps after a failure do nothing, as the program stops there.
    void Fail(platform::Status status) {
        row_.Flush();
        status_ = std::move(status);
    }

    // The merge step: show the two words, then act on their order.
    void Step();

    // The master word: the held entry's, or empty when nothing is held.
    std::string_view MasterWord() const {
        return held_.holding() ? held_.Word() : std::string_view();
    }

    // The run word, and what the steps that show it need of it, made once.
    void SetRunWord(std::string_view word);

    void ReadRunRecord();

    void ReadMasterEntry();

    // The merge's form of WriteEntry: 255, the word, 254, the references.
    void WriteHeldEntry();

    // The pass-over after an entry written, where it may be taken.
    void PassOverEntries(bool bounded) {
        if (held_.aside_present() || master_exhausted_ || run_watched_) return;
        if (auto r = pass_over_.Run(*master_, writer_, row_, bounded, run_word_)) {
            status_ = WriteFailed(*r);
        }
    }

    // The master stays as it is, and the unfinished new one goes.
    void Damaged(const concordance::Damage& damage);

    platform::Status WriteFailed(const concordance::WriteResult& r);

    // Begins an entry from the run record (HeldEntry::Begin).
    void BeginEntry();

    // The run word equals the master word: the run reference goes to the held entry.
    void AddReference();

    platform::BlockReader run_;
    std::optional<platform::BlockReader> master_;
    const std::string master_name_;
    const bool check_master_;
    concordance::LayoutCheck check_;
    platform::ReplaceFile& out_;
    PassOver pass_over_;
    concordance::ConcordanceWriter writer_{out_.file()};
    platform::Status status_;  // the failure that ended the pass

    HeldEntry held_;
    char run_word_bytes_[scanner::kWordFieldSize] = {};
    std::string_view run_word_;  // in run_word_bytes_
    WordRow row_;                // row 3
    bool run_watched_ = false;   // the run word is one of the four watched
    std::uint8_t run_ref_[concordance::kReferenceSize] = {};
    bool has_run_ = false;  // a run record is current (its word is run_word_)
    bool run_exhausted_ = false;
    bool master_exhausted_ = false;
};

}  // namespace zd::builder
