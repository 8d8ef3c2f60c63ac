// Two writers at once: a program that holds a folder (a zdload or zdunload waiting at its first
// disk prompt, a real second process) makes every other writer there stop at once with one line,
// exit 1, changing nothing; readers go on; a kill frees the folder. And two builds started
// together end with one whole master, never a mixed one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// A program started and left running, its standard input a pipe that the test closes to give
// it its key.
class Running {
  public:
    Running(const std::string& program, const std::vector<std::string>& args,
            const std::string& cwd, const std::map<std::string, std::string>& env) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        testkit::Command command(program, args, env);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(pipe_fds[0], 0);
            ::close(pipe_fds[0]);
            ::close(pipe_fds[1]);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (::chdir(cwd.c_str()) != 0) ::_exit(127);
            command.ExecInChild();
        }
        ::close(pipe_fds[0]);
        key_ = pipe_fds[1];
    }
    ~Running() {
        if (key_ >= 0) ::close(key_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // True once the process holds `locks` locks (it is then at its prompt, waiting for the key).
    bool WaitForLocks(int locks) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const std::string pid = std::string(" ").append(std::to_string(pid_)).append(" ");
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream table("/proc/locks");
            int held = 0;
            for (std::string line; std::getline(table, line);) {
                if (line.find("FLOCK") != std::string::npos &&
                    line.find(pid) != std::string::npos) {
                    ++held;
                }
            }
            if (held >= locks) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int key_ = -1;
};

// Every file under `root` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        files[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "(folder)";
    }
    return files;
}

// Drive C: with the data folder C:\BIBLE\ (two books and a master built from them), drive A:
// for the disk sets, a work folder, and a version 2 file for zdconv.
class Concurrency : public testkit::DriveCTest {
  protected:
    void SetUp() override {
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created") +
                                       testkit::Verse(1, 2, "And the earth was without form"));
        WriteFile(Data("EXO.TXT"), testkit::Verse(1, 1, "Now these are the names"));
        ASSERT_EQ(Program("zdbuild", {"1", "2"}).exit_code, 0);
        master_ = ReadFile(Data("ZANDORE.KJV"));
        EmptyWork();
        // "god" in 1:1 of book 1, in version 2: letters, then book + 188, chapter, verse; 0 ends.
        WriteFile(dir_ / "input.kj2", std::string("god") + char(189) + char(1) + char(1) + '\0');
    }
    RunResult Program(const std::string& name, const std::vector<std::string>& args,
                      const std::string& cwd = "work") const {
        testkit::RunOptions options;
        options.timeout_seconds = 60;
        return DriveCTest::Program(name, args, options, cwd);
    }
    std::unique_ptr<Running> Hold(const std::string& name, const std::vector<std::string>& args) {
        auto holder =
            std::make_unique<Running>(testkit::ProgramPath(name), args, dir_ / "work", Env());
        // zdload holds the disks' folder and its target's (never the same folder here).
        const int locks = name == "zdload" ? 2 : 1;
        EXPECT_TRUE(holder->WaitForLocks(locks))
            << name << " took fewer than " << locks << " locks";
        return holder;
    }
    // The refused run: exit 1, the one line `message` on the screen, and nothing changed.
    void ExpectRefused(const RunResult& run, const std::string& message,
                       const std::map<std::string, std::string>& before) {
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_TRUE(Shows(run, message)) << "expected \"" << message << "\" on the screen:\n"
                                         << run.out;
        EXPECT_EQ(Snapshot(dir_.path()), before) << "the refused run changed a file";
    }
    std::string master_;
};

TEST_F(Concurrency, AHeldDataFolderRefusesEveryWriterAndNoReader) {
    // A zdload into the master, waiting for its first disk.
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\ZANDORE.KJV"});
    const auto before = Snapshot(dir_.path());
    const std::string held = "C:\\BIBLE\\ZANDORE.KJV is in use by another program.";
    ExpectRefused(Program("zdbuild", {"1", "2"}), held, before);
    ExpectRefused(Program("zdconv", {dir_ / "input.kj2", "C:\\BIBLE\\ZANDORE.KJV"}),
                  "Output File " + held, before);
    ExpectRefused(Program("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\ZANDORE.KJV"}), held, before);
    ExpectRefused(Program("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\OTHER.KJV"}),
                  "C:\\BIBLE\\OTHER.KJV is in use by another program.", before);

    // Readers neither wait nor stop.
    RunResult tally = Program("zdtally", {"god", "1", "2"});
    EXPECT_EQ(tally.exit_code, 0) << tally.out << tally.err;
    RunResult find = Program("zdfind", {"god"}, "c/BIBLE");
    EXPECT_EQ(find.exit_code, 0) << find.out << find.err;
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(Concurrency, AHeldWorkFolderRefusesABuildThere) {
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "ZANDORE.KJV"});  // into the work folder
    const auto before = Snapshot(dir_.path());
    ExpectRefused(Program("zdbuild", {"1", "2"}),
                  "TempCord.txt and the other work files are in use by another program.", before);
    ExpectRefused(Program("zdconv", {dir_ / "input.kj2", "OUT.KJV"}),
                  "Output File OUT.KJV is in use by another program.", before);
}

TEST_F(Concurrency, AHeldDiskFolderRefusesASecondUnloadAndALoad) {
    auto holder = Hold("zdunload", {"C:\\BIBLE\\ZANDORE.KJV", "A:ZANDORE.KJV"});
    const auto before = Snapshot(dir_.path());
    ExpectRefused(Program("zdunload", {"C:\\BIBLE\\ZANDORE.KJV", "A:OTHER.KJV"}),
                  "A:OTHER.KJ1 is in use by another program.", before);
    // A load would read disks the unload is still writing: a cut copy, "Transfer complete".
    ExpectRefused(Program("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\COPY.KJV"}),
                  "A:ZANDORE.KJ1 is in use by another program.", before);
}

TEST_F(Concurrency, ALoadHoldsItsDiskFolderAgainstAnUnload) {
    WriteFile(dir_ / "a/ZANDORE.KJ1", master_);
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\COPY.KJV"});
    const auto before = Snapshot(dir_.path());
    ExpectRefused(Program("zdunload", {"C:\\BIBLE\\ZANDORE.KJV", "A:ZANDORE.KJV"}),
                  "A:ZANDORE.KJ1 is in use by another program.", before);
}

TEST_F(Concurrency, AnImportIntoAHeldFolderIsRefused) {
    WriteFile(dir_ / "gen.txt", "Gen 1:1 In the beginning God created the heaven and the earth.\n");
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\ZANDORE.KJV"});
    const auto before = Snapshot(dir_.path());
    const std::string out = dir_ / "c/BIBLE";
    ExpectRefused(Program("zdimport", {dir_ / "gen.txt", out}),
                  out + " is in use by another program.", before);
}

// The import writes (or, for a text without numbers, clears) the folder's STRONGS: a writer
// there, a zdbuild of the numbers say, refuses it as the folder itself does.
TEST_F(Concurrency, AnImportWhoseStrongsFolderIsHeldIsRefused) {
    WriteFile(dir_ / "plain.txt",
              "Gen 1:1 In the beginning God created the heaven and the earth.\n");
    WriteFile(dir_ / "tagged.usfm",
              "\\id GEN\n\\c 1\n\\v 1 In the \\w beginning|strong=\"H7225\"\\w* God.\n");
    testkit::MakeDir(dir_ / "c/BIBLE/STRONGS");
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\STRONGS\\ZANDORE.KJV"});
    const auto before = Snapshot(dir_.path());
    const std::string out = dir_ / "c/BIBLE";
    for (const std::string input : {"plain.txt", "tagged.usfm"}) {
        SCOPED_TRACE(input);
        ExpectRefused(Program("zdimport", {dir_ / input, out}),
                      out + "/STRONGS is in use by another program.", before);
    }
    holder->Kill();
    RunResult freed = Program("zdimport", {dir_ / "tagged.usfm", out});
    EXPECT_EQ(freed.exit_code, 0) << freed.out;
    EXPECT_TRUE(fs::exists(dir_ / "c/BIBLE/STRONGS/ZANDORE.DEF"));
}

TEST_F(Concurrency, AKilledHolderFreesTheFolder) {
    auto holder = Hold("zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\ZANDORE.KJV"});
    holder->Kill();
    RunResult build = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(build.exit_code, 0) << build.out << build.err;
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), master_);
}

// Two builds of the same books started together, in one folder and from two folders on one
// master: each ends whole (exit 0) or refused at once (exit 1 with the message), at least one
// is whole, and the master is the one a single build makes.
TEST_F(Concurrency, TwoBuildsStartedTogetherLeaveOneWholeMaster) {
    testkit::MakeDir(dir_ / "work2");
    for (bool two_folders : {false, true}) {
        for (int pair = 0; pair < 5; ++pair) {
            fs::remove(Data("ZANDORE.KJV"));
            RunResult runs[2];
            std::thread other([&] {
                runs[1] = Program("zdbuild", {"1", "2"}, two_folders ? "work2" : "work");
            });
            runs[0] = Program("zdbuild", {"1", "2"});
            other.join();
            int whole = 0;
            for (const RunResult& run : runs) {
                if (run.exit_code == 0) {
                    ++whole;
                    continue;
                }
                EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
                bool refused = false;
                for (int r = 1; r <= 25; ++r) {
                    refused |= run.Row(r).ends_with(" in use by another program.");
                }
                EXPECT_TRUE(refused) << run.out;
            }
            EXPECT_GE(whole, 1);
            EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), master_) << "pair " << pair;
        }
    }
}

}  // namespace
}  // namespace zd::reliability
