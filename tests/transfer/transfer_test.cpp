// zdunload and zdload: the disk set's names, and both programs run end to end through mapped
// drives with small disk sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit.h"
#include "transfer/disk_set.h"

namespace zd::transfer {
namespace {

using testkit::Exists;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::TempDir;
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

constexpr char kUnloadBanner[] = "ZDUNLOAD - copies the concordance onto floppy disks";
constexpr char kLoadBanner[] = "ZDLOAD - puts the concordance back together from floppy disks";

// Bytes that differ from block to block and within a block, so a lost, doubled or moved block
// shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// File bytes compared without printing them: the sizes and the first differing offset.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at offset " << at;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string UnloadPrompt(int disk) {
    return "Insert Disk in A: and press enter when ready to unload to Disk " +
           std::to_string(disk) + ".";
}
std::string LoadPrompt(int disk) {
    return "Insert Disk in Drive A: and press enter when ready to load from Disk " +
           std::to_string(disk) + ".";
}

// Runs a program whose key waits are answered one at a time: at each disk prompt seen on its
// standard output, `on_prompt(disk)` runs (to swap "disks" in the mapped directory) before the
// key is sent. Returns what testkit::Run returns.
RunResult RunInteractive(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::map<std::string, std::string>& env,
                         const std::string& prompt_word,
                         const std::function<void(int)>& on_prompt) {
    TempDir scratch;
    std::string screen_path = scratch / "screen", err_path = scratch / "stderr";
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    std::map<std::string, std::string> child_env = env;
    child_env.try_emplace("ZANDORE_SCREEN", screen_path);
    testkit::Command command(program, args, child_env);
    pid_t pid = ::fork();
    if (pid == 0) {
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::dup2(err, 2);
        ::close(to_child[1]);
        ::close(from_child[0]);
        command.ExecInChild();
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::signal(SIGPIPE, SIG_IGN);

    RunResult result;
    int answered = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Answer every prompt that has appeared, in order.
        while (result.out.find(prompt_word + std::to_string(answered + 1) + ".") !=
               std::string::npos) {
            ++answered;
            on_prompt(answered);
            (void)!::write(to_child[1], "\n", 1);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            result.err = "(killed: timeout)\n";
            break;
        }
        struct pollfd p = {from_child[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[4096];
        ssize_t got = ::read(from_child[0], chunk, sizeof chunk);
        if (got <= 0) break;
        result.out.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(to_child[1]);
    ::close(from_child[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err += ReadFile(err_path);
    std::string screen = ReadFile(screen_path);
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t end = screen.find('\n', at);
        result.screen.push_back(screen.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

// Each test runs in a fresh directory: the hard disk is its top, drive A: its folder "a".
class TransferRun : public ::testing::Test {
  protected:
    void SetUp() override { testkit::MakeDir(dir_ / "a"); }

    std::map<std::string, std::string> Env(long disk_size = 0) const {
        std::map<std::string, std::string> env{{"ZANDORE_DRIVE_A", dir_ / "a"},
                                               {"ZANDORE_DISK_SIZE_A", ""}};
        if (disk_size > 0) env["ZANDORE_DISK_SIZE_A"] = std::to_string(disk_size);
        return env;
    }
    RunResult Unload(const std::vector<std::string>& args, long disk_size = 0,
                     const std::map<std::string, std::string>& extra = {}) {
        auto env = Env(disk_size);
        env.insert(extra.begin(), extra.end());
        return testkit::Run(testkit::ProgramPath("zdunload"), args, dir_.path(), {env});
    }
    RunResult Load(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& extra = {}) {
        auto env = Env();
        env.insert(extra.begin(), extra.end());
        return testkit::Run(testkit::ProgramPath("zdload"), args, dir_.path(), {env});
    }
    std::string Disk(int digit) const { return dir_ / ("a/ZANDORE.KJ" + std::to_string(digit)); }
    // The names in folder "a", to show that no disk file beyond the expected ones appeared.
    std::vector<std::string> DiskFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "a")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static void ExpectBlank(const RunResult& run, std::initializer_list<int> rows) {
        for (int row : rows) EXPECT_EQ(run.Row(row), "") << "row " << row;
    }

    TempDir dir_;
};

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
    std::filesystem::remove(dir_ / "c/DATA/zdload.$$$");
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

    // The whole set replaces it, and only the target is left.
    reset();
    WriteFile(Disk(2), data.substr(64000));
    RunResult done = Load({"A:ZANDORE.KJV", "C:\\DATA\\ZANDORE.KJV"}, c);
    EXPECT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir_ / "c/DATA/ZANDORE.KJV"), data));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "c/DATA"),
                            std::filesystem::directory_iterator()),
              1);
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
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
        if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
        for (const auto& [key, value] : Env()) ::setenv(key.c_str(), value.c_str(), 1);
        const std::string program = testkit::ProgramPath("zdunload");
        ::execl(program.c_str(), program.c_str(), "ZANDORE.KJV", "A:ZANDORE.KJV", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(SameBytes(ReadFile(Disk(1)), data));
}

}  // namespace
}  // namespace zd::transfer
