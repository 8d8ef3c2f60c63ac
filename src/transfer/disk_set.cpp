/*
 * Derives the names of a floppy set's files and prompts from one floppy name, and ends the program
 * through Stop when a name is too long or its folder is held elsewhere.
 */
#include "transfer/disk_set.h"

#include <optional>
#include <vector>

#include "platform/console.h"
#include "platform/lock.h"
#include "platform/process.h"

namespace zd::transfer {

namespace console = platform::console;
using platform::kInUseByAnotherProgram;
using platform::LockFoldersOf;
using platform::Stop;

std::string DiskFileName(std::string_view floppy_name, int disk_number) {
    std::string name(floppy_name);
    // Only the leading digit is kept, so the name's length never changes: "A:ZANDORE.KJV" gives
    // "A:ZANDORE.KJ2" for disk 2, and disks 1 and 10 to 19 share "A:ZANDORE.KJ1".
    char digit = std::to_string(disk_number).front();
    if (name.empty()) return std::string(1, digit);
    name.back() = digit;
    return name;
}

std::string DriveText(std::string_view floppy_name) {
    std::size_t colon = floppy_name.find(':');
    if (colon == std::string_view::npos) return {};
    return std::string(floppy_name.substr(0, colon + 1));
}

std::string SetName(std::string_view floppy_name) {
    std::string name(floppy_name);
    if (!name.empty()) name.pop_back();
    return name + "n";
}

std::string NameArgument(std::span<const std::string_view> arguments, std::size_t index,
                         std::string_view fallback) {
    // `index` counts from 1; 0 or one past the end yields an empty view, which then takes the
    // fallback.
    std::string_view given =
        index >= 1 && index <= arguments.size() ? arguments[index - 1] : std::string_view();
    if (given.empty()) given = fallback;
    return std::string(given);
}

void RefuseLongName(const std::string& name) {
    if (name.size() <= kMaxName) return;
    console::WriteLine(name.substr(0, 24) + "... is longer than " + std::to_string(kMaxName) +
                       " characters. Start over.");
    Stop();
}

void HoldFoldersOf(std::initializer_list<std::string> names) {
    const std::vector<std::string> held(names);
    // The lock reports a refusal as a position in `held`, so the list's order decides which name
    // the message shows.
    if (std::optional<std::size_t> refused = LockFoldersOf(held)) {
        console::WriteLine(held[*refused] + std::string(kInUseByAnotherProgram));
        Stop();
    }
}

}  // namespace zd::transfer
