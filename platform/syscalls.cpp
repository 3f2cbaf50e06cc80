/*
 * Each wrapper asks the fault injector about its SystemCall before doing anything else. When a
 * failure is injected, the wrapper sets errno and returns the call's failure value without calling
 * the host: -1, an empty string or false. Otherwise it makes the host call and passes its result
 * and errno back unchanged. Close is the one exception: it still closes the real descriptor under
 * an injected failure.
 */
#include "platform/syscalls.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QProcess>

#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>

#include "platform/faults.h"

namespace platform {

namespace {

// Whether the call is to fail: sets errno and says so.
bool Injected(SystemCall call) {
  // A zero from CheckCall means "let the call through"; any other value is the errno to report.
  const int err = FaultInjector::CheckCall(call);
  if (err == 0) return false;
  errno = err;
  return true;
}

}  // namespace

namespace sys {

int Open(const char* path, int flags, mode_t mode) {
  // The flags choose which entry a test fails: O_WRONLY|O_CREAT or O_RDWR|O_TRUNC count as
  // kCreate, plain O_RDONLY as kOpen.
  if (Injected((flags & (O_CREAT | O_TRUNC)) != 0 ? SystemCall::kCreate : SystemCall::kOpen)) return -1;
  return ::open(path, flags, mode);
}

int OpenAt(int folderFd, const char* path, int flags) {
  if (Injected(SystemCall::kOpenAt)) return -1;
  return ::openat(folderFd, path, flags);
}

int Close(int fd) {
  if (Injected(SystemCall::kClose)) {
    // A failing close still releases the descriptor.
    const int err = errno;
    ::close(fd);
    // The real close may overwrite errno; putting the injected value back lets the caller see the
    // error the test chose.
    errno = err;
    return -1;
  }
  return ::close(fd);
}

ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (Injected(SystemCall::kRead)) return -1;
  return ::read(fd, buffer, size);
}

ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  if (Injected(SystemCall::kPread)) return -1;
  return ::pread(fd, buffer, size, offset);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
  if (Injected(SystemCall::kWrite)) return -1;
  return ::write(fd, data, size);
}

ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  if (Injected(SystemCall::kPwrite)) return -1;
  return ::pwrite(fd, data, size, offset);
}

int DataSync(int fd) {
  if (Injected(SystemCall::kDataSync)) return -1;
  return ::fdatasync(fd);
}

int Sync(int fd) {
  if (Injected(SystemCall::kSync)) return -1;
  return ::fsync(fd);
}

int StartWriteBack(int fd, off_t offset, off_t size) {
  if (Injected(SystemCall::kSyncRange)) return -1;
  // With size 0, sync_file_range covers everything from offset to the end of the file.
  return ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

int Truncate(int fd, off_t size) {
  if (Injected(SystemCall::kTruncate)) return -1;
  return ::ftruncate(fd, size);
}

int Stat(const char* path, struct stat* st) {
  if (Injected(SystemCall::kStat)) return -1;
  return ::stat(path, st);
}

int Lstat(const char* path, struct stat* st) {
  if (Injected(SystemCall::kLstat)) return -1;
  return ::lstat(path, st);
}

int Fstat(int fd, struct stat* st) {
  if (Injected(SystemCall::kFstat)) return -1;
  return ::fstat(fd, st);
}

int FstatAt(int folderFd, const char* name, struct stat* st) {
  if (Injected(SystemCall::kFstatAt)) return -1;
  // Flags 0 follows a symbolic link, as stat does, unlike Lstat.
  return ::fstatat(folderFd, name, st, 0);
}

int Access(const char* path, int mode) {
  if (Injected(SystemCall::kAccess)) return -1;
  return ::access(path, mode);
}

int Chmod(const char* path, mode_t mode) {
  if (Injected(SystemCall::kChmod)) return -1;
  return ::chmod(path, mode);
}

int Fchmod(int fd, mode_t mode) {
  if (Injected(SystemCall::kFchmod)) return -1;
  return ::fchmod(fd, mode);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (Injected(SystemCall::kFchown)) return -1;
  return ::fchown(fd, owner, group);
}

int Mkdir(const char* path, mode_t mode) {
  if (Injected(SystemCall::kMkdir)) return -1;
  return ::mkdir(path, mode);
}

int Rmdir(const char* path) {
  if (Injected(SystemCall::kRmdir)) return -1;
  return ::rmdir(path);
}

int Unlink(const char* path) {
  if (Injected(SystemCall::kUnlink)) return -1;
  return ::unlink(path);
}

int Rename(const char* from, const char* to) {
  if (Injected(SystemCall::kRename)) return -1;
  return ::rename(from, to);
}

int RenameNoReplace(const char* from, const char* to) {
  if (Injected(SystemCall::kRenameNoReplace)) return -1;
  // RENAME_NOREPLACE makes the rename fail with EEXIST when `to` exists, instead of replacing it.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

std::string RealPath(const char* path) {
  // Callers can tell failure only by the empty result and errno.
  if (Injected(SystemCall::kRealPath)) return {};
  char buffer[PATH_MAX];
  // realpath fills the PATH_MAX buffer and returns null on failure, which gives the empty string.
  return ::realpath(path, buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string ReadLink(const char* path) {
  if (Injected(SystemCall::kReadLink)) return {};
  char buffer[PATH_MAX];
  // readlink does not end the text with a NUL, so the length comes from n; a result of 0 or -1
  // gives the empty string.
  const ssize_t n = ::readlink(path, buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string GetCwd() {
  if (Injected(SystemCall::kGetCwd)) return {};
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

ssize_t GetXattr(const char* path, const char* name, void* value, std::size_t size) {
  if (Injected(SystemCall::kGetXattr)) return -1;
  return ::getxattr(path, name, value, size);
}

int Lock(int fd, int command, struct flock* lock) {
  if (Injected(SystemCall::kLock)) return -1;
  return ::fcntl(fd, command, lock);
}

int StatusFlags(int fd, int command, int flags) {
  // This shares kLock with Lock, so failing kLock in a test fails status-flag calls too.
  if (Injected(SystemCall::kLock)) return -1;
  return ::fcntl(fd, command, flags);
}

int Lease(int fd, int type) {
  if (Injected(SystemCall::kLease)) return -1;
  // The default signal, SIGIO, would end the process when another opens the
  // file during the lease.
  if (type != F_UNLCK && ::fcntl(fd, F_SETSIG, SIGURG) != 0) return -1;
  // F_UNLCK comes here directly; any other type comes only after F_SETSIG has succeeded, because a
  // failing F_SETSIG returns -1 with its own errno first.
  return ::fcntl(fd, F_SETLEASE, type);
}

long ReadFolder(int folderFd, char* buffer, std::size_t size) {
  if (Injected(SystemCall::kReadFolder)) return -1;
  // This is the raw getdents64 system call: its records have the layout of sys::FolderEntry.
  return ::syscall(SYS_getdents64, folderFd, buffer, size);
}

bool StartDetached(const QString& program, const QStringList& arguments,
                   const std::string& workingFolder) {
  if (Injected(SystemCall::kStartDetached)) return false;
  // QProcess serves only as a launcher; after startDetached the child keeps running when this
  // object goes out of scope.
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // With an empty folder the child starts in this process's current directory.
  if (!workingFolder.empty()) process.setWorkingDirectory(QString::fromStdString(workingFolder));
  // All three streams go to the null device, so the child neither reads from nor writes to this
  // program's terminal or pipes.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

}  // namespace sys

}  // namespace platform
