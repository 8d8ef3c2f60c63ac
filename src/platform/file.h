// DOS file services on a POSIX host.
//
// Every operation answers with a DOS error number (0 on success) and, for block transfers, the
// count actually moved. A full disk (ENOSPC, EDQUOT, EFBIG, or the ZANDORE_DISK_SIZE_X limit of
// the file's drive) is a short write with error 0, exactly as DOS reported it; SIGXFSZ is ignored
// so that a file-size limit behaves the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zd::platform {

struct IoResult {
    std::size_t count = 0;  // bytes moved
    int error = 0;          // DOS error number; 0 with a short count means a full disk
};

// What tells one state of a file from another: its identity, size and time of last change.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// One open file. Not copyable; closes itself (unchecked) when destroyed, so callers that care
// about the close result call Close() themselves.
class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    // What Create and OpenAppend do with a symbolic link at the name.
    enum class AtLink {
        kFollow,   // the user's own files: book texts, the master, a named output
        kRefuse,   // a work file of a fixed name: a symbolic link, device, FIFO or socket there
                   // is refused (kRefusedLink, kRefusedDevice, ...: see RefusalLines); Create
                   // removes any other file there and makes the file anew (O_EXCL), and
                   // OpenAppend refuses a file with other names (kRefusedHardLinks), so that no
                   // file elsewhere is written through the name
        kReplace,  // a temporary: whatever stands at the name (a link, a file left by a kill)
                   // is removed, and the file created anew (O_EXCL), never through a link
    };

    // Opens an existing file for reading. Error 2, 3, 5, ... on failure; a directory gives 5.
    // Never waits in the open (a FIFO with no writer).
    int OpenRead(std::string_view dos_name);
    // Creates a file, or empties an existing one, for writing (and reading back).
    int Create(std::string_view dos_name, AtLink at_link = AtLink::kFollow);
    // Opens a file for appending; error 2 when it does not exist (DOS Append fails then too).
    int OpenAppend(std::string_view dos_name, AtLink at_link = AtLink::kFollow);

    // Reads up to n bytes. count 0 with error 0 is the end of the file. Retries EINTR and short
    // reads until n bytes or the end, so a count below n always means the end (or an error).
    IoResult Read(void* buffer, std::size_t n);
    // Reads up to n bytes from `offset` on, as Read does, without moving the read position.
    IoResult ReadAt(std::int64_t offset, void* buffer, std::size_t n);
    // Writes n bytes; a count below n with error 0 means the disk is full.
    IoResult Write(const void* buffer, std::size_t n);

    // Size of the open file in bytes, or -1 with the error in *error.
    std::int64_t Size(int* error = nullptr) const;
    // The open file's stamp, or nullopt when it cannot be had.
    std::optional<FileStamp> Stamp() const;
    // Cuts the file to `size` bytes and moves the write position there.
    int Truncate(std::int64_t size);
    // Forces the file's data to the disk (fsync).
    int Sync();
    // Closes the file; a failing close reports its error. Closing a closed file is error 6.
    int Close();

    bool IsOpen() const { return fd_ >= 0; }
    // True when the open file is a regular file (a link is judged by what it points to), not a
    // FIFO, device or socket.
    bool IsRegular() const { return regular_; }
    const std::string& host_path() const { return host_path_; }

  private:
    IoResult ReadFrom(std::int64_t offset, void* buffer, std::size_t n);  // offset < 0: Read
    int OpenWith(std::string_view dos_name, int flags, bool create, AtLink at_link);

    int fd_ = -1;
    std::string host_path_;
    std::optional<std::int64_t> limit_;  // disk size of the file's drive, if modelled
    std::int64_t position_ = 0;          // write position, kept for the disk-size model
    bool regular_ = false;
};

// True when the tests ask for the writes one at a time as the old programs made them
// (ZANDORE_ONE_WRITE_PER_FLUSH set, in a build with the fault switch), to compare both ways. The
// fault switch itself changes no write pattern: the faults meet the writes users' runs make.
bool OneWritePerFlush();
// The fault switch for two operations of other layers, counted only where ZANDORE_FAULT_OPS
// names them: a folder's lock ("lock": the folder is then held by another program) and a write
// of the screen to standard output ("stdout": the write fails). True when this one is to fail;
// a "kill" fault ends the process inside.
bool FaultOnLock();
bool FaultOnStandardOutput();

// What stands at the name of an output the program replaces or writes (the master, zdconv's and
// zdload's outputs, zdunload's disk files): kOk when nothing, a folder (the program's own open
// says so) or a regular file with one name; otherwise kRefusedDevice, kRefusedFifo,
// kRefusedSocket or kRefusedHardLinks. A symbolic link is judged by what it points to.
int CheckOutputName(std::string_view dos_name);

// The lines a program shows when the file layer refused `dos_name` (IsRefusal(error)).
std::vector<std::string> RefusalLines(int error, std::string_view dos_name);

// A failed open or create of `dos_name` as a shared step hands it back: a refusal is a stop with
// its lines on a line of their own, any other error the run-time error at `location`.
Status OpenFailure(int error, std::string_view dos_name, std::string location);

// Deletes a file. Error 2 when it does not exist.
int DeleteFile(std::string_view dos_name);
// Renames `from` to `to`, replacing `to` in one step if it exists (the old name is never missing
// in between), as rename(2) does.
int RenameFile(std::string_view from, std::string_view to);
// fsyncs the directory that holds `dos_name`, so a rename into it survives a power loss. This is
// the one policy for every program (ReplaceFile::Commit uses it): where the host cannot sync a
// folder at all, the sync is taken as done, as git, SQLite and PostgreSQL take it: the fsync
// failing with EINVAL or EBADF (a file system or descriptor that does not support it), ENOTSUP
// or EOPNOTSUPP, or EROFS, and the folder failing to open with EACCES (one that may be written
// but not read). Every other failure (EIO, ENOSPC, EDQUOT, ...) is an error: the rename may not
// survive a power cut, and the program stops saying so.
int SyncDirectoryOf(std::string_view dos_name);

// Identity of an existing file (device and inode), for refusing to overwrite an input.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdentifyFile(std::string_view dos_name);

// True when `a` and `b` name one file, whether it exists or not: the same folder and the same
// name (case aside), or an existing file reached under both (a link, another spelling).
bool IsSameFile(std::string_view a, std::string_view b);

// True when `dos_name` names an existing directory.
bool IsDirectory(std::string_view dos_name);

}  // namespace zd::platform
