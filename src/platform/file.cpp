#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "platform/text.h"

namespace zd::platform {
namespace {

// Without this a write past RLIMIT_FSIZE kills the process; with it the write fails with EFBIG,
// which is a full disk to the programs.
const bool kIgnoreFileSizeSignal = [] {
    // Runs while the statics of this file are initialised; the bool only gives the call a place to
    // run.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();

// Write reports these three as a short count with error 0, not as an error.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Fault injection for the tests (compiled in unless ZD_FAULT_INJECTION is off): with
// ZANDORE_FAULT_AT=N the Nth file operation fails with ZANDORE_FAULT_ERROR (a DOS number, or
// "short" for a short write or an empty read, or "kill": the process is killed by SIGKILL
// before the operation, a power cut at a known point). ZANDORE_FAULT_OPS limits the count to a
// comma-separated list of operations; ZANDORE_FAULT_HIT names a file that records the fault.
// ZANDORE_FAULT_ERROR may also name a host error (EIO, EINVAL, ...): the operation fails as the
// host call would with it. A directory's sync ("syncdir"), a folder's lock ("lock") and a write
// of the screen to standard output ("stdout") are counted only when ZANDORE_FAULT_OPS names
// them, so that the numbering of every other operation stays as it was.
enum class Op {
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kClose,
    kDelete,
    kRename,
    kSync,
    kTruncate,
    kSyncDir,
    kLock,
    kStdout
};

struct Fault {
    bool fires = false;
    bool short_transfer = false;
    int error = 0;       // DOS number
    int host_error = 0;  // errno, when the fault names one
};

#if ZD_FAULT_INJECTION
const char* OpName(Op op) {
    switch (op) {
        case Op::kOpen:
            return "open";
        case Op::kCreate:
            return "create";
        case Op::kRead:
            return "read";
        case Op::kWrite:
            return "write";
        case Op::kClose:
            return "close";
        case Op::kDelete:
            return "delete";
        case Op::kRename:
            return "rename";
        case Op::kSync:
            return "sync";
        case Op::kTruncate:
            return "truncate";
        case Op::kSyncDir:
            return "syncdir";
        case Op::kLock:
            return "lock";
        case Op::kStdout:
            return "stdout";
    }
    return "?";
}

int HostErrorNamed(const char* name) {
    static const struct {
        const char* name;
        int value;
    } kNames[] = {{"EIO", EIO},     {"EINVAL", EINVAL}, {"EBADF", EBADF},   {"ENOTSUP", ENOTSUP},
                  {"EROFS", EROFS}, {"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}};
    for (const auto& known : kNames) {
        if (std::strcmp(name, known.name) == 0) return known.value;
    }
    return 0;
}

// The environment is read once, on the first call. An unset variable or text without a leading
// number gives 0, which turns the switch off.
long FaultAt() {
    static const long at = [] {
        const char* text = std::getenv("ZANDORE_FAULT_AT");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    return at;
}

Fault InjectFault(Op op) {
    const long at = FaultAt();
    static long count = 0;
    if (at <= 0) return {};
    const char* ops = std::getenv("ZANDORE_FAULT_OPS");
    if (ops != nullptr && *ops != '\0') {
        std::string list = std::string(",") + ops + ",";
        if (list.find(std::string(",") + OpName(op) + ",") == std::string::npos) return {};
    } else if (op == Op::kSyncDir || op == Op::kLock || op == Op::kStdout) {
        return {};
    }
    if (++count != at) return {};
    Fault fault;
    fault.fires = true;
    const char* error = std::getenv("ZANDORE_FAULT_ERROR");
    const bool kill = error != nullptr && std::strcmp(error, "kill") == 0;
    if (error != nullptr && std::strcmp(error, "short") == 0) {
        fault.short_transfer = true;
    } else if (int host = error != nullptr ? HostErrorNamed(error) : 0; host != 0) {
        fault.host_error = host;
        fault.error = DosErrorFromErrno(host);
    } else {
        fault.error = error ? static_cast<int>(std::strtol(error, nullptr, 10)) : kAccessDenied;
        if (fault.error == 0) fault.short_transfer = true;
    }
    if (const char* hit = std::getenv("ZANDORE_FAULT_HIT")) {
        int fd = ::open(hit, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::string line = std::string(OpName(op)) + " " + std::to_string(at) + "\n";
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    if (kill) std::raise(SIGKILL);
    return fault;
}
#else
long FaultAt() { return 0; }
Fault InjectFault(Op) { return {}; }
#endif

// What a file's mode says stands at a name the programs may not write (kOk for a regular file
// or a folder, which the open itself reports).
int RefusalOfMode(mode_t mode) {
    if (S_ISLNK(mode)) return kRefusedLink;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return kRefusedDevice;
    if (S_ISFIFO(mode)) return kRefusedFifo;
    if (S_ISSOCK(mode)) return kRefusedSocket;
    return kOk;
}

// Makes room for a work file made anew: a symbolic link, device, FIFO or socket at the name is
// refused; a regular file there is removed (the one name, not what other links share), unless it
// may not be written, which stays the error it was.
int ClearWorkFileName(const std::string& host_path) {
    struct stat st;
    if (::lstat(host_path.c_str(), &st) != 0) return kOk;
    if (int refusal = RefusalOfMode(st.st_mode); refusal != kOk) return refusal;
    if (!S_ISREG(st.st_mode)) return kOk;
    if (::access(host_path.c_str(), W_OK) != 0) return DosErrorFromErrno(errno);
    // Not a counted file operation: the tests' fault numbering stays as it was.
    ::unlink(host_path.c_str());
    return kOk;
}

}  // namespace

bool OneWritePerFlush() {
#if ZD_FAULT_INJECTION
    static const bool one = std::getenv("ZANDORE_ONE_WRITE_PER_FLUSH") != nullptr;
    return one;
#else
    return false;
#endif
}

bool FaultOnLock() { return InjectFault(Op::kLock).fires; }

bool FaultOnStandardOutput() { return InjectFault(Op::kStdout).fires; }

// Taking the descriptor and leaving -1 behind keeps the moved-from object's destructor from
// closing it. The limit and position go along, so the disk-size model continues where it was.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      host_path_(std::move(other.host_path_)),
      limit_(other.limit_),
      position_(other.position_),
      regular_(other.regular_) {}

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a file to itself would close its own descriptor.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        host_path_ = std::move(other.host_path_);
        limit_ = other.limit_;
        position_ = other.position_;
        regular_ = other.regular_;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

int File::OpenWith(std::string_view dos_name, int flags, bool create, AtLink at_link) {
    if (fd_ >= 0) Close();
    (void)kIgnoreFileSizeSignal;
    if (Fault f = InjectFault(create ? Op::kCreate : Op::kOpen); f.fires) {
        return f.error ? f.error : kAccessDenied;
    }
    HostPath host = create ? ResolveForCreate(dos_name) : ResolveExisting(dos_name);
    if (host.error != 0) return host.error;
    if (at_link == AtLink::kRefuse) flags |= O_NOFOLLOW;
    const bool afresh = at_link == AtLink::kReplace || (at_link == AtLink::kRefuse && create);
    if (at_link == AtLink::kReplace) {
        // Not a counted file operation: the tests' fault numbering stays as it was.
        ::unlink(host.path.c_str());
    } else if (afresh) {
        if (int error = ClearWorkFileName(host.path); error != kOk) return error;
    }
    if (afresh) flags = (flags & ~O_TRUNC) | O_EXCL | O_NOFOLLOW;
    int fd;
    // Without O_NONBLOCK a FIFO with no writer would hold the open for ever; regular files and
    // disks ignore it. It is taken off again below, where it could matter.
    do {
        fd = ::open(host.path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && at_link == AtLink::kRefuse) return kRefusedLink;
    // Still there after the removal: a folder (or a file that may not be removed, or one put
    // there in between).
    if (fd < 0 && errno == EEXIST && afresh) return kAccessDenied;
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (stated && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kAccessDenied;
    }
    // A work file appended to stays the one file of its name: one with other names, or no
    // regular file at all, would carry the run's records elsewhere.
    if (stated && at_link == AtLink::kRefuse && !create) {
        int refusal = RefusalOfMode(st.st_mode);
        if (refusal == kOk && st.st_nlink > 1) refusal = kRefusedHardLinks;
        if (refusal != kOk) {
            ::close(fd);
            return refusal;
        }
    }
    regular_ = stated && S_ISREG(st.st_mode);
    // A read or write of a regular file never waits in the sense O_NONBLOCK changes, so there it
    // stays; a FIFO or a device is read and written as if opened without it.
    if (!regular_) {
        if (int mode = ::fcntl(fd, F_GETFL); mode >= 0) ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
    }
    fd_ = fd;
    host_path_ = std::move(host.path);
    position_ = (flags & O_APPEND) ? st.st_size : 0;
    limit_ = (flags & (O_WRONLY | O_RDWR)) ? DiskSizeLimit(host.drive) : std::nullopt;
    return kOk;
}

int File::OpenRead(std::string_view dos_name) {
    return OpenWith(dos_name, O_RDONLY, false, AtLink::kFollow);
}

int File::Create(std::string_view dos_name, AtLink at_link) {
    return OpenWith(dos_name, O_RDWR | O_CREAT | O_TRUNC, true, at_link);
}

int File::OpenAppend(std::string_view dos_name, AtLink at_link) {
    return OpenWith(dos_name, O_WRONLY | O_APPEND, false, at_link);
}

IoResult File::Read(void* buffer, std::size_t n) { return ReadFrom(-1, buffer, n); }

IoResult File::ReadAt(std::int64_t offset, void* buffer, std::size_t n) {
    return ReadFrom(offset, buffer, n);
}

// Reads until n bytes or the end: at the file's position when offset is negative, else at offset.
IoResult File::ReadFrom(std::int64_t offset, void* buffer, std::size_t n) {
    IoResult result;
    if (fd_ < 0) {
        result.error = kInvalidHandle;
        return result;
    }
    if (Fault f = InjectFault(Op::kRead); f.fires) {
        result.error = f.error;
        return result;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    while (result.count < n) {
        ssize_t got = offset < 0
                          ? ::read(fd_, out + result.count, n - result.count)
                          : ::pread(fd_, out + result.count, n - result.count,
                                    static_cast<off_t>(offset) + static_cast<off_t>(result.count));
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = DosErrorFromErrno(errno);
            break;
        }
        if (got == 0) break;
        result.count += static_cast<std::size_t>(got);
    }
    return result;
}

IoResult File::Write(const void* buffer, std::size_t n) {
    IoResult result;
    if (fd_ < 0) {
        result.error = kInvalidHandle;
        return result;
    }
    std::size_t wanted = n;
    if (Fault f = InjectFault(Op::kWrite); f.fires) {
        if (!f.short_transfer) {
            result.error = f.error;
            return result;
        }
        wanted = n / 2;  // a disk that fills in the middle of this write
        // The limit stays after this write, so the disk remains full. At position 1000 a write of
        // 100 bytes moves 50 and sets the limit to 1050; the next write finds no room and moves 0.
        limit_ = position_ + static_cast<std::int64_t>(wanted);
    }
    if (limit_) {
        // With a limit of 1000 and position 900, a write of 300 bytes is cut to 100. The floor of
        // 0 matters when the position is already past the limit: a negative room would become a
        // huge unsigned size.
        std::int64_t room = std::max<std::int64_t>(0, *limit_ - position_);
        wanted =
            static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(n)));
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (result.count < wanted) {
        ssize_t put = ::write(fd_, in + result.count, wanted - result.count);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (!IsDiskFull(errno)) result.error = DosErrorFromErrno(errno);
            break;
        }
        // A write that moves nothing would otherwise repeat for ever.
        if (put == 0) break;
        result.count += static_cast<std::size_t>(put);
    }
    // Bytes moved before an error are in the file too, so they count towards the position.
    position_ += static_cast<std::int64_t>(result.count);
    return result;
}

std::int64_t File::Size(int* error) const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        // errno means something only if fstat ran, which it does not for a closed file.
        if (error) *error = fd_ < 0 ? kInvalidHandle : DosErrorFromErrno(errno);
        return -1;
    }
    if (error) *error = kOk;
    return st.st_size;
}

std::optional<FileStamp> File::Stamp() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    return FileStamp{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int File::Truncate(std::int64_t size) {
    if (fd_ < 0) return kInvalidHandle;
    if (Fault f = InjectFault(Op::kTruncate); f.fires) return f.error ? f.error : kAccessDenied;
    if (::ftruncate(fd_, size) != 0) return DosErrorFromErrno(errno);
    // ftruncate leaves the file offset where it was; without this seek, a write after a cut could
    // start past the new end and leave a gap of zeros.
    if (::lseek(fd_, size, SEEK_SET) < 0) return DosErrorFromErrno(errno);
    position_ = size;
    return kOk;
}

int File::Sync() {
    if (fd_ < 0) return kInvalidHandle;
    if (Fault f = InjectFault(Op::kSync); f.fires) return f.error ? f.error : kAccessDenied;
    // A full disk found only at this point is reported as error 39, not as a short count as in
    // Write.
    if (::fsync(fd_) != 0) return DosErrorFromErrno(errno);
    return kOk;
}

// The descriptor is given up before the outcome is known, so after any result the object is closed
// and the destructor cannot close the same number twice. An injected failure also really closes
// it.
int File::Close() {
    if (fd_ < 0) return kInvalidHandle;
    if (Fault f = InjectFault(Op::kClose); f.fires) {
        ::close(std::exchange(fd_, -1));
        return f.error ? f.error : kAccessDenied;
    }
    int rc = ::close(std::exchange(fd_, -1));
    // After EINTR the descriptor is already released on Linux; retrying could close another.
    if (rc != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return kOk;
}

// A directory is not removed: unlink refuses it with EISDIR or EPERM, and both give error 5.
int DeleteFile(std::string_view dos_name) {
    if (Fault f = InjectFault(Op::kDelete); f.fires) return f.error ? f.error : kAccessDenied;
    HostPath host = ResolveExisting(dos_name);
    if (host.error != 0) return host.error;
    if (::unlink(host.path.c_str()) != 0) return DosErrorFromErrno(errno);
    return kOk;
}

int RenameFile(std::string_view from, std::string_view to) {
    if (Fault f = InjectFault(Op::kRename); f.fires) return f.error ? f.error : kAccessDenied;
    HostPath source = ResolveExisting(from);
    if (source.error != 0) return source.error;
    HostPath target = ResolveForCreate(to);
    if (target.error != 0) return target.error;
    if (::rename(source.path.c_str(), target.path.c_str()) == 0) return kOk;
    // rename cannot cross file systems; only that failure leads to the slower move, which starts
    // again from the DOS names.
    if (errno != EXDEV) return DosErrorFromErrno(errno);
    return MoveAcrossFileSystems(from, to);
}

int SyncDirectoryOf(std::string_view dos_name) {
    HostPath host = ResolveForCreate(dos_name);
    if (host.error != 0) return host.error;
    std::string dir = host.path;
    std::size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? kOk : DosErrorFromErrno(errno);
    int err = 0;
    if (Fault f = InjectFault(Op::kSyncDir); f.fires) {
        err = f.host_error != 0 ? f.host_error : EIO;
    } else if (::fsync(fd) != 0) {
        err = errno;
    }
    ::close(fd);
    switch (err) {
        case 0:
        case EINVAL:
        case EBADF:
        case EROFS:
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
            return kOk;  // the folder cannot be synced here: nothing was lost by not doing it
        default:
            return DosErrorFromErrno(err);
    }
}

int CheckOutputName(std::string_view dos_name) {
    HostPath host = ResolveExisting(dos_name);
    struct stat st;
    if (host.error != 0 || ::stat(host.path.c_str(), &st) != 0) return kOk;
    if (S_ISDIR(st.st_mode)) return kOk;
    if (int refusal = RefusalOfMode(st.st_mode); refusal != kOk) return refusal;
    return st.st_nlink > 1 ? int{kRefusedHardLinks} : int{kOk};
}

std::vector<std::string> RefusalLines(int error, std::string_view dos_name) {
    const std::string name(dos_name);
    switch (error) {
        case kRefusedLink:
            return {name + " is a symbolic link, which is not followed.",
                    "Remove it and run again."};
        case kRefusedHardLinks:
            return {name + " has other names (hard links); it is not written.",
                    "Remove it or name another file, and run again."};
        default:
            break;
    }
    const char* what = error == kRefusedDevice ? "a device"
                       : error == kRefusedFifo ? "a FIFO"
                                               : "a socket";
    return {name + " is " + what + ", not a regular file, and is not written.",
            "Name another file and run again."};
}

Status OpenFailure(int error, std::string_view dos_name, std::string location) {
    if (IsRefusal(error)) return Status::StopWithLines(RefusalLines(error, dos_name));
    return Status::RuntimeError(error, std::move(location));
}

std::optional<FileId> IdentifyFile(std::string_view dos_name) {
    HostPath host = ResolveExisting(dos_name);
    struct stat st;
    // stat follows links, so a link and its target get the same identity.
    if (host.error != 0 || ::stat(host.path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsSameFile(std::string_view a, std::string_view b) {
    std::optional<FileId> id_a = IdentifyFile(a), id_b = IdentifyFile(b);
    if (id_a && id_b) return *id_a == *id_b;
    HostPath host_a = ResolveForCreate(a), host_b = ResolveForCreate(b);
    if (host_a.error != 0 || host_b.error != 0) return false;
    auto split = [](const std::string& path) {
        std::size_t slash = path.rfind('/');
        std::string dir =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        return std::pair{dir, slash == std::string::npos ? path : path.substr(slash + 1)};
    };
    auto [dir_a, name_a] = split(host_a.path);
    auto [dir_b, name_b] = split(host_b.path);
    if (!SameIgnoringCase(name_a, name_b)) return false;
    struct stat st_a, st_b;
    return ::stat(dir_a.c_str(), &st_a) == 0 && ::stat(dir_b.c_str(), &st_b) == 0 &&
           st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

// A link to a directory counts as one, and any failure on the way gives false.
bool IsDirectory(std::string_view dos_name) {
    HostPath host = ResolveExisting(dos_name);
    struct stat st;
    return host.error == 0 && ::stat(host.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zd::platform
