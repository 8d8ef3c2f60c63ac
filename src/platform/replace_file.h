// Replacing a file safely: the new contents are written under a temporary name and take the
// target's name only once whole and on the disk, so that a failure, a kill or a power cut at
// any moment leaves at the target's name either the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace zd::platform {

// `target`'s folder (its text up to the last '\' or '/', or its drive "X:") followed by `name`:
// a temporary there is renamed over the target without crossing a file system.
std::string NameBeside(std::string_view target, std::string_view name);

class ReplaceFile {
  public:
    // The steps of Commit, for the caller's message about the one that failed.
    enum class Step { kNone, kSync, kClose, kRename, kSyncFolder };
    struct Result {
        Step step = Step::kNone;
        int error = 0;  // DOS error number of the failed step
        bool ok() const { return error == 0; }
    };

    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    ReplaceFile(ReplaceFile&& other) noexcept;
    ReplaceFile& operator=(ReplaceFile&&) = delete;
    // A temporary that was never put in place is closed and removed.
    ~ReplaceFile() { Discard(); }

    // Creates (or empties) `temporary` for writing the contents that are to replace `target`.
    // The DOS error of the create, 0 on success; a refusal (IsRefusal) when `target` is no
    // name to replace (CheckOutputName: a device, FIFO, socket, a file with other names).
    int Create(std::string_view temporary, std::string_view target);
    File& file() { return file_; }
    const std::string& temporary() const { return temporary_; }
    const std::string& target() const { return target_; }
    // True from a successful Create until the temporary is renamed or removed.
    bool pending() const { return pending_; }

    // Puts the written data on the disk: sync, then close. Commit does it when not done before;
    // callers that write several files seal each and commit them together at the end.
    Result Seal();
    // Opens a pending temporary again, closed by Seal or through file(), to write on at its
    // end (a file written in pieces, closed in between); the next Seal syncs it again. The DOS
    // error of the open, 0 when it is open already.
    int Reopen();
    // Seals (unless sealed), renames the temporary over the target in one step and, unless
    // `sync_folder` is false (a caller that commits several files there syncs it once),
    // syncs the target's folder so that the rename survives a power cut (SyncDirectoryOf: the
    // one policy for a folder that cannot be synced). A refusal at the target is a failed
    // rename, asked again just before it. Stops at the first
    // failing step; up to the rename the temporary is still pending and the target untouched.
    Result Commit(bool sync_folder = true);
    // Closes and removes a pending temporary: the DOS error of the removal (0 when nothing was
    // pending or it was already gone).
    int Discard();

  private:
    File file_;
    std::string temporary_, target_;
    bool pending_ = false;
    bool sealed_ = false;
};

// What a failed Commit of one file means to the program that asked for it, in its run-time
// error's words: a failed sync or close "LABEL close TEMPORARY", a failed rename "LABEL rename
// TARGET" (a refusal at the target: its lines), a failed folder sync "LABEL close TARGET". Ok
// when the commit was done. zdconv and zdload put their outputs in place with it.
Status CommitFailure(const ReplaceFile::Result& done, std::string_view label,
                     std::string_view temporary, std::string_view target);

// Copies `from` to `to` through a temporary beside `to`, which then takes its name, and removes
// `from`: rename(2) cannot cross file systems. Every step goes through the file layer, so the
// fault switch and the disk-size model see it like any other write. A full disk is error 39.
int MoveAcrossFileSystems(std::string_view from, std::string_view to);

}  // namespace zd::platform
