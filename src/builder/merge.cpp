#include "builder/merge.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "settings/settings.h"

namespace zd {
namespace {

constexpr char kNewMaster[] = "ZanDore.new";
constexpr int kShownWordWidth = 17;
constexpr int kFirstWordByte = 97;  // every word begins with 'a' or a greater byte

[[noreturn]] void StopWith(std::string_view message) {
    console::WriteLine(message);
    Stop();
}

// The guarded step's failure: the entry would pass its buffer.
[[noreturn]] void BufferOverflow() {
    console::WriteLine("Buffer overflow averted");
    WaitKey();
    Stop();
}

bool IsWatchedWord(std::string_view word) {
    return word == "utterly" || word == "various" || word == "v" || word == "violently";
}

// One pass of one run over the master. Holds the merge's state between its steps.
class RunMerge {
public:
    RunMerge(MergeMemory& memory, File& run, File* master, File& out)
        : memory_(memory), run_(run, kWordRecordSize * 2048), out_(out) {
        if (master != nullptr) {
            master_.emplace(*master);
        } else {
            master_exhausted_ = true;
        }
    }

    void Merge() {
        ReadRunRecord();
        ReadMasterEntry();
        while (has_run_ || length_ > 0) Step();
        if (WriteResult r = writer_.Flush(); !r.ok()) WriteFailed(r);
        // A master that could not be read to its end must not be replaced by a shorter file.
        if (master_ && master_->error() != 0) RuntimeError(master_->error(), "MergeRun read master");
    }

private:
    // The merge step: show the two words, then act on their order.
    void Step() {
        ShowWords();
        if (IsWatchedWord(run_word_) || IsWatchedWord(master_word_)) console::Write("Whats wrong");

        // "Empty" in the step table is tested as "no record" and "no entry held": a damaged
        // master entry without a word is then carried over instead of ending the merge.
        if (!has_run_) {
            WriteHeldEntry();
            ReadMasterEntry();
        } else if (length_ == 0) {
            BeginEntry();
            ReadRunRecord();
        } else if (int order = CompareWords(run_word_, master_word_); order > 0) {
            WriteHeldEntry();
            ReadMasterEntry();
        } else if (order < 0) {
            BeginEntry();
            ReadRunRecord();
        } else {
            AddReference();
            ReadRunRecord();
        }
    }

    // Row 3: the master word and the run word, each cut or filled out to 17 columns, the cursor
    // left behind them. Only the columns that differ from what the last step wrote are written
    // again: nothing else writes to columns 1 to 34 of row 3 during a run, so the screen is the
    // same, and the model is spared most of its writes (neighbouring words share their start
    // and their trailing blanks).
    void ShowWords() {
        constexpr int kWidth = 2 * kShownWordWidth;
        char line[kWidth];
        std::fill(std::begin(line), std::end(line), ' ');
        std::string_view master = std::string_view(master_word_).substr(0, kShownWordWidth);
        std::string_view run = std::string_view(run_word_).substr(0, kShownWordWidth);
        std::copy(master.begin(), master.end(), line);
        std::copy(run.begin(), run.end(), line + kShownWordWidth);
        int first = 0, last = kWidth - 1;
        if (shown_valid_) {
            while (first < kWidth && line[first] == shown_[first]) ++first;
            while (last >= first && line[last] == shown_[last]) --last;
        }
        bool written_to_end = false;
        if (first <= last) {
            console::GotoXY(first + 1, 3);
            console::Write(std::string_view(line + first, last - first + 1));
            written_to_end = last == kWidth - 1;
        }
        // The cursor behind the words, where the step's messages go, even when a message of an
        // earlier step moved it and nothing was written now.
        if (!written_to_end) console::GotoXY(kWidth + 1, 3);
        std::copy(std::begin(line), std::end(line), shown_);
        shown_valid_ = true;
    }

    void ReadRunRecord() {
        run_word_.clear();
        has_run_ = false;
        while (!run_exhausted_) {
            std::uint8_t record[kWordRecordSize];
            std::size_t got = run_.Read(record, kWordRecordSize);
            if (run_.error() != 0) RuntimeError(run_.error(), "MergeRun read run");
            if (got < kWordRecordSize) {
                run_exhausted_ = true;
                return;
            }
            std::memcpy(run_ref_, record + kWordFieldSize, kReferenceSize);
            const char* word = reinterpret_cast<const char*>(record);
            run_word_.assign(word, std::find(word, word + kWordFieldSize, '\0'));
            // An empty word would read as the end of the run; the run sort lets none through.
            if (!run_word_.empty()) {
                has_run_ = true;
                return;
            }
        }
    }

    void ReadMasterEntry() {
        if (set_aside_length_ > 0) {
            std::copy_n(memory_.set_aside.begin(), set_aside_length_, memory_.entry.begin());
            length_ = set_aside_length_;
            master_word_ = set_aside_word_;
            held_with_marker_ = set_aside_with_marker_;
            set_aside_length_ = 0;
            if (static_cast<std::uint8_t>(master_word_.empty() ? 0 : master_word_[0]) <
                kFirstWordByte) {
                console::WriteLine("Found a bugg");
            }
            return;
        }
        length_ = 0;
        master_word_.clear();
        if (master_exhausted_) return;
        switch (ReadEntry(*master_, read_, kEntryBufferSize)) {
            case EntryStatus::kEnd:
                master_exhausted_ = true;
                return;
            case EntryStatus::kTooLong:
                BufferOverflow();
            case EntryStatus::kEntry:
                break;
        }
        // Held without its marker: the word, 254, the references.
        std::uint8_t* at = memory_.entry.data();
        at = std::copy(read_.word.begin(), read_.word.end(), at);
        *at++ = kWordEnd;
        at = std::copy(read_.references.begin(), read_.references.end(), at);
        length_ = static_cast<int>(at - memory_.entry.data());
        held_with_marker_ = false;
        master_word_ = read_.word;
        if (master_word_.empty() || static_cast<std::uint8_t>(master_word_[0]) < kFirstWordByte) {
            // Carried over unchanged like every other entry; the verification judges the order.
            console::WriteLine("found another bug");
        }
    }

    // The merge's form of WriteEntry: the marker if the held entry lacks it, then the entry.
    void WriteHeldEntry() {
        if (length_ == 0) return;
        WriteResult r;
        if (!held_with_marker_) r = writer_.WriteBytes(std::string_view("\xff", 1));
        if (r.ok()) {
            r = writer_.WriteBytes(std::string_view(
                reinterpret_cast<const char*>(memory_.entry.data()), length_));
        }
        if (!r.ok()) WriteFailed(r);
    }

    [[noreturn]] static void WriteFailed(const WriteResult& r) {
        if (r.error != 0) RuntimeError(r.error, "MergeRun write ZanDore.new");
        StopWith("Disaster writing Master output");
    }

    // One byte added to the held entry by the guarded step.
    void Guarded(std::uint8_t byte) {
        if (length_ + 1 > kEntryBufferSize) BufferOverflow();
        memory_.entry[length_++] = byte;
    }

    void BeginEntry() {
        if (length_ > 0) {
            std::copy_n(memory_.entry.begin(), length_, memory_.set_aside.begin());
            set_aside_length_ = length_;
            set_aside_word_ = master_word_;
            set_aside_with_marker_ = held_with_marker_;
        }
        length_ = 0;
        Guarded(kEntryMarker);
        for (char c : run_word_) Guarded(static_cast<std::uint8_t>(c));
        Guarded(kWordEnd);
        for (std::uint8_t b : run_ref_) Guarded(b);
        held_with_marker_ = true;
        master_word_ = run_word_;
        run_word_.clear();
        has_run_ = false;
    }

    // The run word equals the master word: put the run reference at its place in the held
    // entry's ascending list, or nowhere when the verse is listed already.
    void AddReference() {
        std::uint8_t* entry = memory_.entry.data();
        int pos = static_cast<int>(master_word_.size()) + (held_with_marker_ ? 2 : 1);
        for (; pos + kReferenceSize <= length_; pos += kReferenceSize) {
            int order = CompareReferences(run_ref_, entry + pos);
            if (order == 0) return;
            if (order < 0) {
                if (length_ + kReferenceSize > kMaxEntryInsert) {
                    StopWith(master_word_ + " occurs too many times, must be excluded.");
                }
                std::memmove(entry + pos + kReferenceSize, entry + pos, length_ - pos);
                std::memcpy(entry + pos, run_ref_, kReferenceSize);
                length_ += kReferenceSize;
                return;
            }
        }
        for (std::uint8_t b : run_ref_) Guarded(b);
    }

    MergeMemory& memory_;
    BufferedReader run_;
    std::optional<FileSource> master_;
    File& out_;
    ConcordanceWriter writer_{out_};
    ConcordanceEntry read_;

    int length_ = 0;  // of the held entry, 0 to 32,761
    bool held_with_marker_ = false;
    std::string master_word_;
    int set_aside_length_ = 0;
    std::string set_aside_word_;
    bool set_aside_with_marker_ = false;
    std::string run_word_;
    std::uint8_t run_ref_[kReferenceSize] = {};
    bool has_run_ = false;  // a run record is current (its word is run_word_)
    bool run_exhausted_ = false;
    char shown_[2 * kShownWordWidth] = {};  // row 3 as the last step wrote it
    bool shown_valid_ = false;
    bool master_exhausted_ = false;
};

}  // namespace

void MergeRun(char letter, MergeMemory& memory) {
    std::fill(memory.entry.begin(), memory.entry.end(), 0);
    std::fill(memory.set_aside.begin(), memory.set_aside.end(), 0);
    std::string name = RunFileName(letter);
    ShowStatus("Processing file " + name);

    File run;
    if (run.OpenRead(name) != 0) StopWith("Lost a merge input file" + name);

    const std::string& master_name = Settings.ConcordanceName;
    File master;
    int open_error = master.OpenRead(master_name);
    // Only a master that does not exist is an empty concordance; one that exists but cannot be
    // read (access denied, a directory) would otherwise be replaced by this run's words alone.
    if (open_error != 0 && open_error != 2) RuntimeError(open_error, "MergeRun open " + master_name);

    File out;
    if (int error = out.Create(kNewMaster); error != 0) RuntimeError(error, "MergeRun create ZanDore.new");
    {
        RunMerge merge(memory, run, open_error == 0 ? &master : nullptr, out);
        merge.Merge();
    }
    run.Close();
    if (open_error == 0) master.Close();
    // The new file reaches the disk before it takes the master's name, and the name change
    // reaches it after: otherwise a power loss could leave the name on an empty or partial file.
    if (int error = out.Sync(); error != 0) RuntimeError(error, "MergeRun sync ZanDore.new");
    if (int error = out.Close(); error != 0) RuntimeError(error, "MergeRun close ZanDore.new");
    // One step, in place of deleting the master and renaming: the name always holds a whole
    // concordance. A failed rename leaves the old master, so it is reported, not ignored (the
    // book would otherwise count as merged).
    if (int error = RenameFile(kNewMaster, master_name); error != 0) {
        RuntimeError(error, "MergeRun rename ZanDore.new");
    }
    if (int error = SyncDirectoryOf(master_name); error != 0) {
        RuntimeError(error, "MergeRun sync directory");
    }
}

void MergeBook() {
    console::ClearWindow();
    MergeMemory memory;
    int runs = WriteSortedRuns(memory.sort);
    for (int k = 0; k < runs; ++k) MergeRun(static_cast<char>('A' + k), memory);
}

}  // namespace zd
