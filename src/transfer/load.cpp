// zdload: the concordance file put back together from its floppy disk set.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "concordance/record.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "transfer/disk_set.h"

namespace zd::transfer {

namespace console = platform::console;
using platform::CommitFailure;
using platform::EndOn;
using platform::File;
using platform::FileId;
using platform::Finish;
using platform::IdentifyFile;
using platform::IoResult;
using platform::IsSameFile;
using platform::NameBeside;
using platform::OpenFailure;
using platform::ReplaceFile;
using platform::RuntimeError;
using platform::StartProgram;
using platform::Status;
using platform::Stop;
using platform::WaitKey;

namespace {

using console::GotoXY;
using console::Write;
using console::WriteLine;

constexpr char kBanner[] = "ZDLOAD - puts the concordance back together from floppy disks";

// The target is written under this name in its own directory and renamed over it once whole,
// so a failed or killed load leaves the concordance that was there before.
constexpr char kTemporaryName[] = "ZDLOAD.$$$";

// `target` with its last component replaced by the temporary name: the same directory and drive.
// Creating it empties it, so it must be neither the target nor a file of the set; letters stand
// in for the last character then (a set's files end in digits).
std::string TemporaryBeside(const std::string& target, const std::string& floppy) {
    std::string candidate = NameBeside(target, kTemporaryName);
    auto taken = [&] {
        if (IsSameFile(candidate, target)) return true;
        for (int digit = 1; digit <= 9; ++digit) {
            if (IsSameFile(candidate, DiskFileName(floppy, digit))) return true;
        }
        return false;
    };
    for (char last = 'A'; last <= 'Z' && taken(); ++last) candidate.back() = last;
    return candidate;
}

class Load {
  public:
    Load(const std::string& floppy_name, const std::string& target)
        : floppy_(floppy_name),
          target_(target),
          temporary_(TemporaryBeside(target, floppy_name)),
          drive_(DriveText(floppy_name)),
          buffer_(kBlockSize) {}

    [[noreturn]] void Run() {
        console::ClearScreen();
        RefuseLongName(floppy_);
        RefuseLongName(target_);
        // The target's folder, then the disks' folder, which a zdunload may still be filling
        // (one at a time, so that a refusal names the target first whatever the folders' order).
        HoldFoldersOf({target_});
        HoldFoldersOf({DiskFileName(floppy_, 1)});
        WriteLine("This program will load your concordance from " + SetName(floppy_) +
                  " and put it on");
        WriteLine(target_ + " on the logged hard drive if a drive is not designated.");
        GotoXY(1, 16);
        Write(kBanner);

        NextDisk();  // the target is created only once the first disk's file is open
        RefuseTargetInSet();
        int error = output_.Create(temporary_, target_);
        if (error != 0) EndOn(OpenFailure(error, target_, "ZDLOAD create " + temporary_));
        output_id_ = IdentifyFile(temporary_);
        target_id_ = IdentifyFile(target_);

        std::int64_t transferred = 0;
        IoResult put;
        do {
            IoResult got = disk_.Read(buffer_.data(), kBlockSize);
            // A failing read is not the end of the disk: the blocks after it would be lost.
            if (got.error != 0) ReadFailed(got.error);
            if (got.count == 0) {
                error = disk_.Close();
                if (error != 0) Fail(error, "ZDLOAD close " + disk_name_);
                NextDisk();
                got = disk_.Read(buffer_.data(), kBlockSize);
                if (got.error != 0) Fail(got.error, "ZDLOAD read " + disk_name_);
                if (got.count == 0) {
                    WriteLine(" ");
                    WriteLine("From disk does not contain " + disk_name_ + ".");
                    WriteLine("Make sure disks are correctly labeled and start over.");
                    Fail();
                }
            }
            put = output_.file().Write(buffer_.data(), got.count);
            if (put.error != 0 || put.count < got.count) {
                WriteLine(" ");
                WriteLine("Not enough space on hard disk.");
                Fail();
            }
            transferred += static_cast<std::int64_t>(got.count);
            written_.Add(buffer_.data(), got.count);
            GotoXY(1, 5);
            // "Transfered" (here and in the summary) is spelled so on purpose: the screen stays
            // byte for byte what users and their tools know.
            Write("Bytes Transfered =           ");
            GotoXY(20, 5);
            Write(transferred);
        } while (put.count == kBlockSize);

        error = disk_.Close();
        if (error != 0) Fail(error, "ZDLOAD close " + disk_name_);
        PutInPlace();

        WriteLine(" ");
        Write("Transfer complete - ");
        Write(transferred);
        Write(" bytes transfered from ");
        Write(disk_number_);
        WriteLine(" disks.");
        Finish();
    }

  private:
    struct LoadedDisk {
        int number;
        FileId id;
        // Kept open to the end, so that its inode number cannot be handed to the next disk's
        // file when this one is removed and the next copied in under the same name.
        File held;
    };

    // The loaded file, flushed, replaces the target in one step. A close alone can still lose
    // the file on a power cut; the user trusts it once told.
    void PutInPlace() {
        // The target is a master: it goes in place with its record, as zdbuild puts one
        // (CommitMaster); the record of what stood there never names the load.
        concordance::RecordWriter record;
        const concordance::MasterCommit done = concordance::CommitMaster(
            output_, target_, {written_.size(), written_.Value()}, record);
        if (done.record_error != 0)
            Fail(done.record_error, "ZDLOAD clear " + concordance::RecordName(target_));
        Status put = CommitFailure(done.commit, "ZDLOAD", temporary_, target_);
        if (!put.ok()) {
            output_.Discard();  // nothing pending once renamed
            // The emptied record of the master left in place is none: it goes with the rest.
            (void)concordance::RemoveRecord(target_);
            EndOn(put);
        }
    }

    // Every stop after the temporary file exists removes it; the target stays as it was.
    [[noreturn]] void Fail() {
        output_.Discard();
        Stop();
    }
    [[noreturn]] void Fail(int error, const std::string& location) {
        output_.Discard();
        RuntimeError(error, location);
    }

    // Prompts for the next disk, waits for a key and opens that disk's file.
    void NextDisk() {
        ++disk_number_;
        disk_name_ = DiskFileName(floppy_, disk_number_);
        GotoXY(1, 3);
        Write("Insert Disk in Drive " + drive_ + " and press enter when ready to load from Disk ");
        Write(disk_number_);
        Write(".");
        WaitKey();
        int error = disk_.OpenRead(disk_name_);
        console::ClearScreen();
        if (error != 0) {
            // Asked for after a disk that ended on a whole block: the set may have ended there
            // (its size a whole multiple of the block) or a disk may be missing, and nothing
            // tells. A file cut at a block is indistinguishable from a whole one to every
            // reader, so what was loaded is removed and the target stays as it was.
            output_.Discard();
            WriteLine(" ");
            WriteLine(disk_name_ + " - file not found. Check your disks and start over.");
            Stop();
        }

        // The same host file twice in one set (disk 10 has disk 1's name, and a directory is the
        // same "disk" every time) would duplicate its data silently; the target itself would
        // grow for ever.
        if (std::optional<FileId> id = IdentifyFile(disk_name_)) {
            if ((output_id_ && *id == *output_id_) || (target_id_ && *id == *target_id_)) {
                WriteLine(" ");
                WriteLine(disk_name_ + " is the file being loaded into. Start over.");
                Fail();
            }
            for (const LoadedDisk& disk : loaded_) {
                if (disk.id == *id) {
                    WriteLine(" ");
                    Write(disk_name_ + " was loaded as Disk ");
                    Write(disk.number);
                    WriteLine(" already. Check your disks and start over.");
                    Fail();
                }
            }
            loaded_.push_back({disk_number_, *id, File()});
            loaded_.back().held.OpenRead(disk_name_);  // without it the guard is only weaker
        }
    }

    // Creating the target empties it: it must not be one of the set's own disk files.
    void RefuseTargetInSet() {
        std::optional<FileId> target = IdentifyFile(target_);
        if (!target) return;
        for (int digit = 1; digit <= 9; ++digit) {
            std::optional<FileId> disk = IdentifyFile(DiskFileName(floppy_, digit));
            if (disk && *disk == *target) {
                WriteLine(" ");
                WriteLine(target_ + " is a file of the disk set. Start over.");
                Stop();
            }
        }
    }

    [[noreturn]] void ReadFailed(int error) {
        WriteLine(" ");
        Write("Error ");
        Write(error);
        WriteLine(" reading " + disk_name_ + ". Check your disks and start over.");
        Fail();
    }

    std::string floppy_, target_, temporary_, drive_, disk_name_;
    File disk_;
    ReplaceFile output_;
    std::optional<FileId> output_id_;  // the temporary file
    std::optional<FileId> target_id_;  // the file it will replace, if there is one
    std::vector<LoadedDisk> loaded_;
    std::vector<unsigned char> buffer_;  // the one block buffer of the run
    concordance::Checksum written_;      // of every byte put into the temporary file
    int disk_number_ = 0;
};

}  // namespace

void RunLoad(const std::string& floppy_name, const std::string& target) {
    Load(floppy_name, target).Run();
}

namespace load {

int Run(std::span<const std::string_view> arguments) {
    StartProgram();
    RunLoad(NameArgument(arguments, 1, kDefaultFloppy),
            NameArgument(arguments, 2, kDefaultConcordance));
}

}  // namespace load
}  // namespace zd::transfer
