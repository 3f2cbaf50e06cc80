/*
 * Translates host errno values into the Windows-style codes of errors.h and gives each known code
 * a short English text. ErrorFromErrno folds several errno values onto one code and sends any
 * unlisted value to kErrorIoDevice. SysErrorMessage looks a text up through RawMessage, falls back
 * to a numbered "Unknown system error" text when none exists, and trims the trailing blanks,
 * control characters and full stops so that callers can append their own sentence.
 */
#include "platform/errors.h"

#include <cerrno>

namespace platform {

// Several host errors share one code: EISDIR counts as access denied, ELOOP as an invalid name,
// and unreachable hosts or networks and timeouts as a bad network path. An errno of 0 maps to kOk.
ErrorCode ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EXDEV: return kErrorNotSameDevice;
    case EROFS: return kErrorWriteProtect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kErrorNotReady;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case EDEADLK: return kErrorLockViolation;
    case ENOSYS:
    case EOPNOTSUPP: return kErrorNotSupported;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT: return kErrorBadNetPath;
    case EEXIST: return kErrorAlreadyExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ELOOP: return kErrorInvalidName;
    // Every errno not listed above ends as a device error (1117), so the function always returns
    // some code.
    default: return kErrorIoDevice;
  }
}

namespace {

// Returns nullptr for a code without a text. It also covers codes that ErrorFromErrno never
// returns, such as kErrorInvalidDrive or kErrorNotRegularFile, so those codes have texts as well.
const char* RawMessage(ErrorCode code) {
  switch (code) {
    case kOk: return "The operation completed successfully.";
    case kErrorInvalidFunction: return "Incorrect function.";
    case kErrorFileNotFound: return "The file cannot be found.";
    case kErrorPathNotFound: return "The path cannot be found.";
    case kErrorTooManyOpenFiles: return "Too many files are open.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidHandle: return "The handle is not valid.";
    case kErrorNotEnoughMemory: return "Not enough memory is available for this operation.";
    case kErrorInvalidDrive: return "The drive cannot be found.";
    case kErrorNotSameDevice: return "The file cannot be moved to a different disk drive.";
    case kErrorWriteProtect: return "The medium is write protected.";
    case kErrorNotReady: return "The device is not ready.";
    case kErrorWriteFault: return "The device cannot write.";
    case kErrorReadFault: return "The device cannot read.";
    case kErrorSharingViolation:
      return "The file is in use by another process and cannot be accessed.";
    case kErrorLockViolation: return "Part of the file is locked by another process.";
    case kErrorHandleEof: return "The end of the file has been reached.";
    case kErrorNotSupported: return "The request is not supported.";
    case kErrorBadNetPath: return "The network path cannot be found.";
    case kErrorFileExists: return "The file exists.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorDiskFull: return "There is not enough space on the disk.";
    case kErrorInvalidName: return "The file name, folder name or volume label is not valid.";
    case kErrorDirNotEmpty: return "The folder is not empty.";
    case kErrorAlreadyExists: return "The file already exists.";
    case kErrorFilenameTooLong: return "The file name is too long.";
    case kErrorDirectory: return "The folder name is not valid.";
    case kErrorIoDevice: return "The request could not be performed because of a device error.";
    case kErrorNotRegularFile:
      return "The name is that of a folder, a device, a pipe or a socket, not of a regular file.";
    default: return nullptr;
  }
}

}  // namespace

// Example: code 2 gives "The file cannot be found." trimmed to "The file cannot be found", and
// code 7, which has no entry, gives "Unknown system error 7".
QString SysErrorMessage(ErrorCode code) {
  const char* raw = RawMessage(code);
  QString text = raw ? QString::fromLatin1(raw)
                     : QStringLiteral("Unknown system error %1").arg(code);
  // The message facility ends its texts with a full stop and a line break;
  // callers compose sentences of their own, so both are dropped.
  qsizetype end = text.size();
  while (end > 0 && (text[end - 1].unicode() <= 32 || text[end - 1] == u'.')) --end;
  // The loop stops at index 0, so a text made only of dots and blanks becomes empty instead of
  // underflowing.
  text.truncate(end);
  return text;
}

}  // namespace platform
