// DOS error numbers, the only error numbers the programs show.
#pragma once

#include <string>

namespace zd {

// The numbers the programs report, as DOS numbered them.
enum DosError : int {
    kOk = 0,
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kNotEnoughMemory = 8,
    kInvalidDrive = 15,
    kNotSameDevice = 17,
    kWriteProtected = 19,
    kDriveNotReady = 21,
    kReadFault = 30,
    kGeneralFailure = 31,
    kSharingViolation = 32,
    kDiskFull = 39,
    kFileExists = 80,
    kInvalidParameter = 87,
    kFileNameTooLong = 206,
};

// Maps a host errno to its DOS number. Full-disk errnos are not mapped here: the file layer turns
// them into short writes with error 0 before this is asked.
int DosErrorFromErrno(int err);

// The error in words for the messages of zdfind and zdimport ("file not found"), or
// "DOS error N" for a number without its own text.
std::string DosErrorText(int error);

}  // namespace zd
