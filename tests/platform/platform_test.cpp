/*
 * Checks the platform layer from its callers' side: DOS-style names are resolved against a
 * case-sensitive host tree, files are read, written and renamed through it, and the console's
 * screen is read back row by row. The file tests share a fixture that makes a fresh directory and
 * maps drive C: into it through the environment, which must happen before a C: name is resolved.
 * The path lookups are a table of steps run in order by one test, where each step meets the tree
 * and the remembered folders that the steps before it left. The console tests share one screen,
 * cleared before each.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/block_reader.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "testkit.h"

namespace zd::platform {
namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// Runs each test inside its own temporary directory, with drive C: mapped to a subfolder.
class PlatformTest : public ::testing::Test {
  protected:
    // The folder is made as "Bible", so an upper-case DOS name can reach it only by a match that
    // ignores case. Drive Q: must be unmapped for the error tests, and a disk size inherited from
    // the caller's environment would cut writes to C: short.
    void SetUp() override {
        testkit::MakeDir(dir_ / "drive_c/Bible");
        ::setenv("ZANDORE_DRIVE_C", (dir_ / "drive_c").c_str(), 1);
        ::unsetenv("ZANDORE_DRIVE_Q");
        ::unsetenv("ZANDORE_DISK_SIZE_C");
    }
    // The environment belongs to the whole process and outlives the fixture, so a mapping left
    // here would point later tests at this test's directory.
    void TearDown() override {
        ::unsetenv("ZANDORE_DRIVE_C");
        ::unsetenv("ZANDORE_DISK_SIZE_C");
    }
    // It is also the current directory: the tests make a file as dir_ / "b.txt" and then look it
    // up as plain "b.txt". Being a member, it exists before SetUp runs.
    testkit::TempWorkDir dir_;
};

TEST_F(PlatformTest, DriveLettersAndSeparatorsFindTheSameFile) {
    WriteFile(dir_ / "drive_c/Bible/gen.txt", "x");
    std::string want = dir_ / "drive_c/Bible/gen.txt";
    // The last spelling has no separator after the colon, which DOS reads as relative to the
    // drive's current folder; here that is the mapped folder itself.
    for (const char* name : {"C:\\BIBLE\\GEN.TXT", "c:/bible/Gen.Txt", "C:BIBLE\\GEN.TXT"}) {
        HostPath host = ResolveExisting(name);
        EXPECT_EQ(host.error, 0) << name;
        EXPECT_EQ(host.path, want) << name;
        // The drive is reported in upper case even for the name that begins with "c:".
        EXPECT_EQ(host.drive, 'C') << name;
    }
}

TEST_F(PlatformTest, UpperCasedAbsoluteHostPathIsFound) {
    WriteFile(dir_ / "drive_c/Bible/gen.txt", "x");
    // Only the part below the temporary directory changes case; the directory's own path is kept
    // as it is.
    std::string upper = dir_ / "DRIVE_C/BIBLE/GEN.TXT";
    HostPath host = ResolveExisting(upper);
    // This has to stop the test on failure: with a path shorter than 21 characters the subtraction
    // below would wrap round and substr would throw.
    ASSERT_EQ(host.error, 0);
    // The tail is 21 characters long: 7 for "drive_c", 5 for "Bible", 7 for "gen.txt" and 2
    // separators.
    EXPECT_EQ(host.path.substr(host.path.size() - 21), "drive_c/Bible/gen.txt");
}

TEST_F(PlatformTest, ADirectoryFoundOnceIsNotTrustedAfterItMoves) {
    WriteFile(dir_ / "drive_c/Bible/gen.txt", "x");
    // This lookup succeeds so that the resolver has a found folder to remember, which the rename
    // then makes stale.
    ASSERT_EQ(ResolveExisting("C:\\BIBLE\\GEN.TXT").error, 0);
    std::filesystem::rename(dir_ / "drive_c/Bible", dir_ / "drive_c/old");
    // The folder is what is missing now, so the answer is the path error and not the file error.
    EXPECT_EQ(ResolveExisting("C:\\BIBLE\\GEN.TXT").error, kPathNotFound);
    // The new folder is spelled unlike both the first one and the name asked for, so a path put
    // together from either of those spellings would not be the one expected.
    testkit::MakeDir(dir_ / "drive_c/bIBLE");
    WriteFile(dir_ / "drive_c/bIBLE/gen.txt", "y");
    EXPECT_EQ(ResolveExisting("C:\\BIBLE\\GEN.TXT").path, dir_ / "drive_c/bIBLE/gen.txt");
}

TEST_F(PlatformTest, ErrorsAreDosNumbers) {
    // The two errors are told apart by what is missing: the last name in a folder that exists
    // gives kFileNotFound, a folder on the way gives kPathNotFound.
    EXPECT_EQ(ResolveExisting("C:\\BIBLE\\NONE.TXT").error, kFileNotFound);
    EXPECT_EQ(ResolveExisting("C:\\NODIR\\GEN.TXT").error, kPathNotFound);
    EXPECT_EQ(ResolveExisting("Q:\\GEN.TXT").error, kPathNotFound);  // unmapped drive
    // A name to be created may itself be missing, but its folder may not.
    EXPECT_EQ(ResolveForCreate("C:\\NODIR\\NEW.TXT").error, kPathNotFound);
    File file;
    EXPECT_EQ(file.OpenRead("C:\\BIBLE"), kAccessDenied);  // a directory is not a file
    EXPECT_EQ(file.Create("Q:NEW.TXT"), kPathNotFound);
    // Without a drive letter the name is looked up in the current directory, here the temporary
    // one.
    EXPECT_EQ(DeleteFile("missing"), kFileNotFound);
}

TEST_F(PlatformTest, CreateReusesAFileThatDiffersOnlyInCase) {
    WriteFile(dir_ / "drive_c/Bible/zandore.kjv", "old");
    File file;
    ASSERT_EQ(file.Create("C:\\BIBLE\\ZANDORE.KJV"), 0);
    ASSERT_EQ(file.Write("new", 3).count, 3u);
    // The file is closed before its bytes are read back by name, and the same File object is then
    // used for a second Create.
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFile(dir_ / "drive_c/Bible/zandore.kjv"), "new");
    // On a case-sensitive file system a create that took the name as spelled would leave a second
    // file beside the first.
    EXPECT_FALSE(testkit::Exists(dir_ / "drive_c/Bible/ZANDORE.KJV"));
    // A name that matches nothing is created as spelled.
    ASSERT_EQ(file.Create("TempCord.txt"), 0);
    EXPECT_TRUE(testkit::Exists(dir_ / "TempCord.txt"));
}

TEST_F(PlatformTest, CaseOnlyMatchesAreChosenTheSameWayEveryTime) {
    WriteFile(dir_ / "b.txt", "lower");
    // Both files can exist only on a case-sensitive file system. In byte order "B.TXT" comes
    // first, since 'B' is 0x42 and 'b' is 0x62.
    WriteFile(dir_ / "B.TXT", "upper");
    EXPECT_EQ(ResolveExisting("b.txt").path, "b.txt");  // the exact match wins
    EXPECT_EQ(ResolveExisting("B.Txt").path, "B.TXT");  // else the byte-wise smallest
}

// Lookups where taking the last lookup's folders on trust could part from looking every folder up
// again: each step changes the tree or resolves a name (cold, then again with what the first
// found remembered) and states what the rules give: the exact name first, else the byte-wise
// smallest case-only match (a folder found so stays while it is one); a missing folder is error
// 3, a missing file error 2.
struct LookupStep {
    // The first four kinds change the tree and the last two resolve a name. The test's switch
    // depends on this split: a new kind must either finish its work there or go on to the lookup.
    enum Kind { kDir, kFile, kLink, kRemove, kExisting, kCreate } kind;
    std::string name;    // the tree's path, or the DOS name looked up
    std::string target;  // a link's target; for a lookup, the host path found ("" on error)
    // With 0 the path found is compared with target; with any other number only the error is
    // compared.
    int error = 0;
};
struct LookupCase {
    // It becomes the last part of the test's name, so googletest needs it to be unique and made of
    // letters and digits alone.
    const char* name;
    std::vector<LookupStep> steps;
    // googletest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

// SetUp runs again for each case, so a case starts from a tree that holds only drive_c/Bible and
// must build everything else in its own steps.
class PathLookups : public PlatformTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(PathLookups, FindWhatTheRulesName) {
    // The folders earlier tests found are forgotten, as after any change of directory.
    ASSERT_EQ(ChangeDirectory(CurrentDirectory()), 0);
    // The order of the steps matters, as a lookup may be answered from what an earlier one
    // remembered about a tree that has changed since.
    for (const LookupStep& step : GetParam().steps) {
        switch (step.kind) {
            case LookupStep::kDir:
                testkit::MakeDir(dir_ / step.name);
                continue;
            case LookupStep::kFile:
                WriteFile(dir_ / step.name, "x");
                continue;
            case LookupStep::kLink:
                // The target is stored as written, so a relative one such as "real" is followed
                // from the folder that holds the link.
                ASSERT_EQ(::symlink(step.target.c_str(), (dir_ / step.name).c_str()), 0);
                continue;
            case LookupStep::kRemove:
                // This takes a folder with all it holds, or a single file; a symlink itself would
                // be removed and not what it points to.
                std::filesystem::remove_all(dir_ / step.name);
                continue;
            case LookupStep::kExisting:
            case LookupStep::kCreate:
                // This leaves only the switch and goes on to the lookup below, while the continue
                // of the other kinds moves to the next step.
                break;
        }
        for (int round = 1; round <= 2; ++round) {
            // ResolveForCreate only works out the path and makes no file. That is why the second
            // round gives the same answer, and why a later kExisting step for "NEW.TXT" still
            // expects error 2.
            HostPath host = step.kind == LookupStep::kExisting ? ResolveExisting(step.name)
                                                               : ResolveForCreate(step.name);
            EXPECT_EQ(host.error, step.error) << step.name << ", lookup " << round;
            if (step.error == 0) {
                EXPECT_EQ(host.path, step.target) << step.name << ", lookup " << round;
            }
        }
    }
}

using L = LookupStep;
// Two cases traced. In FolderInTwoCases "bible" has no exact match, so of "BIBLE" and "Bible" the
// first wins, as 'I' (0x49) sorts before 'i' (0x69); with BIBLE removed, the same name gives
// Bible. In CaseMatchKeptWhileItIsAFolder "bible" was resolved to Bible before BIBLE appeared and
// stays there, while "bIBLE", not asked for before, gets the smallest match, BIBLE. A dangling
// link counts as an existing name, because the link itself is there.
INSTANTIATE_TEST_SUITE_P(
    Platform, PathLookups,
    ::testing::Values(
        LookupCase{"FolderDifferingOnlyInCase",
                   {{L::kDir, "Bible/Old"},
                    {L::kFile, "Bible/Old/gen.txt"},
                    {L::kExisting, "BIBLE/OLD/GEN.TXT", "Bible/Old/gen.txt"},
                    {L::kExisting, "bible/old/GEN.TXT", "Bible/Old/gen.txt"},
                    {L::kCreate, "BIBLE\\OLD\\NEW.TXT", "Bible/Old/NEW.TXT"},
                    {L::kExisting, "BIBLE/OLD/NEW.TXT", "", kFileNotFound}}},
        LookupCase{"ExactFolderAppearsAfterACaseMatch",
                   {{L::kDir, "Bible"},
                    {L::kFile, "Bible/gen.txt"},
                    {L::kFile, "Bible/exo.txt"},
                    {L::kExisting, "BIBLE/GEN.TXT", "Bible/gen.txt"},
                    {L::kDir, "BIBLE"},
                    {L::kFile, "BIBLE/GEN.TXT"},
                    {L::kExisting, "BIBLE/GEN.TXT", "BIBLE/GEN.TXT"},
                    {L::kExisting, "BIBLE/EXO.TXT", "", kFileNotFound},
                    {L::kCreate, "BIBLE/EXO.TXT", "BIBLE/EXO.TXT"},
                    {L::kFile, "BIBLE/EXO.TXT"},
                    {L::kExisting, "bible/exo.txt", "BIBLE/EXO.TXT"}}},
        LookupCase{"FolderInTwoCases",
                   {{L::kDir, "Bible"},
                    {L::kDir, "BIBLE"},
                    {L::kFile, "Bible/a.txt"},
                    {L::kFile, "BIBLE/a.txt"},
                    {L::kExisting, "Bible/A.TXT", "Bible/a.txt"},
                    {L::kExisting, "bible/A.TXT", "BIBLE/a.txt"},
                    {L::kRemove, "BIBLE"},
                    {L::kExisting, "bible/A.TXT", "Bible/a.txt"}}},
        // A folder found by its case is kept while it is one, though a smaller match appears.
        LookupCase{"CaseMatchKeptWhileItIsAFolder",
                   {{L::kDir, "Bible"},
                    {L::kFile, "Bible/a.txt"},
                    {L::kExisting, "bible/a.txt", "Bible/a.txt"},
                    {L::kDir, "BIBLE"},
                    {L::kFile, "BIBLE/a.txt"},
                    {L::kExisting, "bible/a.txt", "Bible/a.txt"},
                    {L::kExisting, "bIBLE/a.txt", "BIBLE/a.txt"}}},
        LookupCase{"NameInTwoCases",
                   {{L::kDir, "Bible"},
                    {L::kFile, "Bible/Gen.txt"},
                    {L::kFile, "Bible/GEN.TXT"},
                    {L::kExisting, "BIBLE/gen.txt", "Bible/GEN.TXT"},
                    {L::kExisting, "BIBLE/Gen.txt", "Bible/Gen.txt"},
                    {L::kCreate, "BIBLE/gEN.TXT", "Bible/GEN.TXT"}}},
        LookupCase{"SymlinkedFolder",
                   {{L::kDir, "real/Sub"},
                    {L::kFile, "real/Sub/a.txt"},
                    {L::kLink, "Link", "real"},
                    {L::kExisting, "LINK/SUB/A.TXT", "Link/Sub/a.txt"},
                    {L::kExisting, "Link/Sub/a.txt", "Link/Sub/a.txt"},
                    {L::kRemove, "real"},
                    {L::kExisting, "LINK/SUB/A.TXT", "", kPathNotFound},
                    {L::kLink, "dangling", "nowhere"},
                    {L::kExisting, "DANGLING", "dangling"}}},
        LookupCase{"MissingOrReplacedFolder",
                   {{L::kDir, "Bible"},
                    {L::kFile, "Bible/gen.txt"},
                    {L::kExisting, "NODIR/GEN.TXT", "", kPathNotFound},
                    {L::kExisting, "BIBLE/NODIR/GEN.TXT", "", kPathNotFound},
                    {L::kCreate, "BIBLE/NODIR/NEW.TXT", "", kPathNotFound},
                    {L::kExisting, "BIBLE/GEN.TXT/X", "", kPathNotFound},
                    {L::kExisting, "BIBLE/GEN.TXT", "Bible/gen.txt"},
                    {L::kRemove, "Bible"},
                    {L::kFile, "Bible"},
                    {L::kExisting, "BIBLE/GEN.TXT", "", kPathNotFound},
                    {L::kRemove, "Bible"},
                    {L::kDir, "bible"},
                    {L::kFile, "bible/gen.txt"},
                    {L::kExisting, "BIBLE/GEN.TXT", "bible/gen.txt"}}},
        LookupCase{"DotDotAndRepeatedSeparators",
                   {{L::kDir, "Bible/Old"},
                    {L::kFile, "Bible/gen.txt"},
                    {L::kExisting, "BIBLE/OLD/../GEN.TXT", "Bible/Old/../gen.txt"},
                    {L::kExisting, "BIBLE\\\\OLD//..\\GEN.TXT", "Bible/Old/../gen.txt"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO is opened without waiting for a writer, then read as a blocking file: a read waits for
// the bytes a slow writer has not yet sent instead of failing. A regular file is read and written
// as ever (the other tests).
TEST_F(PlatformTest, FifoIsOpenedWithoutWaitingAndReadWaiting) {
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    File file;
    // No writer exists yet, so an ordinary blocking open for reading would wait here for good.
    ASSERT_EQ(file.OpenRead("PIPE"), 0);
    EXPECT_FALSE(file.IsRegular());
    // A non-blocking open for writing fails with ENXIO when the FIFO has no reader, so this works
    // only after OpenRead.
    int writer = ::open("pipe", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    // The second half comes 50 ms later, when the read below should already be waiting. The close
    // then gives end of file, so a reader that wants more bytes does not hang.
    std::thread late([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!::write(writer, "def", 3);
        ::close(writer);
    });
    char buffer[6];
    // Three bytes are ready and six are asked for. A single system read would return the three, so
    // a count of 6 shows that Read goes on until the buffer is full.
    IoResult got = file.Read(buffer, sizeof buffer);
    // The thread must be joined before it goes out of scope, or its destructor would end the whole
    // test program.
    late.join();
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(std::string(buffer, got.count), "abcdef");
}

TEST_F(PlatformTest, DiskSizeMakesAShortWriteWithErrorZero) {
    ::setenv("ZANDORE_DISK_SIZE_C", "10", 1);
    File file;
    ASSERT_EQ(file.Create("C:DISK.1"), 0);
    IoResult first = file.Write("123456", 6);
    EXPECT_EQ(first.count, 6u);
    // The modelled disk holds 10 bytes and 6 are used, so 4 of these 6 fit. A full disk shows only
    // in the count, so a caller must compare the count with what it asked for.
    IoResult second = file.Write("abcdef", 6);
    EXPECT_EQ(second.count, 4u);
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(file.Write("z", 1).count, 0u);
    // The file goes from "123456abcd" back to "123456", and the next write carries on from the new
    // end, which gives "123456wxyz".
    ASSERT_EQ(file.Truncate(6), 0);  // cut back; the room is there again
    EXPECT_EQ(file.Write("wxyz", 4).count, 4u);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFile(dir_ / "drive_c/DISK.1"), "123456wxyz");
}

TEST_F(PlatformTest, ReadMovesWhatIsThereAndZeroAtTheEnd) {
    WriteFile(dir_ / "data", "abcde");
    File file;
    ASSERT_EQ(file.OpenRead("DATA"), 0);
    char buffer[8];
    IoResult got = file.Read(buffer, 3);
    EXPECT_EQ(got.count, 3u);
    // Two of the five bytes are left: a request for more than remains gives the rest with error 0,
    // and a count of 0 comes only on the read after that.
    got = file.Read(buffer, 8);
    EXPECT_EQ(got.count, 2u);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(file.Read(buffer, 8).count, 0u);
    // The size is that of the whole file, although the reads have moved to its end.
    EXPECT_EQ(file.Size(), 5);
    EXPECT_EQ(file.Write("x", 1).error, kInvalidHandle);  // opened for reading only
}

TEST_F(PlatformTest, AppendNeedsAnExistingFile) {
    File file;
    // Unlike Create, OpenAppend does not make a missing file. The failed call leaves the File
    // object usable for the second try below.
    EXPECT_EQ(file.OpenAppend("Garbage"), kFileNotFound);
    WriteFile(dir_ / "Garbage", "one\r\n");
    ASSERT_EQ(file.OpenAppend("GARBAGE"), 0);
    file.Write("two\r\n", 5);
    file.Close();
    EXPECT_EQ(ReadFile(dir_ / "Garbage"), "one\r\ntwo\r\n");
}

TEST_F(PlatformTest, TextLinesFollowDosRules) {
    std::string long_line(300, 'x');
    // CR LF, a lone CR and a lone LF each end one line, so the first part gives "a", "b", "c", "d"
    // and an empty line. The literal is split after \x1a because the "a" and "f" of "after" would
    // otherwise be read as more hex digits.
    WriteFile(dir_ / "t.txt", "a\r\nb\rc\nd\r\n\r\n" + long_line +
                                  "\r\ne\x1a"
                                  "after");
    File file;
    ASSERT_EQ(file.OpenRead("t.txt"), 0);
    TextReader text(file);
    std::vector<std::string> lines;
    while (!text.AtEnd()) lines.push_back(text.ReadLine());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "d");
    EXPECT_EQ(lines[4], "");
    // A line keeps its first 255 characters and the other 45 are dropped. They do not turn up as a
    // line of their own, as the count of 7 shows.
    EXPECT_EQ(lines[5], std::string(255, 'x'));
    // Byte 0x1A is the DOS end-of-text mark: it ends the last line, and the text after it is not
    // delivered.
    EXPECT_EQ(lines[6], "e");
}

TEST_F(PlatformTest, ALineEndAfterTheLastLineMakesNoFurtherLine) {
    WriteFile(dir_ / "t.txt", "one\r\n");
    File file;
    ASSERT_EQ(file.OpenRead("t.txt"), 0);
    TextReader text(file);
    EXPECT_EQ(text.ReadLine(), "one");
    // If the end were not seen here, a loop over AtEnd would deliver an extra empty line.
    EXPECT_TRUE(text.AtEnd());
}

TEST_F(PlatformTest, RenameReplacesTheTargetInOneStep) {
    WriteFile(dir_ / "ZanDore.new", "new");
    WriteFile(dir_ / "drive_c/Bible/zandore.kjv", "old");
    // The existing target is matched without regard to case, so the file keeps its lower-case name
    // and gets the new bytes.
    ASSERT_EQ(RenameFile("ZanDore.new", "C:\\BIBLE\\ZANDORE.KJV"), 0);
    EXPECT_EQ(ReadFile(dir_ / "drive_c/Bible/zandore.kjv"), "new");
    EXPECT_FALSE(testkit::Exists(dir_ / "ZanDore.new"));
    EXPECT_EQ(SyncDirectoryOf("C:\\BIBLE\\ZANDORE.KJV"), 0);
}

TEST_F(PlatformTest, RenameAcrossFileSystemsStillReplacesTheTarget) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // /dev/shm is normally a memory file system apart from the one with the temporary directory.
    // The process id keeps test programs that run side by side out of each other's folder.
    std::string other = "/dev/shm/zdtest-rename-" + std::to_string(::getpid());
    fs::create_directories(other, ec);
    struct stat here, there;
    // The order of the tests matters, as the two stat structures are filled only when both calls
    // succeed. Equal device numbers mean one file system, where a plain rename would do and the
    // copying would not be tried.
    if (ec || ::stat(dir_.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        // GTEST_SKIP returns from the test, so the folder has to be removed before it.
        fs::remove_all(other, ec);
        GTEST_SKIP() << "no second file system to rename across";
    }
    WriteFile(dir_ / "ZanDore.new", "new concordance");
    WriteFile(other + "/zandore.kjv", "old");
    EXPECT_EQ(RenameFile("ZanDore.new", other + "/ZANDORE.KJV"), 0);
    EXPECT_EQ(ReadFile(other + "/zandore.kjv"), "new concordance");
    EXPECT_FALSE(testkit::Exists(dir_ / "ZanDore.new"));
    // The copy's intermediate file must be gone from beside the target once the move has
    // succeeded.
    EXPECT_FALSE(testkit::Exists(other + "/zandore.kjv.zd-moving"));
    fs::remove_all(other, ec);
}

// The copy across file systems is written through the file layer: a drive whose modelled disk
// is too small for it refuses the move as a full disk, and neither name changes.
TEST_F(PlatformTest, RenameAcrossFileSystemsMeetsTheDiskSizeModel) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string other = "/dev/shm/zdtest-full-" + std::to_string(::getpid());
    fs::create_directories(other, ec);
    struct stat here, there;
    if (ec || ::stat(dir_.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        fs::remove_all(other, ec);
        GTEST_SKIP() << "no second file system to rename across";
    }
    ::setenv("ZANDORE_DRIVE_Q", other.c_str(), 1);
    ::setenv("ZANDORE_DISK_SIZE_Q", "5", 1);
    WriteFile(dir_ / "ZanDore.new", "new concordance");
    WriteFile(other + "/ZANDORE.KJV", "old");
    // The 15 bytes of the new file do not fit on a disk of 5. The short write has to become an
    // error here, or a cut copy would replace the target and the source would be lost.
    EXPECT_EQ(RenameFile("ZanDore.new", "Q:\\ZANDORE.KJV"), kDiskFull);
    EXPECT_EQ(ReadFile(other + "/ZANDORE.KJV"), "old");
    EXPECT_EQ(ReadFile(dir_ / "ZanDore.new"), "new concordance");
    EXPECT_FALSE(testkit::Exists(other + "/ZANDORE.KJV.zd-moving"));
    ::unsetenv("ZANDORE_DISK_SIZE_Q");
    ::unsetenv("ZANDORE_DRIVE_Q");
    fs::remove_all(other, ec);
}

TEST_F(PlatformTest, IdentifySeesTheSameFileThroughAnotherSpelling) {
    WriteFile(dir_ / "drive_c/Bible/a.kjv", "x");
    ::symlink((dir_ / "drive_c/Bible/a.kjv").c_str(), (dir_ / "link").c_str());
    auto a = IdentifyFile("C:\\BIBLE\\A.KJV");
    // Without this check two empty results would compare equal, and the comparisons below would
    // pass with nothing identified.
    ASSERT_TRUE(a.has_value());
    // The link is followed, so it has the identity of the file it points to.
    EXPECT_EQ(a, IdentifyFile("link"));
    EXPECT_EQ(a, IdentifyFile((dir_ / "DRIVE_C/bible/A.kjv")));
    EXPECT_FALSE(IdentifyFile("nothing").has_value());
}

class ConsoleTest : public ::testing::Test {
  protected:
    // The screen, window and cursor outlast a single test. ClearScreen must restore the full
    // window as well as blank the screen, since a later test moves to 1,1 and expects to be in the
    // top row.
    void SetUp() override { console::ClearScreen(); }
    // Rows come back padded with blanks to the full width. Only those on the right are cut; the
    // ones on the left show the column where the text began.
    static std::string Trim(std::string row) {
        std::size_t end = row.find_last_not_of(' ');
        return end == std::string::npos ? "" : row.substr(0, end + 1);
    }
};

TEST_F(ConsoleTest, WindowCoordinatesAndIgnoredPositions) {
    // The arguments are left, top, right and bottom. Positions then count from the window's
    // corner, so its row 3 is screen row 6 + 3 - 1 = 8.
    console::Window(1, 6, 80, 25);
    console::GotoXY(5, 3);
    console::Write("hello");
    EXPECT_EQ(Trim(console::Row(8)), "    hello");
    // The window has 20 rows, 6 to 25, so row 21 is one too far. The cursor stays behind "hello"
    // and the next text goes there.
    console::GotoXY(1, 21);  // outside the window: ignored
    console::Write("!");
    EXPECT_EQ(Trim(console::Row(8)), "    hello!");
    // "hello" fills columns 5 to 9 and "!" column 10, which leaves the cursor at 11. The row is
    // the window's 3, not the screen's 8.
    EXPECT_EQ(console::WhereX(), 11);
    EXPECT_EQ(console::WhereY(), 3);
}

TEST_F(ConsoleTest, TextPastTheLastRowScrollsTheWindowOnly) {
    console::GotoXY(1, 1);
    console::Write("top row stays");
    // Setting the window also puts the cursor in its top left corner, as the loop writes without
    // moving there first.
    console::Window(1, 2, 80, 5);
    for (int i = 1; i <= 5; ++i) console::WriteLine("line " + std::to_string(i));
    EXPECT_EQ(Trim(console::Row(1)), "top row stays");
    EXPECT_EQ(Trim(console::Row(2)), "line 3");
    EXPECT_EQ(Trim(console::Row(4)), "line 5");
    EXPECT_EQ(Trim(console::Row(5)), "");
    EXPECT_EQ(Trim(console::Row(6)), "");
}

TEST_F(ConsoleTest, LongTextWrapsAtTheWindowEdge) {
    console::Window(1, 1, 10, 3);
    // The window is 10 columns wide, so 10 of the 13 characters fill the first row and "KLM" goes
    // on in the second.
    console::Write("abcdefghijKLM");
    EXPECT_EQ(Trim(console::Row(1)), "abcdefghij");
    EXPECT_EQ(Trim(console::Row(2)), "KLM");
    console::ClearWindow();
    EXPECT_EQ(Trim(console::Row(1)), "");
}

}  // namespace
}  // namespace zd::platform
