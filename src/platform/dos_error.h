// DOS error numbers, the only error numbers the programs show.
#pragma once

#include <string>

namespace zd::platform {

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

// Not DOS numbers, and never shown as numbers: what the file layer refuses to write at a name
// (RefusalLines in file.h says it in words). A program turns one into a stop naming the file.
enum Refusal : int {
    kRefusedLink = 0x1001,       // a symbolic link where a work file belongs
    kRefusedDevice = 0x1002,     // a character or block device at an output's name
    kRefusedFifo = 0x1003,       // a FIFO there
    kRefusedSocket = 0x1004,     // a socket there
    kRefusedHardLinks = 0x1005,  // a file there that has other names (hard links)
};
inline bool IsRefusal(int error) { return error > 0x1000 && error <= kRefusedHardLinks; }

// Maps a host errno to its DOS number. Full-disk errnos are not mapped here: the file layer turns
// them into short writes with error 0 before this is asked.
int DosErrorFromErrno(int err);

// The error in words for the messages of zdfind and zdimport ("file not found"), or
// "DOS error N" for a number without its own text.
std::string DosErrorText(int error);

}  // namespace zd::platform
