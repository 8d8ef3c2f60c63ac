// zdunload and zdload end to end when things go wrong: a file a program reads given as its
// output, files that cannot be made, disks that end early, fail to read, are swapped or are the
// target, names too long, standard input closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testkit.h"
#include "transfer_run.h"

namespace zd::transfer {
namespace {

using testing_transfer::Pattern;
using testing_transfer::RunInteractive;
using testing_transfer::SameBytes;
using testing_transfer::TransferRun;
using testkit::Exists;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

TEST_F(TransferRun, NeitherProgramDestroysAFileItReads) {
    // Unloading a disk file of the set onto that same set would empty the source.
    const std::string data = Pattern(40000);
    WriteFile(Disk(1), data);
    RunResult unload = Unload({"A:ZANDORE.KJ1", "A:ZANDORE.KJV"});
    EXPECT_EQ(unload.exit_code, 1);
    EXPECT_EQ(unload.Row(4), "A:ZANDORE.KJ1 is the file being unloaded. Start over.");
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data));

    // Loading into disk 2's file would empty it before it is read.
    WriteFile(Disk(1), Pattern(32000));
    WriteFile(Disk(2), data);
    RunResult load = Load({"A:ZANDORE.KJV", "A:zandore.kj2"});
    EXPECT_EQ(load.exit_code, 1);
    EXPECT_EQ(load.Row(2), "A:zandore.kj2 is a file of the disk set. Start over.");
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data));
}

TEST_F(TransferRun, FilesThatCannotBeCreatedEndWithTheRuntimeErrorReport) {
    // Drive Q: is not mapped: creating a file there fails with DOS error 3.
    WriteFile(dir_ / "ZANDORE.KJV", Pattern(1000));
    WriteFile(Disk(1), Pattern(1000));
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* report;
    };
    const Case cases[] = {
        {"zdunload",
         {"ZANDORE.KJV", "Q:ZANDORE.KJV"},
         "Runtime error 003 at ZDUNLOAD create Q:ZANDORE.KJ1.\n"},
        {"zdload",
         {"A:ZANDORE.KJV", "Q:OUT.KJV"},
         "Runtime error 003 at ZDLOAD create Q:ZDLOAD.$$$.\n"},
    };
    for (const Case& c : cases) {
        RunResult run = testkit::Run(testkit::ProgramPath(c.program), c.args, dir_.path(), {Env()});
        EXPECT_EQ(run.exit_code, 3) << c.program;
        EXPECT_EQ(run.err, c.report) << c.program;
    }
}

TEST_F(TransferRun, LoadStopsWhenADiskTurnsOutToBeTheTarget) {
    // At the prompt for disk 2, disk 2's name is made to lead to the file being loaded into
    // (the temporary file beside the target): reading it while appending to it would never end.
    WriteFile(Disk(1), Pattern(32000));
    auto link_target = [&](int prompt) {
        if (prompt == 2) std::filesystem::create_hard_link(dir_ / "ZDLOAD.$$$", Disk(2));
    };
    RunResult load = RunInteractive(testkit::ProgramPath("zdload"), {"A:ZANDORE.KJV", "OUT.KJV"},
                                    dir_.path(), Env(), "from Disk ", link_target);
    EXPECT_EQ(load.exit_code, 1) << load.out << load.err;
    EXPECT_EQ(load.Row(2), "A:ZANDORE.KJ2 is the file being loaded into. Start over.");
    EXPECT_FALSE(Exists(dir_ / "OUT.KJV"));
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
}

TEST_F(TransferRun, SourceThatEndsEarlyIsReportedNotLoopedOn) {
    // The source shrinks to 40,000 bytes after its size (100,000) was taken: the third block
    // cannot be read.
    const std::string data = Pattern(100000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    auto shrink = [&](int prompt) {
        if (prompt == 2) std::filesystem::resize_file(dir_ / "ZANDORE.KJV", 40000);
    };
    RunResult unload = RunInteractive(testkit::ProgramPath("zdunload"), {}, dir_.path(), Env(32000),
                                      "to Disk ", shrink);
    EXPECT_EQ(unload.exit_code, 1) << unload.out << unload.err;
    EXPECT_EQ(unload.Row(6),
              "ZANDORE.KJV ended before all of its 100000 bytes were read. Start over.");
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data.substr(0, 32000)));
    EXPECT_TRUE(SameBytes(ReadFile(Disk(2)), data.substr(32000, 32000)));
    EXPECT_FALSE(Exists(Disk(3)));
}

TEST_F(TransferRun, DiskReadErrorsAreNotTakenForTheEndOfTheDisk) {
    // /proc/self/mem fails with an I/O error (DOS 30) when read from its start.
    if (!Exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    std::filesystem::create_symlink("/proc/self/mem", Disk(1));
    RunResult first = Load({"A:ZANDORE.KJV", "OUT.KJV"});
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_EQ(first.Row(2), "Error 30 reading A:ZANDORE.KJ1. Check your disks and start over.");

    // On a disk just inserted to continue, the failing read is the run-time error report.
    std::filesystem::remove(Disk(1));
    WriteFile(Disk(1), Pattern(32000));
    std::filesystem::create_symlink("/proc/self/mem", Disk(2));
    RunResult next = Load({"A:ZANDORE.KJV", "OUT.KJV"});
    EXPECT_EQ(next.exit_code, 30);
    EXPECT_EQ(next.err, "Runtime error 030 at ZDLOAD read A:ZANDORE.KJ2.\n");
    EXPECT_FALSE(Exists(dir_ / "OUT.KJV"));
    EXPECT_FALSE(Exists(dir_ / "ZDLOAD.$$$"));
}

// The target is written beside itself and renamed over the old file only when whole: a load
// that stops keeps the concordance that was there, one that ends puts the new one in place.
TEST_F(TransferRun, LoadReplacesTheTargetOnlyWhenTheSetIsWhole) {
    testkit::MakeDir(dir_ / "c/DATA");
    const std::string older = Pattern(50000).substr(7);
    const std::string data = Pattern(70000);
    const std::map<std::string, std::string> c{{"ZANDORE_DRIVE_C", dir_ / "c"}};
    // A target named like the temporary file is not emptied by it.
    WriteFile(Disk(1), data.substr(0, 64000));
    WriteFile(Disk(2), data.substr(64000));
    WriteFile(dir_ / "c/DATA/zdload.$$$", older);
    RunResult named = Load({"A:ZANDORE.KJV", "C:\\DATA\\ZDLOAD.$$$"}, c);
    EXPECT_EQ(named.exit_code, 0) << named.out << named.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "c/DATA/zdload.$$$"), data));
    // Its record is named as the target was given (the programs find it in any case).
    EXPECT_EQ(ReadFile(dir_ / "c/DATA/ZDLOAD.$$$.zd-record"), testkit::RecordOf(data));
    std::filesystem::remove(dir_ / "c/DATA/zdload.$$$");
    std::filesystem::remove(dir_ / "c/DATA/ZDLOAD.$$$.zd-record");
    auto reset = [&] {
        WriteFile(dir_ / "c/DATA/ZANDORE.KJV", older);
        WriteFile(Disk(1), data.substr(0, 64000));
        std::filesystem::remove(Disk(2));
    };

    // Disk 2 is missing: 64,000 bytes of 70,000 read, and nothing tells that from a set that
    // ends on a whole block. The existing concordance is not traded for them.
    reset();
    RunResult stopped = Load({"A:ZANDORE.KJV", "C:\\DATA\\ZANDORE.KJV"}, c);
    EXPECT_EQ(stopped.exit_code, 1) << stopped.out << stopped.err;
    EXPECT_EQ(stopped.Row(2), "A:ZANDORE.KJ2 - file not found. Check your disks and start over.");
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "c/DATA/ZANDORE.KJV"), older));
    EXPECT_FALSE(Exists(dir_ / "c/DATA/ZDLOAD.$$$"));
    // Where no file is replaced the blocks read are not put in place either: a concordance cut
    // at a block passes for a whole one.
    RunResult fresh = Load({"A:ZANDORE.KJV", "C:\\DATA\\NEW.KJV"}, c);
    EXPECT_EQ(fresh.exit_code, 1);
    EXPECT_FALSE(Exists(dir_ / "c/DATA/NEW.KJV")) << "a cut target was left behind";
    EXPECT_FALSE(Exists(dir_ / "c/DATA/ZDLOAD.$$$"));

    // A disk that fails to read stops the load: the older concordance stays.
    reset();
    std::filesystem::create_symlink("/proc/self/mem", Disk(2));
    RunResult failed = Load({"A:ZANDORE.KJV", "C:\\DATA\\ZANDORE.KJV"}, c);
    EXPECT_EQ(failed.exit_code, 30) << failed.out << failed.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "c/DATA/ZANDORE.KJV"), older));
    EXPECT_FALSE(Exists(dir_ / "c/DATA/ZDLOAD.$$$"));

    // The whole set replaces it, and only the target and its record (as zdbuild writes one)
    // are left.
    reset();
    WriteFile(Disk(2), data.substr(64000));
    RunResult done = Load({"A:ZANDORE.KJV", "C:\\DATA\\ZANDORE.KJV"}, c);
    EXPECT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "c/DATA/ZANDORE.KJV"), data));
    EXPECT_EQ(ReadFile(dir_ / "c/DATA/ZANDORE.KJV.zd-record"), testkit::RecordOf(data));
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "c/DATA"))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"ZANDORE.KJV", "ZANDORE.KJV.zd-record"}));
}

// A restore as a user does it in a folder: at each prompt the previous disk's file is removed
// and the next one copied (or moved) in. A copy may get the inode number of the file just
// removed; it must still load as the next disk. Disk 10 has disk 1's name: left unchanged, it is
// still caught.
TEST_F(TransferRun, LoadTakesDisksSwappedByCopyingOrMovingAndCatchesAnUnchangedDisk1) {
    constexpr int kDisks = 11;
    const std::string data = Pattern(32000 * (kDisks - 1) + 777);
    auto disk_bytes = [&](int n) { return data.substr(32000 * (n - 1), 32000); };
    auto digit = [](int n) { return std::to_string(n).front() - '0'; };
    for (bool copy : {true, false}) {
        std::filesystem::remove(dir_ / "OUT.KJV");
        auto swap_in = [&](int prompt) {
            if (prompt > 1) std::filesystem::remove(Disk(digit(prompt - 1)));
            if (copy) {
                WriteFile(Disk(digit(prompt)), disk_bytes(prompt));
            } else {
                WriteFile(dir_ / "moving", disk_bytes(prompt));
                std::filesystem::rename(dir_ / "moving", Disk(digit(prompt)));
            }
        };
        RunResult load =
            RunInteractive(testkit::ProgramPath("zdload"), {"A:ZANDORE.KJV", "OUT.KJV"},
                           dir_.path(), Env(), "from Disk ", swap_in);
        EXPECT_EQ(load.exit_code, 0) << (copy ? "copied: " : "moved: ") << load.out << load.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir_ / "OUT.KJV"), data)) << (copy ? "copied" : "moved");
        std::filesystem::remove(Disk(digit(kDisks)));
    }

    for (int n = 1; n <= 9; ++n) WriteFile(Disk(n), disk_bytes(n));
    RunResult unchanged =
        RunInteractive(testkit::ProgramPath("zdload"), {"A:ZANDORE.KJV", "NEW.KJV"}, dir_.path(),
                       Env(), "from Disk ", [](int) {});
    EXPECT_EQ(unchanged.exit_code, 1) << unchanged.out << unchanged.err;
    EXPECT_EQ(unchanged.Row(2),
              "A:ZANDORE.KJ1 was loaded as Disk 1 already. Check your disks and start over.");
    EXPECT_FALSE(Exists(dir_ / "NEW.KJV"));
}

// The set "A:ZDLOAD.$$n" loaded into A:ZDLOAD.$$$: the temporary file may be none of the set's
// files (ZDLOAD.$$1 was disk 1, and was emptied before it was read).
TEST_F(TransferRun, LoadsTemporaryFileIsNoneOfTheSetsFiles) {
    const std::string data = Pattern(32000 + 500);
    WriteFile(dir_ / "a/ZDLOAD.$$1", data.substr(0, 32000));
    WriteFile(dir_ / "a/ZDLOAD.$$2", data.substr(32000));
    RunResult load = Load({"A:ZDLOAD.$$X", "A:ZDLOAD.$$$"}, {});
    EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "a/ZDLOAD.$$$"), data));
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "a/ZDLOAD.$$1"), data.substr(0, 32000)));
}

// A name over 255 characters was cut, and the cut name can be another file: here 259 characters
// whose first 255 name the existing ZANDORE.KJV. Refused, nothing written.
TEST_F(TransferRun, NamesOver255CharactersAreRefusedNotCut) {
    std::string prefix;
    while (prefix.size() + std::string("ZANDORE.KJV").size() < 255) prefix += "./";
    prefix.resize(255 - std::string("ZANDORE.KJV").size(), '/');
    const std::string cut_to_existing = prefix + "ZANDORE.KJV" + "XXXX";
    ASSERT_EQ(cut_to_existing.size(), 259u);
    WriteFile(dir_ / "ZANDORE.KJV", "precious");
    WriteFile(Disk(1), Pattern(100));
    RunResult load = Load({"A:ZANDORE.KJV", cut_to_existing});
    EXPECT_EQ(load.exit_code, 1) << load.out << load.err;
    EXPECT_EQ(load.Row(1),
              cut_to_existing.substr(0, 24) + "... is longer than 255 characters. Start over.");
    EXPECT_EQ(ReadFile(dir_ / "ZANDORE.KJV"), "precious");

    std::filesystem::remove(Disk(1));
    RunResult unload = Unload({cut_to_existing, "A:ZANDORE.KJV"});
    EXPECT_EQ(unload.exit_code, 1) << unload.out << unload.err;
    EXPECT_EQ(unload.Row(1),
              cut_to_existing.substr(0, 24) + "... is longer than 255 characters. Start over.");
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{});
}

// With standard input closed, the source would be opened as descriptor 0 and the key waits
// would read its bytes: disk 1 then lacks them.
TEST_F(TransferRun, UnloadWithStandardInputClosedCopiesTheWholeSource) {
    const std::string data = Pattern(5000);
    WriteFile(dir_ / "ZANDORE.KJV", data);
    testkit::Command command(testkit::ProgramPath("zdunload"), {"ZANDORE.KJV", "A:ZANDORE.KJV"},
                             Env());
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
        if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
        command.ExecInChild();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data));
}

}  // namespace
}  // namespace zd::transfer
