#include "platform/dos_error.h"

#include <cerrno>

namespace zd {

int DosErrorFromErrno(int err) {
    switch (err) {
        case 0: return kOk;
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ELOOP: return kPathNotFound;
        case ENAMETOOLONG: return kFileNameTooLong;
        case EMFILE:
        case ENFILE: return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return kAccessDenied;
        case EBADF: return kInvalidHandle;
        case ENOMEM: return kNotEnoughMemory;
        case ENODEV:
        case ENXIO: return kInvalidDrive;
        case EXDEV: return kNotSameDevice;
        case EIO: return kReadFault;
        case EBUSY:
        case ETXTBSY: return kSharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDiskFull;
        case EEXIST:
        case ENOTEMPTY: return kFileExists;
        case EINVAL: return kInvalidParameter;
        default: return kGeneralFailure;
    }
}

}  // namespace zd
