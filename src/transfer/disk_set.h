// The floppy disk set shared by zdunload and zdload, and the two programs' runs.
//
// A set is one file per disk and nothing else: disk n holds the floppy name with its last
// character replaced by the first digit of n (disk 10 is "1" again), and every disk file but the
// last is a whole number of 32,000-byte blocks, so that the loader can take the end of a disk file
// for "next disk" and a short block for "end of data".
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zd::transfer {

inline constexpr std::size_t kBlockSize = 32000;
// The longest name the programs take; a longer one is refused, since cut it could name a file
// the user never meant (an existing concordance among them).
inline constexpr std::size_t kMaxName = 255;

inline constexpr char kDefaultConcordance[] = "ZANDORE.KJV";
inline constexpr char kDefaultFloppy[] = "A:ZANDORE.KJV";

// The name of disk `disk_number`'s file (disk_number >= 1). An empty floppy name gives the digit.
std::string DiskFileName(std::string_view floppy_name, int disk_number);
// The floppy name up to and including its first colon; empty when it has none.
std::string DriveText(std::string_view floppy_name);
// The floppy name without its last character, followed by "n" (the set as the user reads it).
std::string SetName(std::string_view floppy_name);
// Command-line argument `index` (1 for the first behind the program's name), whole; `fallback`
// when absent or empty.
std::string NameArgument(std::span<const std::string_view> arguments, std::size_t index,
                         std::string_view fallback);
// Stops the program (exit 1) with one line when `name` is longer than kMaxName.
void RefuseLongName(const std::string& name);
// Stops the program (exit 1) with one line naming the first of `names` whose folder another
// program holds; otherwise those folders are this program's until it ends.
void HoldFoldersOf(std::initializer_list<std::string> names);

// Copies `source` onto the disks of the set named `floppy_name`, prompting for each disk, and
// ends the program: exit 0 when done, 1 after one of its messages, the DOS error number after
// the run-time error report.
[[noreturn]] void RunUnload(const std::string& source, const std::string& floppy_name);
// Joins the set named `floppy_name` into `target`, prompting for each disk, and ends the program
// with the same exit codes.
[[noreturn]] void RunLoad(const std::string& floppy_name, const std::string& target);

namespace unload {
// The program zdunload [source [floppy name]].
int Run(std::span<const std::string_view> arguments);
}  // namespace unload

namespace load {
// The program zdload [floppy name [target]].
int Run(std::span<const std::string_view> arguments);
}  // namespace load

}  // namespace zd::transfer
