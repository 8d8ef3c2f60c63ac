// Real faults, no injection: files that cannot be read, full disks, file-size and descriptor
// limits, a read-only data folder, folders where files are expected, files that vanish between
// runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "jobs.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// A folder with drive C: holding C:\BIBLE\ (the default data folder) and a work folder.
class RealFault : public testkit::DriveCTest {
  protected:
    RunResult Program(const std::string& name, const std::vector<std::string>& args,
                      testkit::RunOptions options = {}) const {
        options.timeout_seconds = 60;
        return DriveCTest::Program(name, args, options);
    }
};

// /proc/self/mem opens but fails every read at offset 0 (EIO, DOS 30): a book text on a disk
// with a bad sector. The scan must not count the book as done with its words missing.
TEST_F(RealFault, BookTextThatFailsToReadIsTheRunTimeErrorReportNotASilentlyShortBook) {
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning"));
    fs::create_symlink("/proc/self/mem", Data("EXO.TXT"));
    RunResult build = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(build.exit_code, 30) << build.out << build.err;
    EXPECT_EQ(build.err, "Runtime error 030 at C:\\BIBLE\\EXO.TXT.\n");
    EXPECT_FALSE(testkit::Exists(Data("ZANDORE.KJV")));  // book 2 comes first: nothing merged

    RunResult tally = Program("zdtally", {"beginning", "1", "2"});
    EXPECT_EQ(tally.exit_code, 30) << tally.out << tally.err;
    EXPECT_EQ(tally.err, "Runtime error 030 at C:\\BIBLE\\EXO.TXT.\n");
    for (int r = 17; r <= 25; ++r) EXPECT_EQ(tally.Row(r), "") << "no result line, row " << r;
}

// ---------------------------------------------------------------------------------------------
// Limits swept over every writing program: each limit either lets the job be done or stops it
// with a clear message, and nothing that was there before is lost.

const char* const kJobs[] = {"zdbuild", "zdconv", "zdunload", "zdload", "zdimport"};

// Every file under `dir`, by path relative to it (folders as "(folder)").
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        files[name] = entry.is_directory() ? "(folder)" : ReadFile(entry.path().string());
    }
    return files;
}

struct Tally {
    int done = 0, stopped = 0;
};

// Runs `job` once in the state it prepares, with `options`, and judges the outcome.
void RunJudged(const reliability::Job& job, const std::string& root,
               const testkit::RunOptions& options, const std::string& when, Tally& tally) {
    job.Prepare(root);
    const std::vector<std::string> inputs = reliability::ReadInputs(job, root);
    RunResult run = job.Run(root, options);
    EXPECT_EQ(reliability::ReadInputs(job, root), inputs) << when << ": an input changed";
    if (run.exit_code == 0) {
        ++tally.done;
        EXPECT_EQ(job.Done(root), "") << when << ": success reported, but the result is wrong";
    } else {
        ++tally.stopped;
        EXPECT_EQ(reliability::JudgeStop(job, run), "") << when;
        EXPECT_EQ(job.Safe(root), "") << when;
    }
}

class Limits : public ::testing::TestWithParam<const char*> {
  protected:
    testkit::TempDir dir_;
    const std::string root_ = dir_ / "root";
    const reliability::Job& job_ = reliability::GetJob(GetParam(), root_);
};

const long kSizes[] = {2048,  4096,  10000, 19000,  32000,  32001,
                       40000, 64000, 70000, 100000, 150000, 1 << 20};

// A file-size limit (RLIMIT_FSIZE, set through the real prlimit): every file, work files
// included, is cut off at the limit as on a full disk.
TEST_P(Limits, FileSizeLimitThroughPrlimit) {
    Tally tally;
    for (long size : kSizes) {
        reliability::Launcher launcher({"/usr/bin/prlimit", "--fsize=" + std::to_string(size)});
        RunJudged(job_, root_, {}, job_.Name() + " under prlimit --fsize=" + std::to_string(size),
                  tally);
    }
    EXPECT_GT(tally.stopped, 0) << "no limit was felt";
    EXPECT_GT(tally.done, 0) << "no limit let the job through";
}

// A modelled disk of each size on drives A: (the floppies) and C: (the data folder).
TEST_P(Limits, DiskOfEverySize) {
    Tally tally;
    for (long size : kSizes) {
        testkit::RunOptions options;
        options.env = {{"ZANDORE_DISK_SIZE_A", std::to_string(size)},
                       {"ZANDORE_DISK_SIZE_C", std::to_string(size)}};
        RunJudged(job_, root_, options, job_.Name() + " on disks of " + std::to_string(size),
                  tally);
    }
    EXPECT_GT(tally.done, 0) << "no disk was large enough";
    // zdbuild writes its files in the work folder, which is on no drive, and renames the new
    // master into the data folder: the file-size limit above is what fills its disk.
    if (job_.Name() == "zdunload") {
        EXPECT_GT(tally.stopped, 0) << "no disk filled";
    }
}

// Too few file descriptors (prlimit --nofile). Below some number the loader cannot even open
// the C++ library and the program never starts (exit 127 from the loader); that is no outcome of
// the program, so those limits are passed over, and the sweep goes on until the job is done.
TEST_P(Limits, TooFewFileDescriptors) {
#if ZD_SANITIZED
    GTEST_SKIP() << "the sanitizers need descriptors of their own (UBSan opens a pipe to test "
                    "memory before it reports), so out of descriptors they report false errors; "
                    "the release build runs this sweep";
#endif
    Tally tally;
    int unstarted = 0;
    for (int files = 3; files <= 32 && tally.done == 0; ++files) {
        reliability::Launcher launcher({"/usr/bin/prlimit", "--nofile=" + std::to_string(files)});
        job_.Prepare(root_);
        RunResult probe = job_.Run(root_, {});
        if (probe.exit_code == 127 &&
            probe.err.find("error while loading shared libraries") != std::string::npos) {
            ++unstarted;
            continue;
        }
        RunJudged(job_, root_, {}, job_.Name() + " under prlimit --nofile=" + std::to_string(files),
                  tally);
    }
    // zdimport holds one file open at a time: what lets the loader start lets it work.
    if (job_.Name() != "zdimport") {
        EXPECT_GT(tally.stopped, 0) << "no limit was felt";
    }
    EXPECT_GT(tally.done, 0) << "no limit let the job through";
    std::cout << "[figures] " << job_.Name() << " --nofile: " << unstarted
              << " limits too low to start, " << tally.stopped << " stopped, done at the next\n";
}

// ---------------------------------------------------------------------------------------------
// A read-only data folder. Permission bits do not stop root, so as root the folder is made
// immutable (chattr +i), which does; where neither works the test is skipped.

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        if (::geteuid() == 0) {
            immutable_ = true;
            ok_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
        } else {
            ok_ = ::chmod(path_.c_str(), 0555) == 0;
        }
        // Whatever was used, it must really refuse a new file.
        if (ok_) {
            std::string probe = path_ + "/probe.tmp";
            int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                ok_ = false;
            }
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            (void)!std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
        } else {
            ::chmod(path_.c_str(), 0755);
        }
    }
    bool ok() const { return ok_; }

  private:
    std::string path_;
    bool immutable_ = false, ok_ = false;
};

TEST_P(Limits, ReadOnlyDataFolder) {
    job_.Prepare(root_);
    const std::string folder = root_ + "/" + job_.DataFolder();
    const auto before = Tree(folder);
    const std::vector<std::string> inputs = reliability::ReadInputs(job_, root_);
    RunResult run;
    {
        ReadOnlyFolder read_only(folder);
        if (!read_only.ok()) {
            GTEST_SKIP() << "no way to make a folder read-only here (as root: chattr +i on this "
                            "file system)";
        }
        run = job_.Run(root_, {});
    }
    EXPECT_NE(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(reliability::JudgeStop(job_, run), "");
    EXPECT_EQ(reliability::ReadInputs(job_, root_), inputs);
    EXPECT_TRUE(Tree(folder) == before) << job_.DataFolder() << " changed";
}

INSTANTIATE_TEST_SUITE_P(AllWriters, Limits, ::testing::ValuesIn(kJobs));

// ---------------------------------------------------------------------------------------------
// A folder where a file is expected: the program stops with a clear message (or, where the
// name is one it may do without, does its job), the folder stays, and no input changes.

struct FolderCase {
    const char* job;
    const char* path;  // under the job's root
};

class FolderForFile : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderForFile, IsAClearStopAndStays) {
    testkit::TempDir dir;
    const std::string root = dir / "root";
    const reliability::Job& job = reliability::GetJob(GetParam().job, root);
    const std::string when = std::string(GetParam().job) + " with a folder at " + GetParam().path;
    job.Prepare(root);
    const std::string path = root + "/" + GetParam().path;
    fs::remove(path);
    testkit::MakeDir(path);
    testkit::WriteFile(path + "/inside", "kept");
    const std::vector<std::string> inputs = reliability::ReadInputs(job, root);
    RunResult run = job.Run(root, {});
    EXPECT_EQ(reliability::JudgeStop(job, run), "") << when;
    if (run.exit_code == 0) {
        EXPECT_EQ(job.Done(root), "") << when;
    }
    EXPECT_EQ(ReadFile(path + "/inside"), "kept") << when;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (job.Inputs()[k] == GetParam().path) continue;  // the folder stands in for this input
        EXPECT_EQ(reliability::ReadInputs(job, root)[k], inputs[k])
            << when << ": " << job.Inputs()[k];
    }
}

std::string FolderCaseName(const ::testing::TestParamInfo<FolderCase>& info) {
    std::string name = std::string(info.param.job) + "_";
    for (const char* c = info.param.path; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderForFile,
    ::testing::Values(
        FolderCase{"zdbuild", "c/BIBLE/ZANDORE.KJV"}, FolderCase{"zdbuild", "c/BIBLE/EXO.TXT"},
        FolderCase{"zdbuild", "work/TempCord.txt"}, FolderCase{"zdbuild", "work/BookDone"},
        FolderCase{"zdbuild", "work/ASort.txt"}, FolderCase{"zdconv", "OLD.KJV"},
        FolderCase{"zdconv", "NEW.KJV"}, FolderCase{"zdunload", "ZANDORE.KJV"},
        FolderCase{"zdunload", "a/ZANDORE.KJ2"}, FolderCase{"zdload", "ZANDORE.KJV"},
        FolderCase{"zdload", "a/ZANDORE.KJ2"}, FolderCase{"zdload", "ZDLOAD.$$$"},
        FolderCase{"zdimport", "in/new.txt"}, FolderCase{"zdimport", "out/GEN.TXT"},
        FolderCase{"zdimport", "out/ZANDORE.DEF"}, FolderCase{"zdimport", "out/LEV.TXT.part"}),
    FolderCaseName);

// ---------------------------------------------------------------------------------------------
// Files that vanish between runs.

TEST_F(RealFault, BookTextThatVanishesBetweenBuildsStopsThatBuildAndKeepsTheMaster) {
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God"));
    WriteFile(Data("EXO.TXT"), testkit::Verse(1, 1, "Now these are the names"));
    RunResult first = Program("zdbuild", {"1", "2"});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    const std::string master = ReadFile(Data("ZANDORE.KJV"));
    fs::remove(Data("EXO.TXT"));
    RunResult second = Program("zdbuild", {"1", "2"});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.Row(1), "EXO.TXT");
    EXPECT_EQ(second.Row(2), "C:\\BIBLE\\EXO.TXT - file not found");
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), master);
}

TEST_F(RealFault, DiskFileThatVanishesBeforeTheLoadKeepsTheOldConcordance) {
    std::string data(70000, 'x');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
    WriteFile(dir_ / "work/ZANDORE.KJV", data);
    testkit::RunOptions floppies;
    floppies.env = {{"ZANDORE_DISK_SIZE_A", "40000"}};
    RunResult unload = Program("zdunload", {}, floppies);
    ASSERT_EQ(unload.exit_code, 0) << unload.out << unload.err;
    WriteFile(dir_ / "work/ZANDORE.KJV", "the concordance already here");
    fs::remove(dir_ / "a/ZANDORE.KJ2");
    RunResult load = Program("zdload", {}, floppies);
    EXPECT_EQ(load.exit_code, 1);
    EXPECT_EQ(load.Row(2), "A:ZANDORE.KJ2 - file not found. Check your disks and start over.");
    EXPECT_EQ(ReadFile(dir_ / "work/ZANDORE.KJV"), "the concordance already here");
    EXPECT_FALSE(testkit::Exists(dir_ / "work/ZDLOAD.$$$"));
}

TEST_F(RealFault, ConversionInputThatVanishesWritesNothing) {
    RunResult conv = Program("zdconv", {"OLD.KJV", "NEW.KJV"});
    EXPECT_EQ(conv.exit_code, 1);
    EXPECT_EQ(conv.Row(2), "Input File OLD.KJV error 2");
    EXPECT_FALSE(testkit::Exists(dir_ / "work/NEW.KJV"));
}

// The defaults file of an import goes: zdbuild falls back to C:\BIBLE\, which is not mapped
// here, and stops without writing into the import's folder.
TEST_F(RealFault, DefaultsFileThatVanishesAfterTheImportWritesNothingIntoTheImport) {
    WriteFile(dir_ / "work/kjv.txt",
              "Ge1:1 In the beginning God created the heaven and the earth.\n");
    RunResult import =
        testkit::Run(testkit::ProgramPath("zdimport"), {"kjv.txt", "."}, dir_ / "work");
    ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
    fs::remove(dir_ / "work/ZANDORE.DEF");
    const auto before = Tree(dir_ / "work");
    RunResult build = testkit::Run(testkit::ProgramPath("zdbuild"), {"1", "1"}, dir_ / "work");
    EXPECT_EQ(build.exit_code, 1) << build.out << build.err;
    EXPECT_EQ(build.Row(2), "C:\\BIBLE\\GEN.TXT - file not found");
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(ReadFile(dir_ / ("work/" + name)), bytes) << name;
    }
    EXPECT_FALSE(testkit::Exists(dir_ / "work/ZANDORE.KJV"));
}

}  // namespace
}  // namespace zd::reliability
