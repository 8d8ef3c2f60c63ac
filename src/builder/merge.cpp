#include "builder/merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "concordance/reader.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "scanner/scanner.h"

namespace zd {
namespace {

constexpr char kNewMaster[] = "ZanDore.new";
constexpr int kShownWordWidth = 17;
constexpr int kFirstWordByte = 97;  // every word begins with 'a' or a greater byte

// An entry that would pass the 32,761 bytes of the entry buffer: the merge stops before it, with
// a key wait, rather than cut the entry.
Status BufferOverflow() { return Status::Stop("Buffer overflow averted").WaitingForKey(); }

// Row 3's 34 columns held in 40 bytes, the last 6 always blank, so that they compare 8 at a time.
constexpr int kShownBytes = 40;
constexpr char kBlanks[kShownWordWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

std::uint64_t Chunk(const char* bytes, int index) {
    std::uint64_t v;
    std::memcpy(&v, bytes + 8 * index, 8);
    return v;
}

// The first and the last column (from 0) in which a and b differ, as a byte-by-byte walk from
// each end finds them, 8 bytes at a time: first = 34 and last = 33 when they are alike.
void FindChange(const char* a, const char* b, int& first, int& last) {
    constexpr int kChunks = kShownBytes / 8;
    first = 2 * kShownWordWidth;
    last = first - 1;
    int k = 0;
    for (; k < kChunks; ++k) {
        if (std::uint64_t x = Chunk(a, k) ^ Chunk(b, k); x != 0) {
            first = 8 * k + (std::endian::native == std::endian::little ? std::countr_zero(x)
                                                                        : std::countl_zero(x)) /
                                8;
            break;
        }
    }
    if (k == kChunks) return;
    for (int m = kChunks - 1; m >= k; --m) {
        if (std::uint64_t x = Chunk(a, m) ^ Chunk(b, m); x != 0) {
            last = 8 * m + 7 -
                   (std::endian::native == std::endian::little ? std::countl_zero(x)
                                                               : std::countr_zero(x)) /
                       8;
            return;
        }
    }
}

// The four words the merge says "Whats wrong" behind. The words and the message's spelling are
// kept on purpose: the screens stay byte for byte what users and their tools know.
bool IsWatchedWord(std::string_view word) {
    switch (word.size()) {
        case 1:
            return word == "v";
        case 7:
            return word == "utterly" || word == "various";
        case 9:
            return word == "violently";
        default:
            return false;
    }
}

// One pass of one run over the master. Holds the merge's state between its steps.
class RunMerge {
  public:
    RunMerge(MergeMemory& memory, File& run, File* master, std::string_view master_name,
             ReplaceFile& out, bool check_master)
        : memory_(memory),
          run_(run, kWordRecordSize * 2048),
          master_name_(master_name),
          check_master_(check_master),
          out_(out) {
        if (master != nullptr) {
            master_.emplace(*master);
        } else {
            master_exhausted_ = true;
        }
    }

    // The whole pass; a failing step ends it with the status to end on.
    Status Merge() {
        ReadRunRecord();
        if (!failed()) ReadMasterEntry();
        while ((has_run_ || holding_) && !failed()) Step();
        if (failed()) return status_;
        FlushShownWords();
        if (WriteResult r = writer_.Flush(); !r.ok()) return WriteFailed(r);
        // A master that could not be read to its end must not be replaced by a shorter file.
        if (master_ && master_->error() != 0) {
            return Status::RuntimeError(master_->error(), "MergeRun read master");
        }
        return Status::Ok();
    }

  private:
    bool failed() const { return !status_.ok(); }
    // Ends the pass: the steps after a failure do nothing, as the program stops there.
    void Fail(Status status) {
        FlushShownWords();
        status_ = std::move(status);
    }

    // The merge step: show the two words, then act on their order.
    void Step() {
        ShowWords();
        if (run_watched_ || IsWatchedWord(MasterWord())) {
            FlushShownWords();
            console::Write("Whats wrong");
        }

        // The run is empty when no record is current and the master when no entry is held (not
        // when a word is empty): a damaged master entry without a word is then carried over
        // instead of ending the merge.
        if (!has_run_) {
            WriteHeldEntry();
            if (!failed()) ReadMasterEntry();
        } else if (!holding_) {
            BeginEntry();
            ReadRunRecord();
        } else if (int order = CompareWords(run_word_, HeldWord()); order > 0) {
            WriteHeldEntry();
            if (!failed()) ReadMasterEntry();
        } else if (order < 0) {
            BeginEntry();
            ReadRunRecord();
        } else {
            AddReference();
            if (!failed()) ReadRunRecord();
        }
    }

    // The master word: the held entry's, or empty when nothing is held.
    std::string_view HeldWord() const {
        return held_in_block_ ? block_word_ : std::string_view(held_.word);
    }
    std::string_view MasterWord() const { return holding_ ? HeldWord() : std::string_view(); }

    // Row 3: the master word and the run word, each cut or filled out to 17 columns, the cursor
    // left behind them. While the screen is not watched the step only keeps the text, and the
    // last one kept is written before any other screen write (FlushShownWords): the final screen
    // and every message stand as if each step had written it.
    void ShowWords() {
        std::string_view master = MasterWord().substr(0, kShownWordWidth);
        std::memcpy(line_, kBlanks, kShownWordWidth);
        if (!master.empty()) std::memcpy(line_, master.data(), master.size());
        std::memcpy(line_ + kShownWordWidth, run_shown_, kShownWordWidth);
        line_pending_ = true;
        if (watched_) FlushShownWords();
    }

    // Writes the kept row 3. Only the columns that differ from what was written last are written
    // again: nothing else writes to columns 1 to 34 of row 3 during a run, so the screen is the
    // same, and the model is spared most of its writes (neighbouring words share their start
    // and their trailing blanks).
    void FlushShownWords() {
        if (!line_pending_) return;
        line_pending_ = false;
        constexpr int kWidth = 2 * kShownWordWidth;
        int first = 0, last = kWidth - 1;
        if (shown_valid_) FindChange(line_, shown_, first, last);
        bool written_to_end = false;
        if (first <= last) {
            console::GotoXY(first + 1, 3);
            console::Write(std::string_view(line_ + first, last - first + 1));
            written_to_end = last == kWidth - 1;
        }
        // The cursor behind the words, where the step's messages go, even when a message of an
        // earlier step moved it and nothing was written now.
        if (!written_to_end) console::GotoXY(kWidth + 1, 3);
        std::copy(std::begin(line_), std::end(line_), shown_);
        shown_valid_ = true;
    }

    // The run word, and what the steps that show it need of it, made once.
    void SetRunWord(std::string_view word) {
        run_word_.assign(word);
        run_watched_ = IsWatchedWord(word);
        std::string_view shown = word.substr(0, kShownWordWidth);
        std::memcpy(run_shown_, kBlanks, kShownWordWidth);
        std::copy(shown.begin(), shown.end(), run_shown_);
    }

    void ReadRunRecord() {
        SetRunWord({});
        has_run_ = false;
        while (!run_exhausted_) {
            std::uint8_t record[kWordRecordSize];
            std::size_t got = run_.Read(record, kWordRecordSize);
            if (run_.error() != 0) {
                Fail(Status::RuntimeError(run_.error(), "MergeRun read run"));
                return;
            }
            if (got < kWordRecordSize) {
                run_exhausted_ = true;
                return;
            }
            std::memcpy(run_ref_, record + kWordFieldSize, kReferenceSize);
            const char* word = reinterpret_cast<const char*>(record);
            SetRunWord(std::string_view(word, std::find(word, word + kWordFieldSize, '\0') - word));
            // An empty word would read as the end of the run; the run sort lets none through.
            if (!run_word_.empty()) {
                has_run_ = true;
                return;
            }
        }
    }

    void ReadMasterEntry() {
        if (aside_present_) {
            std::swap(held_, aside_);
            held_in_block_ = false;
            holding_ = true;
            held_with_marker_ = aside_with_marker_;
            aside_present_ = false;
            if (FailsWordTest(held_.word)) {
                FlushShownWords();
                // Spelled so on purpose, as the screens have always shown it.
                console::WriteLine("Found a bugg");
            }
            return;
        }
        holding_ = false;
        held_in_block_ = false;
        if (master_exhausted_) return;
        // Held without its marker: the word, 254, the references, within the entry buffer's
        // 32,761 bytes.
        if (check_master_) check_.Begin(*master_);
        EntryStatus status = EntryStatus::kEntry;
        if (!HoldEntryInBlock()) {
            status = ReadEntry(*master_, held_, kEntryBufferSize);
            if (status == EntryStatus::kTooLong) {
                Fail(BufferOverflow());
                return;
            }
        }
        // Merged on, a damaged master would pass its damage (or lose what stands behind it)
        // into the new one, which then replaces it.
        if (check_master_) {
            std::optional<Damage> damage =
                held_in_block_ ? check_.After(*master_, status, block_word_,
                                              block_entry_.substr(block_word_.size() + 1))
                               : check_.After(*master_, status, held_.word, held_.references);
            if (damage) {
                Damaged(*damage);
                return;
            }
        }
        if (status == EntryStatus::kEnd) {
            master_exhausted_ = true;
            return;
        }
        holding_ = true;
        held_with_marker_ = false;
        // Carried over unchanged like every other entry; the verification judges the order.
        if (FailsWordTest(HeldWord())) {
            FlushShownWords();
            console::WriteLine("found another bug");
        }
    }

    // The next master entry, when it stands whole in the block read ahead and ends there at a
    // 255 or a 0, is held where it stands: most entries are written out unchanged, and this
    // spares copying them twice. It is the entry ReadEntry would give (the same word and
    // references, the same limit); anything else is left to ReadEntry.
    bool HoldEntryInBlock() {
        while (master_->Peek() == kEntryMarker) master_->Get();
        std::string_view block = master_->Buffered();
        if (block.empty() || static_cast<std::uint8_t>(block[0]) == kDataEnd) return false;
        std::size_t word_end = block.find(static_cast<char>(kWordEnd));
        if (word_end == std::string_view::npos) return false;
        std::size_t stop = block.find(static_cast<char>(kEntryMarker), word_end + 1);
        if (stop == std::string_view::npos) return false;
        const void* zero = std::memchr(block.data() + word_end + 1, kDataEnd, stop - word_end - 1);
        if (zero != nullptr)
            stop = static_cast<std::size_t>(static_cast<const char*>(zero) - block.data());
        if (stop > static_cast<std::size_t>(kEntryBufferSize)) return false;
        block_word_ = block.substr(0, word_end);
        block_entry_ = block.substr(0, stop);
        master_->Consume(stop);
        held_in_block_ = true;
        return true;
    }

    // The held entry copied out of the block, before it is changed or set aside.
    void TakeHeldEntry() {
        if (!held_in_block_) return;
        held_.word.assign(block_word_);
        held_.references.assign(block_entry_.substr(block_word_.size() + 1));
        held_in_block_ = false;
    }

    static bool FailsWordTest(std::string_view word) {
        return word.empty() || static_cast<std::uint8_t>(word[0]) < kFirstWordByte;
    }

    // The held entry's size in the entry buffer: with its marker when begun from a run record.
    std::size_t HeldLength() const {
        return (held_with_marker_ ? 1 : 0) + held_.word.size() + 1 + held_.references.size();
    }

    // The merge's form of WriteEntry: 255, the word, 254, the references.
    void WriteHeldEntry() {
        if (!holding_) return;
        WriteResult r =
            held_in_block_ ? writer_.WriteEntryBytes(block_entry_) : writer_.WriteEntry(held_);
        if (!r.ok()) status_ = WriteFailed(r);
    }

    // The master stays as it is, and the unfinished new one goes.
    void Damaged(const Damage& damage) {
        FlushShownWords();
        out_.Discard();
        if (console::WhereX() != 1) console::WriteLine();
        console::WriteLine(master_name_ + " is damaged at offset " + std::to_string(damage.offset) +
                           ":");
        console::WriteLine(damage.reason + ".");
        status_ = Status::Stop("Nothing was merged; the concordance is unchanged.");
    }

    Status WriteFailed(const WriteResult& r) {
        FlushShownWords();
        if (r.error != 0) return Status::RuntimeError(r.error, "MergeRun write ZanDore.new");
        return Status::Stop("Disaster writing Master output");
    }

    // Begins an entry from the run record; the held master entry is set aside (swapped, not
    // copied) until a greater run word comes.
    void BeginEntry() {
        if (holding_) {
            TakeHeldEntry();
            std::swap(held_, aside_);
            aside_present_ = true;
            aside_with_marker_ = held_with_marker_;
        }
        // 255, the word, 254 and one reference: far below the buffer, so no guard trips.
        held_.word = run_word_;
        held_.references.assign(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
        holding_ = true;
        held_with_marker_ = true;
        SetRunWord({});
        has_run_ = false;
    }

    // The run word equals the master word: put the run reference at its place in the held
    // entry's ascending list, or nowhere when the verse is listed already.
    void AddReference() {
        TakeHeldEntry();
        std::string& refs = held_.references;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
        for (std::size_t pos = 0; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
            int order = CompareReferences(run_ref_, bytes + pos);
            if (order == 0) return;
            if (order < 0) {
                if (HeldLength() + kReferenceSize > kMaxEntryInsert) {
                    Fail(Status::Stop(held_.word + " occurs too many times, must be excluded."));
                    return;
                }
                refs.insert(pos, reinterpret_cast<const char*>(run_ref_), kReferenceSize);
                return;
            }
        }
        // Appended at the end: the entry may reach the buffer's 32,761 bytes, not pass it.
        if (HeldLength() + kReferenceSize > kEntryBufferSize) {
            Fail(BufferOverflow());
            return;
        }
        refs.append(reinterpret_cast<const char*>(run_ref_), kReferenceSize);
    }

    MergeMemory& memory_;
    BlockReader run_;
    std::optional<BlockReader> master_;
    const std::string master_name_;
    const bool check_master_;
    LayoutCheck check_;
    ReplaceFile& out_;
    ConcordanceWriter writer_{out_.file()};
    Status status_;  // the failure that ended the pass

    ConcordanceEntry& held_ = memory_.held;        // the entry held; its word is the master word
    ConcordanceEntry& aside_ = memory_.set_aside;  // the master entry set aside
    bool holding_ = false;
    bool held_with_marker_ = false;  // begun from a run record: counts its 255 in the buffer
    bool aside_present_ = false;
    bool aside_with_marker_ = false;
    std::string run_word_;
    char run_shown_[kShownWordWidth] = {};  // row 3's columns of the run word (SetRunWord)
    bool run_watched_ = false;              // the run word is one of the four watched
    std::uint8_t run_ref_[kReferenceSize] = {};
    bool has_run_ = false;  // a run record is current (its word is run_word_)
    bool run_exhausted_ = false;
    const bool watched_ = console::Watched();  // the screen is drawn as it changes
    char line_[kShownBytes] = {};              // row 3 as the current step shows it, then blanks
    bool line_pending_ = false;                // line_ is not written to the model yet
    char shown_[kShownBytes] = {};             // row 3 as last written to the model, then blanks
    bool shown_valid_ = false;
    bool held_in_block_ = false;    // the held entry is block_entry_ in the master's block
    std::string_view block_word_;   // its word
    std::string_view block_entry_;  // its word, 254 and references
    bool master_exhausted_ = false;
};

}  // namespace

Status MergeRun(char letter, MergeMemory& memory, const std::string& master_name, MergeLog& log) {
    memory.held.word.clear();
    memory.held.references.clear();
    memory.set_aside.word.clear();
    memory.set_aside.references.clear();
    std::string name = RunFileName(letter);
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

    // Dropped uncommitted on a failure, the unfinished new master goes.
    ReplaceFile out;
    if (int error = out.Create(kNewMaster, master_name); error != 0) {
        return Status::RuntimeError(error, "MergeRun create ZanDore.new");
    }
    {
        // A master this run wrote, unchanged since, was checked as it was written: only
        // the one found at the start of the build (or changed meanwhile) is checked again.
        bool check = open_error == kOk && (!log.written || master.Stamp() != log.written);
        RunMerge merge(memory, run, open_error == kOk ? &master : nullptr, master_name, out, check);
        if (Status merged = merge.Merge(); !merged.ok()) return merged;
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
    // The new master replaces the old one in one step, in place of deleting the master and
    // renaming: the name always holds a whole concordance. A failed rename leaves the old master,
    // so it is reported, not ignored (the book would otherwise count as merged).
    switch (ReplaceFile::Result done = out.Commit(); done.step) {
        case ReplaceFile::Step::kNone:
            break;
        case ReplaceFile::Step::kSync:
            return Status::RuntimeError(done.error, "MergeRun sync ZanDore.new");
        case ReplaceFile::Step::kClose:
            return Status::RuntimeError(done.error, "MergeRun close ZanDore.new");
        case ReplaceFile::Step::kRename:
            return Status::RuntimeError(done.error, "MergeRun rename ZanDore.new");
        case ReplaceFile::Step::kSyncFolder:
            return Status::RuntimeError(done.error, "MergeRun sync directory");
    }
    log.written = written;
    return Status::Ok();
}

Status MergeBook(const std::string& master_name, MergeLog& log) {
    console::ClearWindow();
    MergeMemory memory;
    int runs = 0;
    if (Status sorted = WriteSortedRuns(memory.sort, runs); !sorted.ok()) return sorted;
    for (int k = 0; k < runs; ++k) {
        if (Status merged = MergeRun(static_cast<char>('A' + k), memory, master_name, log);
            !merged.ok()) {
            return merged;
        }
    }
    return Status::Ok();
}

}  // namespace zd
