// zdunload and zdload: the disk set's names, and both programs run end to end through mapped
// drives with small disk sizes (their faults: transfer_fault_test.cpp).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "testkit.h"
#include "transfer/disk_set.h"
#include "transfer_run.h"

namespace zd::transfer {
namespace {

using testing_transfer::Count;
using testing_transfer::kLoadBanner;
using testing_transfer::kUnloadBanner;
using testing_transfer::LoadPrompt;
using testing_transfer::Pattern;
using testing_transfer::RunInteractive;
using testing_transfer::SameBytes;
using testing_transfer::TransferRun;
using testing_transfer::UnloadPrompt;
using testkit::Exists;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// ---------------------------------------------------------------------------------------------
// Names of the set

TEST(TransferNames, DiskFileNameTakesTheFirstDigitOfTheDiskNumber) {
    struct Case {
        const char* floppy;
        int disk;
        const char* want;
    };
    const Case cases[] = {
        {"A:ZANDORE.KJV", 1, "A:ZANDORE.KJ1"},
        {"A:ZANDORE.KJV", 9, "A:ZANDORE.KJ9"},
        {"A:ZANDORE.KJV", 10, "A:ZANDORE.KJ1"},
        {"A:ZANDORE.KJV", 19, "A:ZANDORE.KJ1"},
        {"A:ZANDORE.KJV", 23, "A:ZANDORE.KJ2"},
        {"B:\\SETS\\X", 4, "B:\\SETS\\4"},
        {"Q", 3, "3"},
        {"", 7, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskFileName(c.floppy, c.disk), c.want) << c.floppy << " " << c.disk;
}

TEST(TransferNames, DriveTextAndSetName) {
    EXPECT_EQ(DriveText("A:ZANDORE.KJV"), "A:");
    EXPECT_EQ(DriveText("B:\\X:Y"), "B:");  // up to the first colon only
    EXPECT_EQ(DriveText("ZANDORE.KJV"), "");
    EXPECT_EQ(SetName("A:ZANDORE.KJV"), "A:ZANDORE.KJn");
    EXPECT_EQ(SetName("X"), "n");
}

TEST(TransferNames, ArgumentsTakeTheirDefaultWhenAbsentOrEmptyAndAreTakenWhole) {
    std::string long_name(300, 'L');
    const std::string_view arguments[] = {"", "C:\\OUT.KJV", long_name};
    EXPECT_EQ(NameArgument(arguments, 1, "ZANDORE.KJV"), "ZANDORE.KJV");
    EXPECT_EQ(NameArgument(arguments, 2, "ZANDORE.KJV"), "C:\\OUT.KJV");
    EXPECT_EQ(NameArgument(arguments, 3, "ZANDORE.KJV"), long_name);  // refused by the run, not cut
    EXPECT_EQ(NameArgument(std::span(arguments).first(1), 2, "A:ZANDORE.KJV"), "A:ZANDORE.KJV");
}

// ---------------------------------------------------------------------------------------------
// End to end

TEST_F(TransferRun, RoundTripWithDefaultNamesSpansSeveralDisks) {
    // 170,000 bytes on disks of 70,000: two blocks a disk, the remainder on disk 3.
    const std::string data = Pattern(170000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 70000);
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_EQ(DiskFiles(), (std::vector<std::string>{"ZANDORE.KJ1", "ZANDORE.KJ2", "ZANDORE.KJ3"}));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data.substr(0, 64000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data.substr(64000, 64000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(3)), data.substr(128000)));
    // The introduction and the first prompt, as printed at the first key wait.
    EXPECT_EQ(unload.out.substr(0, unload.out.find(kUnloadBanner) + sizeof kUnloadBanner),
              "This program will unload your concordance from ZANDORE.KJV\n"
              "and put it on A:ZANDORE.KJn\n" +
                  UnloadPrompt(1) + "\n" + std::string(12, '\n') + kUnloadBanner + "\n");
    for (int disk = 1; disk <= 3; ++disk)
        EXPECT_EQ(Count(unload.out, UnloadPrompt(disk)), 1) << disk;
    EXPECT_EQ(Count(unload.out, "Disk 4."), 0);
    ExpectBlank(unload, {1, 2, 3, 4, 7});
    EXPECT_EQ(unload.screen.at(4), "Bytes Transfered = 170000" + std::string(55, ' '));
    EXPECT_EQ(unload.Row(6), "Transfer complete - 170000 bytes transfered to 3 disks.");

    std::filesystem::rename(dir_ / "ZANDORE.KJV", dir_ / "original");
    RunResult load = Load({});
    EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "ZANDORE.KJV"), data));
    EXPECT_EQ(load.out.substr(0, load.out.find(kLoadBanner) + sizeof kLoadBanner),
              "This program will load your concordance from A:ZANDORE.KJn and put it on\n"
              "ZANDORE.KJV on the logged hard drive if a drive is not designated.\n" +
                  LoadPrompt(1) + "\n" + std::string(12, '\n') + kLoadBanner + "\n");
    for (int disk = 1; disk <= 3; ++disk) EXPECT_EQ(Count(load.out, LoadPrompt(disk)), 1) << disk;
    EXPECT_EQ(Count(load.out, "Disk 4."), 0);
    ExpectBlank(load, {1, 2, 3, 4, 7});
    EXPECT_EQ(load.Row(5), "Bytes Transfered = 170000");
    EXPECT_EQ(load.Row(6), "Transfer complete - 170000 bytes transfered from 3 disks.");
}

TEST_F(TransferRun, OneDiskSetWithNamedFilesAndAFloppyNameWithoutDrive) {
    // 100,000 bytes fit on one disk; the floppy name has no colon, so the drive text is empty.
    const std::string data = Pattern(100000);
    testkit::MakeDir(dir_ / "set");
    WriteFile(dir_ / "book.dat", data);
    RunResult unload = Unload({"BOOK.DAT", "SET\\BOOK.X"});
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "set/BOOK.1"), data));
    EXPECT_NE(unload.out.find("Insert Disk in  and press enter when ready to unload to Disk 1."),
              std::string::npos);
    EXPECT_EQ(unload.Row(6), "Transfer complete - 100000 bytes transfered to 1 disks.");

    // Four blocks (3 x 32,000 and 4,000) and no further prompt.
    RunResult load = Load({"SET\\BOOK.X", "COPY.DAT"});
    EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "COPY.DAT"), data));
    EXPECT_EQ(Count(load.out, "Insert Disk"), 1);
    EXPECT_NE(
        load.out.find("Insert Disk in Drive  and press enter when ready to load from Disk 1."),
        std::string::npos);
    EXPECT_EQ(load.Row(6), "Transfer complete - 100000 bytes transfered from 1 disks.");
}

TEST_F(TransferRun, EmptySourceLeavesAnEmptyFirstDiskAndLoadAsksForOneMore) {
    WriteFile(dir_ / "ZANDORE.KJV", "");
    RunResult unload = Unload({}, 70000);
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"ZANDORE.KJ1"});
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), ""));
    EXPECT_EQ(unload.Row(5), "Bytes Transfered = 0");
    EXPECT_EQ(unload.Row(6), "Transfer complete - 0 bytes transfered to 1 disks.");

    RunResult load = Load({"", "OUT.KJV"});  // an empty argument takes the default
    EXPECT_EQ(load.exit_code, 1);
    EXPECT_FALSE(Exists(dir_ / "OUT.KJV")) << "a load that stopped left a target";
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
    EXPECT_EQ(Count(load.out, LoadPrompt(2)), 1);
    ExpectBlank(load, {1, 4});
    EXPECT_EQ(load.Row(2), "A:ZANDORE.KJ2 - file not found. Check your disks and start over.");
}

TEST_F(TransferRun, SizeAWholeMultipleOfTheBlockEndsWithAFullBlock) {
    const std::string data = Pattern(96000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 64000);
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_EQ(DiskFiles(), (std::vector<std::string>{"ZANDORE.KJ1", "ZANDORE.KJ2"}));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data.substr(0, 64000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data.substr(64000)));
    EXPECT_EQ(unload.Row(6), "Transfer complete - 96000 bytes transfered to 2 disks.");

    // The file is whole after disk 2, but nothing says so: the loader asks for disk 3, and
    // since a file cut at a block looks the same, it leaves none behind.
    std::filesystem::remove(dir_ / "ZANDORE.KJV");
    RunResult load = Load({});
    EXPECT_EQ(load.exit_code, 1);
    EXPECT_FALSE(Exists(dir_ / "ZANDORE.KJV")) << "a load that stopped left a target";
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
    EXPECT_EQ(Count(load.out, LoadPrompt(3)), 1);
    EXPECT_EQ(load.Row(2), "A:ZANDORE.KJ3 - file not found. Check your disks and start over.");
}

TEST_F(TransferRun, TenthDiskCarriesTheFirstDisksName) {
    // Disks of one block: nine full disks and 1,000 bytes on disk 10, under the name of disk 1.
    // Between the prompts for disk 9 and 10 the first nine "disks" are taken out of the drive.
    const std::string data = Pattern(9 * 32000 + 1000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    testkit::MakeDir(dir_ / "shelf");
    auto take_out_disks = [&](int prompt) {
        if (prompt != 10) return;
        for (int digit = 1; digit <= 9; ++digit) {
            std::filesystem::rename(Disk(digit), dir_ / ("shelf/" + std::to_string(digit)));
        }
    };
    RunResult unload = RunInteractive(testkit::ProgramPath("zdunload"), {}, dir_.path(), Env(32000),
                                      "to Disk ", take_out_disks);
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_EQ(unload.Row(6), "Transfer complete - 289000 bytes transfered to 10 disks.");
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"ZANDORE.KJ1"});
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data.substr(9 * 32000)));
    for (int digit = 1; digit <= 9; ++digit) {
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / ("shelf/" + std::to_string(digit))),
                              data.substr((digit - 1) * 32000, 32000)))
            << digit;
    }

    // Loading: disks 1 to 9 in the drive, and disk 10 put in under the name KJ1 at its prompt.
    std::filesystem::rename(Disk(1), dir_ / "shelf/10");
    for (int digit = 1; digit <= 9; ++digit) {
        std::filesystem::rename(dir_ / ("shelf/" + std::to_string(digit)), Disk(digit));
    }
    auto insert_disk_10 = [&](int prompt) {
        if (prompt == 10) std::filesystem::rename(dir_ / "shelf/10", Disk(1));
    };
    RunResult load = RunInteractive(testkit::ProgramPath("zdload"), {"A:ZANDORE.KJV", "OUT.KJV"},
                                    dir_.path(), Env(), "from Disk ", insert_disk_10);
    EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "OUT.KJV"), data));
    EXPECT_EQ(load.Row(6), "Transfer complete - 289000 bytes transfered from 10 disks.");
}

TEST_F(TransferRun, TenthDiskInTheSameDirectoryIsRefusedNotOverwritten) {
    const std::string data = Pattern(9 * 32000 + 1000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 32000);
    EXPECT_EQ(unload.exit_code, 1) << unload.out << unload.err;
    EXPECT_EQ(unload.Row(3), UnloadPrompt(10));
    EXPECT_EQ(unload.Row(4),
              "A:ZANDORE.KJ1 holds Disk 1 of this set. Insert a new disk and start over.");
    for (int digit = 1; digit <= 9; ++digit) {
        EXPECT_TRUE(SameBytes(ReadFile(Disk(digit)), data.substr((digit - 1) * 32000, 32000)))
            << digit;
    }

    // Those nine full disks make the loader ask for disk 10, which is disk 1's file again.
    RunResult load = Load({"A:ZANDORE.KJV", "OUT.KJV"});
    EXPECT_EQ(load.exit_code, 1) << load.out << load.err;
    EXPECT_EQ(load.Row(2),
              "A:ZANDORE.KJ1 was loaded as Disk 1 already. Check your disks and start over.");
    EXPECT_FALSE(Exists(dir_ / "OUT.KJV"));  // a load that stops puts nothing in place
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
}

TEST_F(TransferRun, MissingSourceIsReportedBeforeAnyPrompt) {
    RunResult unload = Unload({"C:\\NONE.KJV"});
    EXPECT_EQ(unload.exit_code, 1);
    EXPECT_EQ(unload.Row(1), "This program will unload your concordance from C:\\NONE.KJV");
    EXPECT_EQ(unload.Row(2), "and put it on A:ZANDORE.KJn");
    EXPECT_EQ(unload.Row(16), kUnloadBanner);
    EXPECT_EQ(unload.Row(17), "C:\\NONE.KJV - file not found");
    EXPECT_EQ(Count(unload.out, "Insert Disk"), 0);
    EXPECT_TRUE(DiskFiles().empty());
}

TEST_F(TransferRun, FirstDiskTooSmallForOneBlock) {
    // Every disk holds 10,000 bytes: the first block fits neither disk 1 nor disk 2, and neither
    // keeps any part of it.
    const std::string data = Pattern(40000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 10000);
    EXPECT_EQ(unload.exit_code, 1);
    EXPECT_EQ(DiskFiles(), (std::vector<std::string>{"ZANDORE.KJ1", "ZANDORE.KJ2"}));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), ""));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), ""));
    EXPECT_EQ(Count(unload.out, UnloadPrompt(2)), 1);
    ExpectBlank(unload, {1, 4, 5});
    EXPECT_EQ(unload.Row(2),
              "Check to make sure you put a good disk in the drive, an error occurred");
    EXPECT_EQ(unload.Row(3), "on the output. Start over.");
}

TEST_F(TransferRun, FullFirstDiskSendsTheWholeBlockToDiskTwo) {
    // Disk 1 fills in the middle of its first write (the fault switch's short write); what it
    // took is cut back, and disk 2 takes everything.
    const std::string data = Pattern(40000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 0,
                              {{"ZANDORE_FAULT_AT", "1"},
                               {"ZANDORE_FAULT_OPS", "write"},
                               {"ZANDORE_FAULT_ERROR", "short"}});
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), ""));
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data));
    EXPECT_EQ(unload.Row(6), "Transfer complete - 40000 bytes transfered to 2 disks.");

    // Loaded with disk 1 as the empty file such a disk keeps: it moves straight on to disk 2.
    std::filesystem::remove(Disk(1));
    WriteFile(Disk(1), "");
    RunResult load = Load({"A:ZANDORE.KJV", "OUT.KJV"});
    EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "OUT.KJV"), data));
    EXPECT_EQ(load.Row(6), "Transfer complete - 40000 bytes transfered from 2 disks.");
}

TEST_F(TransferRun, BlockThatDoesNotFitIsCutFromTheFullDisk) {
    // 100,000 bytes on disks of 50,000: the second block puts 18,000 bytes on disk 1 before the
    // disk is full; they must be gone and the whole block on disk 2. The last, short block still
    // fits beside block 3.
    const std::string data = Pattern(100000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    RunResult unload = Unload({}, 50000);
    EXPECT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    EXPECT_EQ(DiskFiles(), (std::vector<std::string>{"ZANDORE.KJ1", "ZANDORE.KJ2", "ZANDORE.KJ3"}));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data.substr(0, 32000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data.substr(32000, 32000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(3)), data.substr(64000)));
    EXPECT_EQ(unload.Row(6), "Transfer complete - 100000 bytes transfered to 3 disks.");
}

TEST_F(TransferRun, EmptyContinuationDiskStopsTheLoad) {
    const std::string data = Pattern(32000);
    WriteFile(Disk(1), data);
    WriteFile(Disk(2), "");
    WriteFile(dir_ / "ZANDORE.KJV", "an older concordance");
    RunResult load = Load({});
    EXPECT_EQ(load.exit_code, 1);
    ExpectBlank(load, {1, 4, 5});
    EXPECT_EQ(load.Row(2), "From disk does not contain A:ZANDORE.KJ2.");
    EXPECT_EQ(load.Row(3), "Make sure disks are correctly labeled and start over.");
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "ZANDORE.KJV"), "an older concordance"));
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
}

TEST_F(TransferRun, ShortBlockEndsTheLoadEvenIfMoreDisksExist) {
    const std::string data = Pattern(40000);
    WriteFile(Disk(1), data);
    WriteFile(Disk(2), "more");
    RunResult load = Load({});
    EXPECT_EQ(load.exit_code, 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "ZANDORE.KJV"), data));
    EXPECT_EQ(Count(load.out, "Disk 2."), 0);
    EXPECT_EQ(load.Row(6), "Transfer complete - 40000 bytes transfered from 1 disks.");
}

TEST_F(TransferRun, MissingFirstDiskStopsBeforeTheTargetIsCreated) {
    WriteFile(dir_ / "KEEP.KJV", "an older concordance");
    for (const char* target : {"NEW.KJV", "KEEP.KJV"}) {
        RunResult load = Load({"A:ZANDORE.KJV", target});
        EXPECT_EQ(load.exit_code, 1) << target;
        ExpectBlank(load, {1, 3, 16});
        EXPECT_EQ(load.Row(2), "A:ZANDORE.KJ1 - file not found. Check your disks and start over.");
    }
    EXPECT_FALSE(Exists(dir_ / "NEW.KJV"));
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "KEEP.KJV"), "an older concordance"));
}

TEST_F(TransferRun, FullTargetIsNotEnoughSpace) {
    // The hard disk C: holds 50,000 bytes: the second block does not fit.
    const std::string data = Pattern(100000);
    WriteFile(Disk(1), data);
    testkit::MakeDir(dir_ / "c");
    RunResult load = Load({"A:ZANDORE.KJV", "C:OUT.KJV"},
                          {{"ZANDORE_DRIVE_C", dir_ / "c"}, {"ZANDORE_DISK_SIZE_C", "50000"}});
    EXPECT_EQ(load.exit_code, 1) << load.out << load.err;
    EXPECT_EQ(load.Row(5), "Bytes Transfered = 32000");
    EXPECT_EQ(load.Row(6), "Not enough space on hard disk.");
    // The part the hard disk took is not left behind as if it were the concordance.
    EXPECT_FALSE(Exists(dir_ / "c/OUT.KJV"));
    EXPECT_FALSE(Exists(dir_ / "c/ZDLOAD.$$$"));
}

}  // namespace
}  // namespace zd::transfer
