// zdload: the concordance file put back together from its floppy disk set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"
#include "transfer/disk_set.h"

namespace zd::transfer {
namespace {

using console::GotoXY;
using console::Write;
using console::WriteLine;

constexpr char kBanner[] = "ZDLOAD - puts the concordance back together from floppy disks";

class Load {
public:
    Load(const std::string& floppy_name, const std::string& target)
        : floppy_(floppy_name), target_(target), drive_(DriveText(floppy_name)), buffer_(kBlockSize) {}

    [[noreturn]] void Run() {
        console::ClearScreen();
        WriteLine("This program will load your concordance from " + SetName(floppy_) + " and put it on");
        WriteLine(target_ + " on the logged hard drive if a drive is not designated.");
        GotoXY(1, 16);
        Write(kBanner);

        NextDisk();  // the target is created only once the first disk's file is open
        RefuseTargetInSet();
        int error = output_.Create(target_);
        if (error != 0) RuntimeError(error, "ZDLOAD create " + target_);
        target_id_ = IdentifyFile(target_);

        std::int64_t transferred = 0;
        IoResult put;
        do {
            IoResult got = disk_.Read(buffer_.data(), kBlockSize);
            // A failing read is not the end of the disk: the blocks after it would be lost.
            if (got.error != 0) ReadFailed(got.error);
            if (got.count == 0) {
                error = disk_.Close();
                if (error != 0) RuntimeError(error, "ZDLOAD close " + disk_name_);
                NextDisk();
                got = disk_.Read(buffer_.data(), kBlockSize);
                if (got.error != 0) RuntimeError(got.error, "ZDLOAD read " + disk_name_);
                if (got.count == 0) {
                    WriteLine(" ");
                    WriteLine("From disk does not contain " + disk_name_ + ".");
                    WriteLine("Make sure disks are correctly labeled and start over.");
                    Stop();
                }
            }
            put = output_.Write(buffer_.data(), got.count);
            if (put.error != 0 || put.count < got.count) {
                WriteLine(" ");
                WriteLine("Not enough space on hard disk.");
                output_.Close();
                Stop();
            }
            transferred += static_cast<std::int64_t>(got.count);
            GotoXY(1, 5);
            Write("Bytes Transfered =           ");
            GotoXY(20, 5);
            Write(transferred);
        } while (put.count == kBlockSize);

        error = disk_.Close();
        if (error != 0) RuntimeError(error, "ZDLOAD close " + disk_name_);
        // A close alone can still lose the file on a power cut; the user trusts it once told.
        error = output_.Sync();
        if (error == 0) error = output_.Close();
        if (error != 0) RuntimeError(error, "ZDLOAD close " + target_);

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
    };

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
            WriteLine(" ");
            WriteLine(disk_name_ + " - file not found. Check your disks and start over.");
            Stop();
        }

        // The same host file twice in one set (disk 10 has disk 1's name, and a directory is the
        // same "disk" every time) would duplicate its data silently; the target itself would
        // grow for ever.
        if (std::optional<FileId> id = IdentifyFile(disk_name_)) {
            if (target_id_ && *id == *target_id_) {
                WriteLine(" ");
                WriteLine(disk_name_ + " is the file being loaded into. Start over.");
                Stop();
            }
            for (const LoadedDisk& disk : loaded_) {
                if (disk.id == *id) {
                    WriteLine(" ");
                    Write(disk_name_ + " was loaded as Disk ");
                    Write(disk.number);
                    WriteLine(" already. Check your disks and start over.");
                    Stop();
                }
            }
            loaded_.push_back({disk_number_, *id});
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
        Stop();
    }

    std::string floppy_, target_, drive_, disk_name_;
    File disk_, output_;
    std::optional<FileId> target_id_;
    std::vector<LoadedDisk> loaded_;
    std::vector<unsigned char> buffer_;  // the one block buffer of the run
    int disk_number_ = 0;
};

}  // namespace

void RunLoad(const std::string& floppy_name, const std::string& target) {
    Load(floppy_name, target).Run();
}

}  // namespace zd::transfer
