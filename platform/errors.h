// System error codes and their texts.
//
// The program reports file-system failures with the numeric codes of the
// Windows system (2 file not found, 32 sharing violation, ...), because those
// codes reach the operator in messages ("I/O error 32") and because stored
// habits of the shop's staff rely on them. This layer maps host errno values
// onto those codes and keeps a short English text for each.
#pragma once

#include <QString>
#include <cstdint>

namespace platform {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kOk = 0;
inline constexpr ErrorCode kErrorInvalidFunction = 1;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorTooManyOpenFiles = 4;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorInvalidDrive = 15;
inline constexpr ErrorCode kErrorNotSameDevice = 17;
inline constexpr ErrorCode kErrorWriteProtect = 19;
inline constexpr ErrorCode kErrorNotReady = 21;
inline constexpr ErrorCode kErrorWriteFault = 29;
inline constexpr ErrorCode kErrorReadFault = 30;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorLockViolation = 33;
inline constexpr ErrorCode kErrorHandleEof = 38;
inline constexpr ErrorCode kErrorNotSupported = 50;
inline constexpr ErrorCode kErrorBadNetPath = 53;
inline constexpr ErrorCode kErrorFileExists = 80;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorDirNotEmpty = 145;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorFilenameTooLong = 206;
inline constexpr ErrorCode kErrorDirectory = 267;
inline constexpr ErrorCode kErrorIoDevice = 1117;
// Our refusal of a name that is no regular file once links are followed: a
// folder, a device, a pipe or a socket is never opened as a file.
inline constexpr ErrorCode kErrorNotRegularFile = 1920;

// The code for a failed host call's errno.
ErrorCode ErrorFromErrno(int err);

// The system's text for `code`, without trailing blanks, control characters
// or full stops (the failure display adds its own final ".").
QString SysErrorMessage(ErrorCode code);

}  // namespace platform
