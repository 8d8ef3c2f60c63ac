// One writer at a time: a program that changes files takes the folders it changes, and a
// second writer in the same folder is refused at once instead of racing the first.
//
// The lock is flock(2) on the folder itself: nothing is added to the folder (a lock file would
// stay there and reach the floppy disks of a set), and the kernel drops it when the holder
// ends, a kill included. Readers take none and never wait.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zd::platform {

// Locks the folders that hold (or will hold) the files `dos_names` for the rest of the run, in
// one fixed order so that two writers wanting the same two folders cannot refuse each other.
// Returns the index of the first name whose folder another process holds (locks taken before it
// are kept until the program ends); nullopt when all are taken. A folder already locked by this
// process counts as taken; one that does not exist, or whose file system has no locks, is left
// to the program's own error handling.
// The refusal, behind the name of the file that is held: "NAME is in use by another program."
inline constexpr char kInUseByAnotherProgram[] = " is in use by another program.";

std::optional<std::size_t> LockFoldersOf(std::span<const std::string> dos_names);

}  // namespace zd::platform
