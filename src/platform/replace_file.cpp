/*
 * Writes new contents to a temporary file and renames it over the target, tracking progress in two
 * flags: pending_ says the temporary is still to be renamed or removed, sealed_ that its data has
 * been synced and closed. Create sets the first and Seal the second; Commit runs Seal, then the
 * rename, then the folder sync. Discard, which the destructor also calls, does nothing once
 * pending_ is false. MoveAcrossFileSystems copies through the same class, and CommitFailure turns
 * a failed step into a Status.
 */
#include "platform/replace_file.h"

#include <utility>
#include <vector>

#include "platform/dos_error.h"

namespace zd::platform {

std::string NameBeside(std::string_view target, std::string_view name) {
    std::size_t cut = target.find_last_of("\\/");
    // A drive without a folder is cut after its colon: "C:A.TXT" with "B.TMP" gives "C:B.TMP",
    // while a bare "A.TXT" gives just "B.TMP".
    if (cut == std::string_view::npos && target.size() >= 2 && target[1] == ':') cut = 1;
    std::string beside(cut == std::string_view::npos ? std::string_view()
                                                     : target.substr(0, cut + 1));
    beside += name;
    return beside;
}

// The moved-from object gives up pending_, or its destructor would delete the temporary that the
// new object now owns.
ReplaceFile::ReplaceFile(ReplaceFile&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      pending_(std::exchange(other.pending_, false)),
      sealed_(other.sealed_) {}

int ReplaceFile::Create(std::string_view temporary, std::string_view target) {
    // Must run while temporary_ still names the earlier file, since the assignment below
    // overwrites that name.
    Discard();
    temporary_ = std::string(temporary);
    target_ = std::string(target);
    sealed_ = false;
    if (int refusal = CheckOutputName(target_); refusal != kOk) return refusal;
    int error = file_.Create(temporary_, File::AtLink::kReplace);
    pending_ = error == kOk;
    return error;
}

ReplaceFile::Result ReplaceFile::Seal() {
    if (sealed_) return {};
    // The rename must never put the target's name on a file whose data is not yet on the disk.
    if (int error = file_.Sync(); error != kOk) return {Step::kSync, error};
    if (int error = file_.Close(); error != kOk) return {Step::kClose, error};
    sealed_ = true;
    return {};
}

int ReplaceFile::Reopen() {
    if (!pending_) return kInvalidHandle;
    if (file_.IsOpen()) return kOk;
    // Without this the next Seal would return early and leave the appended bytes unsynced.
    sealed_ = false;
    return file_.OpenAppend(temporary_, File::AtLink::kRefuse);
}

ReplaceFile::Result ReplaceFile::Commit(bool sync_folder) {
    if (Result sealed = Seal(); !sealed.ok()) return sealed;
    // Asked again: a device or a linked file may have come to the name since the create.
    if (int refusal = CheckOutputName(target_); refusal != kOk) return {Step::kRename, refusal};
    if (int error = RenameFile(temporary_, target_); error != kOk) return {Step::kRename, error};
    // The temporary's name is gone from here on, so a failed folder sync leaves the new file at
    // the target and nothing to discard.
    pending_ = false;
    if (sync_folder) {
        if (int error = SyncDirectoryOf(target_); error != kOk) return {Step::kSyncFolder, error};
    }
    return {};
}

int ReplaceFile::Discard() {
    if (!pending_) return kOk;
    pending_ = false;
    if (file_.IsOpen()) file_.Close();  // nothing in it is kept: its close result does not matter
    int error = DeleteFile(temporary_);
    return error == kFileNotFound ? kOk : error;
}

Status CommitFailure(const ReplaceFile::Result& done, std::string_view label,
                     std::string_view temporary, std::string_view target) {
    const std::string name(label);
    switch (done.step) {
        case ReplaceFile::Step::kNone:
            return Status::Ok();
        case ReplaceFile::Step::kSync:
        case ReplaceFile::Step::kClose:
            return Status::RuntimeError(done.error, name + " close " + std::string(temporary));
        case ReplaceFile::Step::kRename:
            return OpenFailure(done.error, target, name + " rename " + std::string(target));
        case ReplaceFile::Step::kSyncFolder:
            break;
    }
    return Status::RuntimeError(done.error, name + " close " + std::string(target));
}

int MoveAcrossFileSystems(std::string_view from, std::string_view to) {
    File in;
    if (int error = in.OpenRead(from); error != kOk) return error;
    ReplaceFile out;
    // A return before the rename lets the destructor of out remove the temporary, with from still
    // whole.
    if (int error = out.Create(std::string(to) + ".zd-moving", to); error != kOk) return error;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        IoResult got = in.Read(buffer.data(), buffer.size());
        if (got.error != kOk) return got.error;
        if (got.count == 0) break;
        IoResult put = out.file().Write(buffer.data(), got.count);
        if (put.error != kOk) return put.error;
        if (put.count < got.count) return kDiskFull;
        // A short read is taken as the end: 70000 bytes come as 65536 and then 4464, with no
        // further read.
        if (got.count < buffer.size()) break;
    }
    in.Close();
    if (ReplaceFile::Result done = out.Commit(false); !done.ok()) return done.error;
    DeleteFile(from);
    return kOk;
}

}  // namespace zd::platform
