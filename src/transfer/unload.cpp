// zdunload: the concordance file onto as many floppy disks as it takes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "transfer/disk_set.h"

namespace zd::transfer {

namespace console = platform::console;
using platform::EndOn;
using platform::File;
using platform::FileId;
using platform::Finish;
using platform::IdentifyFile;
using platform::IoResult;
using platform::IsRefusal;
using platform::kInvalidParameter;
using platform::OpenFailure;
using platform::RuntimeError;
using platform::StartProgram;
using platform::Stop;
using platform::WaitKey;

namespace {

using console::GotoXY;
using console::Write;
using console::WriteLine;

constexpr char kBanner[] = "ZDUNLOAD - copies the concordance onto floppy disks";

class Unload {
  public:
    Unload(const std::string& source, const std::string& floppy_name)
        : source_(source),
          floppy_(floppy_name),
          drive_(DriveText(floppy_name)),
          buffer_(kBlockSize) {}

    [[noreturn]] void Run() {
        console::ClearScreen();
        RefuseLongName(source_);
        RefuseLongName(floppy_);
        HoldFoldersOf({DiskFileName(floppy_, 1)});
        WriteLine("This program will unload your concordance from " + source_);
        WriteLine("and put it on " + SetName(floppy_));
        GotoXY(1, 16);
        Write(kBanner);

        if (input_.OpenRead(source_) != 0) {
            WriteLine(" ");
            WriteLine(source_ + " - file not found");
            Stop();
        }
        source_id_ = IdentifyFile(source_);
        NextDisk();

        int error = 0;
        const std::int64_t size = input_.Size(&error);
        if (size < 0) RuntimeError(error, "ZDUNLOAD source size");

        // At least one block, so that an empty source still leaves an empty file on disk 1.
        std::int64_t transferred = 0;
        do {
            // Never more than the size taken: a source that grows meanwhile must not put a short
            // block in the middle of the set, nor keep the loop going.
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, size - transferred));
            IoResult got = input_.Read(buffer_.data(), want);
            if (got.error != 0 || got.count < want) ReadFailed(got.error, size);

            IoResult put = disk_.Write(buffer_.data(), want);
            if (put.error != 0 || put.count < want) {
                CutBack(put);
                CloseDisk();
                NextDisk();
                put = disk_.Write(buffer_.data(), want);
                if (put.error != 0 || put.count < want) {
                    // A partial block left here would load as a complete (shorter) file.
                    CutBack(put);
                    WriteLine(" ");
                    WriteLine(
                        "Check to make sure you put a good disk in the drive, an error occurred");
                    WriteLine("on the output. Start over.");
                    Stop();
                }
            }
            on_disk_ += static_cast<std::int64_t>(want);
            transferred += static_cast<std::int64_t>(want);
            GotoXY(1, 5);
            // "Transfered" (here and in the summary) is spelled so on purpose: the screen stays
            // byte for byte what users and their tools know.
            Write("Bytes Transfered =           ");
            GotoXY(20, 5);
            Write(transferred);
        } while (transferred < size);

        input_.Close();
        CloseDisk();
        WriteLine(" ");
        Write("Transfer complete - ");
        Write(transferred);
        Write(" bytes transfered to ");
        Write(disk_number_);
        WriteLine(" disks.");
        Finish();
    }

  private:
    struct WrittenDisk {
        int number;
        FileId id;
    };

    // Prompts for the next disk, waits for a key and creates that disk's file.
    void NextDisk() {
        ++disk_number_;
        disk_name_ = DiskFileName(floppy_, disk_number_);
        GotoXY(1, 3);
        Write("Insert Disk in " + drive_ + " and press enter when ready to unload to Disk ");
        Write(disk_number_);
        Write(".");
        WaitKey();

        // Creating the file empties it: refuse when that would destroy the source or a disk of
        // this run (disk 10 has disk 1's name, and a directory is the same "disk" every time).
        if (std::optional<FileId> id = IdentifyFile(disk_name_)) {
            if (source_id_ && *id == *source_id_) {
                WriteLine(" ");
                WriteLine(disk_name_ + " is the file being unloaded. Start over.");
                Stop();
            }
            for (const WrittenDisk& disk : written_) {
                if (disk.id == *id) {
                    WriteLine(" ");
                    Write(disk_name_ + " holds Disk ");
                    Write(disk.number);
                    WriteLine(" of this set. Insert a new disk and start over.");
                    Stop();
                }
            }
        }
        // Made anew: a link at the name is refused or taken away, never written through.
        int error = disk_.Create(disk_name_, File::AtLink::kRefuse);
        if (error != 0) {
            if (IsRefusal(error)) WriteLine(" ");
            EndOn(OpenFailure(error, disk_name_, "ZDUNLOAD create " + disk_name_));
        }
        if (std::optional<FileId> id = IdentifyFile(disk_name_)) {
            written_.push_back({disk_number_, *id});
        }
        on_disk_ = 0;
        console::ClearScreen();
    }

    // Removes what a failed write left of the block, so the disk file ends at its last whole block.
    void CutBack(const IoResult& put) {
        if (put.count == 0) return;
        int error = disk_.Truncate(on_disk_);
        if (error != 0) RuntimeError(error, "ZDUNLOAD truncate " + disk_name_);
    }

    // The disk file is flushed before the prompt for the next disk: the user takes the floppy
    // out then, and a close alone does not put the data on a removable disk.
    void CloseDisk() {
        int error = disk_.Sync();
        // A device file (a raw drive) cannot be synced and holds nothing back: not a failure.
        if (error == kInvalidParameter) error = 0;
        if (error == 0) error = disk_.Close();
        if (error != 0) RuntimeError(error, "ZDUNLOAD close " + disk_name_);
    }

    // A source that fails, or ends before the size it had, would otherwise loop for ever or
    // leave a set that loads as a shorter file.
    [[noreturn]] void ReadFailed(int error, std::int64_t size) {
        WriteLine(" ");
        if (error != 0) {
            Write("Error ");
            Write(error);
            WriteLine(" reading " + source_ + ". Start over.");
        } else {
            Write(source_ + " ended before all of its ");
            Write(size);
            WriteLine(" bytes were read. Start over.");
        }
        Stop();
    }

    std::string source_, floppy_, drive_, disk_name_;
    File input_, disk_;
    std::optional<FileId> source_id_;
    std::vector<WrittenDisk> written_;
    std::vector<unsigned char> buffer_;  // the one block buffer of the run
    int disk_number_ = 0;
    std::int64_t on_disk_ = 0;  // bytes of whole blocks in the current disk file
};

}  // namespace

void RunUnload(const std::string& source, const std::string& floppy_name) {
    Unload(source, floppy_name).Run();
}

namespace unload {

int Run(std::span<const std::string_view> arguments) {
    StartProgram();
    RunUnload(NameArgument(arguments, 1, kDefaultConcordance),
              NameArgument(arguments, 2, kDefaultFloppy));
}

}  // namespace unload
}  // namespace zd::transfer
