#include "platform/current_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/drives.h"
#include "platform/syscalls.h"
#include "platform/winpath.h"

namespace platform {

ErrorCode CheckDirectory(const Environment& env, const QString& path, const QString& base,
                         QString* directory) {
  if (path.isEmpty()) return kErrorInvalidName;
  // Made absolute against `base`: what ToHost finds no longer depends on the
  // current directory.
  const QString absolute = winpath::Expand(path, base);
  std::string host;
  if (ErrorCode error = env.ToHost(absolute, &host); error != kOk) return error;
  // A removable or CD-ROM drive without a medium reports "not ready" even
  // where its empty mount folder exists.
  if (const QChar letter = winpath::DriveLetterOf(absolute); !letter.isNull()) {
    const ErrorCode medium = CheckMedium(env.Layout(), static_cast<char>(letter.unicode()));
    if (medium != kOk) return medium;
  }
  struct stat st;
  if (sys::Stat(host.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) return MissingHostCode(host);
    return ErrorFromErrno(err);
  }
  if (!S_ISDIR(st.st_mode)) return kErrorDirectory;
  if (sys::Access(host.c_str(), X_OK) != 0) return ErrorFromErrno(errno);
  QString kept = absolute;
  const bool driveRoot = kept.size() == 3 && !winpath::DriveLetterOf(kept).isNull();
  while (!driveRoot && kept.endsWith(u'\\')) kept.chop(1);
  *directory = std::move(kept);
  return kOk;
}

ErrorCode SetCurrentDirectory(Environment& env, const QString& path) {
  QString directory;
  if (ErrorCode error = CheckDirectory(env, path, env.CurrentDirectory(), &directory);
      error != kOk) {
    return error;
  }
  env.SetCheckedDirectory(directory);
  return kOk;
}

}  // namespace platform
