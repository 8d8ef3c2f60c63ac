#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"

namespace zd::platform {
namespace {

struct FolderId {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FolderId&) const = default;
};

// The folders locked so far; their descriptors stay open until the process ends.
std::vector<FolderId>& Held() {
    static std::vector<FolderId> held;
    return held;
}

// "/d/a.txt" gives "/d", "/a.txt" gives "/" and a bare "a.txt" gives ".".
std::string FolderOf(const std::string& host_path) {
    std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

}  // namespace

std::optional<std::size_t> LockFoldersOf(std::span<const std::string> dos_names) {
    struct Wanted {
        FolderId id;
        int fd;
        std::size_t index;
    };
    std::vector<Wanted> wanted;
    for (std::size_t i = 0; i < dos_names.size(); ++i) {
        HostPath host = ResolveForCreate(dos_names[i]);
        if (host.error != 0) continue;
        int fd = ::open(FolderOf(host.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0) continue;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            continue;
        }
        FolderId id{st.st_dev, st.st_ino};
        bool known =
            std::find(Held().begin(), Held().end(), id) != Held().end() ||
            std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.id == id; });
        if (known) {
            ::close(fd);
            continue;
        }
        wanted.push_back({id, fd, i});
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const Wanted& a, const Wanted& b) { return a.id < b.id; });
    // Every folder is tried, so that the one named is the first the caller gave that is held,
    // not the one with the lowest inode (which differs from one folder tree to the next).
    std::optional<std::size_t> refused;
    for (const Wanted& w : wanted) {
        int rc = -1;
        if (FaultOnLock()) {
            errno = EWOULDBLOCK;  // the fault switch's lock: held by another program
        } else {
            do {
                rc = ::flock(w.fd, LOCK_EX | LOCK_NB);
            } while (rc != 0 && errno == EINTR);
        }
        if (rc != 0 && errno == EWOULDBLOCK) {
            if (!refused || w.index < *refused) refused = w.index;
            ::close(w.fd);
            continue;
        }
        // Taken, or a file system without locks: the descriptor is kept either way, so the
        // folder counts once.
        Held().push_back(w.id);
    }
    return refused;
}

}  // namespace zd::platform
