/*
 * Turns host errnos into the DOS numbers the programs report, and a few of those numbers into
 * words; both are plain switches without state.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace zd::platform {

// Several errnos share one number, so the host cause can't be recovered from the result; an
// unlisted errno becomes 31.
int DosErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return kOk;
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        // OpenWith returns kRefusedLink itself for ELOOP under AtLink::kRefuse, so that case
        // doesn't get here.
        case ELOOP:
            return kPathNotFound;
        case ENAMETOOLONG:
            return kFileNameTooLong;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        // Matches the kAccessDenied that OpenWith returns for a folder it managed to open.
        case EISDIR:
            return kAccessDenied;
        case EBADF:
            return kInvalidHandle;
        case ENOMEM:
            return kNotEnoughMemory;
        case ENODEV:
        case ENXIO:
            return kInvalidDrive;
        case EXDEV:
            return kNotSameDevice;
        // Also the result when a write or sync fails with EIO, not just a read.
        case EIO:
            return kReadFault;
        case EBUSY:
        case ETXTBSY:
            return kSharingViolation;
        // File::Write ends short with error 0 on these three, but a failed open, sync or truncate
        // passes them here.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDiskFull;
        case EEXIST:
        case ENOTEMPTY:
            return kFileExists;
        case EINVAL:
            return kInvalidParameter;
        default:
            return kGeneralFailure;
    }
}

std::string DosErrorText(int error) {
    switch (error) {
        case kFileNotFound:
            return "file not found";
        case kPathNotFound:
            return "path not found";
        case kTooManyOpenFiles:
            return "too many open files";
        case kAccessDenied:
            return "access denied";
        case kReadFault:
            return "read fault";
        default:
            break;
    }
    // For example, 39 gives "DOS error 39".
    std::string text = "DOS error ";
    text += std::to_string(error);
    return text;
}

}  // namespace zd::platform
