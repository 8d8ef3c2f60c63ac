// The path layer: DOS names (drive letters, '\' or '/', any case) to host paths.
//
// Nothing outside src/platform knows host paths. A drive letter X: maps to the directory named by
// ZANDORE_DRIVE_X; an unmapped drive behaves as one that does not exist (DOS error 3). Every
// component is looked up case-insensitively: an exact match wins, otherwise the byte-wise smallest
// of the case-only matches is taken, so the choice is the same on every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::platform {

struct HostPath {
    std::string path;  // host path; meaningful only when error == 0
    int error = 0;     // DOS error number
    char drive = 0;    // the drive letter named (upper case), or 0 for none
};

// Resolves a name that must exist (for reading, deleting, renaming from). On success `path` names
// the existing host file; on failure error is 2 (no such file), 3 (no such directory or drive).
HostPath ResolveExisting(std::string_view dos_name);

// Resolves a name to be created. The directories must exist (else error 3). If a file matching the
// last component case-insensitively exists, its host name is reused, so that no two files differ
// only in case; otherwise the last component is spelled as given.
HostPath ResolveForCreate(std::string_view dos_name);

// ZANDORE_DISK_SIZE_X for the drive of `resolved`, if set: the most bytes a file there may hold.
std::optional<std::int64_t> DiskSizeLimit(char drive);

// The current directory as a host path; empty when it cannot be told.
std::string CurrentDirectory();

// Makes `host_path` (a host path as the user's shell gives it, not a DOS name) the current
// directory, for a program asked to act as if started there. A DOS error number, 0 on success.
int ChangeDirectory(const std::string& host_path);

}  // namespace zd::platform
