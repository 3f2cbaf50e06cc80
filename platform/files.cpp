/*
 * Opens, reads, writes, renames and deletes host files named by FilePaths or host paths, and
 * returns system error codes. Sharing is kept with open-file-description record locks on single
 * bytes at kLockBase plus a LockByte. Each open takes read locks on the bytes for what it does
 * (kHasRead, kHasWrite) and what it forbids (kDeniesRead, kDeniesWrite, kDeniesDelete), after
 * probing the opposite bytes with F_OFD_GETLK. The locks belong to the File's descriptor, so
 * Release, which closes it, is what ends a claim. The name-based helpers convert with ToHost and
 * then do the same work as, or call, their host-path counterparts, and most operations pass
 * FaultInjector::Check before touching the host.
 */
#include "platform/files.h"

#include <cerrno>

#include "platform/environment.h"
#include "platform/faults.h"
#include "platform/folder.h"
#include "platform/share_locks.h"
#include "platform/syscalls.h"
#include "platform/winpath.h"

namespace platform {

namespace {

using namespace share_locks;

// Probes with a write lock: every holder takes a read lock (see Hold), so any description holding
// the byte conflicts and l_type comes back other than F_UNLCK. Locks on the same description never
// conflict with themselves, so the probing descriptor must hold nothing yet. A failing query
// counts as not held.
bool HeldByOther(int fd, LockByte byte) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  if (sys::Lock(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// A shared read lock, so any number of opens may hold the same byte at once; F_OFD_SETLK never
// waits and reports refusal as false.
bool Hold(int fd, LockByte byte) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return sys::Lock(fd, F_OFD_SETLK, &lock) == 0;
}

// No write bit for owner, group or others: 0444 is read-only, 0644 is not.
bool ReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

ErrorCode MissingCode(const std::string& host) { return MissingHostCode(host); }

// Only ENOENT depends on the host path, through MissingHostCode; every other errno maps directly.
ErrorCode CodeForErrno(int err, const std::string& host) {
  return err == ENOENT ? MissingCode(host) : ErrorFromErrno(err);
}

// stat follows links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& host) {
  struct stat st;
  return sys::Stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether an open of the host file forbids deleting or renaming it. Only a
// regular file can be held: nothing else is ever opened.
ErrorCode CheckNotHeldForDelete(const std::string& host) {
  if (!IsRegularFile(host)) return kOk;
  const int fd = sys::Open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kOk;  // Nothing can hold what we cannot open.
  // Only the delete byte matters here: a fresh descriptor holds nothing, so any holder found is
  // another open.
  const bool held = HeldByOther(fd, kDeniesDelete);
  sys::Close(fd);
  return held ? kErrorSharingViolation : kOk;
}

}  // namespace

// ---------------------------------------------------------------- File

File::~File() { Release(); }

// The moved-from fd_ becomes -1 so its destructor neither closes the descriptor nor drops the
// locks that now belong to this object.
File::File(File&& other) noexcept : fd_(other.fd_), hostPath_(std::move(other.hostPath_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The self-test above matters: without it Release would close the descriptor and then store
    // the closed number.
    Release();
    fd_ = other.fd_;
    hostPath_ = std::move(other.hostPath_);
    other.fd_ = -1;
  }
  return *this;
}

// A name with a trailing separator gets past the test only when it is a folder, and OpenHost then
// refuses it: "x\" yields kErrorInvalidName for a file x and kErrorNotRegularFile for a folder x.
ErrorCode File::Open(const FilePath& name, unsigned access, unsigned share,
                     Disposition disposition, File* out) {
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  // "name\" names a folder: a file under that name is an invalid name.
  if (name.EndsWithSeparator()) {
    struct stat st;
    if (sys::Stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrorInvalidName;
  }
  return OpenHost(host, access, share, disposition, out);
}

ErrorCode File::OpenHost(const std::string& host, unsigned access, unsigned share,
                         Disposition disposition, File* out) {
  // Releasing first means a failed open always leaves *out closed, never holding an older file.
  out->Release();
  if (ErrorCode fault = FaultInjector::Check(FileOp::kOpen); fault != kOk) return fault;

  int flags = O_CLOEXEC | ((access & kAccessWrite) ? O_RDWR : O_RDONLY);
  // kCreateAlways takes no O_TRUNC: emptying waits until the sharing locks are held, so an open
  // refused for sharing never empties a file another open is using.
  switch (disposition) {
    case Disposition::kOpenExisting: break;
    case Disposition::kCreateAlways:
    case Disposition::kOpenAlways: flags |= O_CREAT; break;
    case Disposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  // Only regular files are opened (links followed): a pipe would block the
  // open or the reads for ever, a device would never end. The test before
  // the open keeps devices closed; the open itself cannot block (a pipe that
  // slips in meanwhile is found by the test after it).
  struct stat before;
  if (sys::Stat(host.c_str(), &before) == 0) {
    if (!S_ISREG(before.st_mode)) return kErrorNotRegularFile;
    // Refused from the mode bits alone, before open, so a process that could write anyway (a
    // superuser) is refused too.
    if ((access & kAccessWrite) && ReadOnlyMode(before.st_mode)) return kErrorAccessDenied;
    // This early test only gives the error without creating anything; O_EXCL still covers a file
    // that appears after the stat, reported through EEXIST below.
    if (disposition == Disposition::kCreateNew) return kErrorFileExists;
  }
  // 0666 is the mode for a created file, reduced by the process umask.
  const int fd = sys::Open(host.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) return kErrorFileExists;
    if (err == ENXIO) return kErrorNotRegularFile;  // a pipe without reader
    return CodeForErrno(err, host);
  }
  struct stat opened;
  // fstat checks the object actually opened, catching a name replaced between the stat and the
  // open.
  if (sys::Fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    sys::Close(fd);
    return kErrorNotRegularFile;
  }
  // Clears O_NONBLOCK again so later reads and writes block as usual; the open needed it only for
  // pipes.
  sys::StatusFlags(fd, F_SETFL, sys::StatusFlags(fd, F_GETFL) & ~O_NONBLOCK);

  // Each access wanted is tested against the matching deny byte and each sharing withheld against
  // the matching has byte. Example: an earlier open for reading with kShareRead holds kHasRead,
  // kDeniesWrite and kDeniesDelete; a new write open finds kDeniesWrite held, and a read open with
  // kShareNone finds kHasRead held.
  const bool conflict = ((access & kAccessRead) && HeldByOther(fd, kDeniesRead)) ||
                        ((access & kAccessWrite) && HeldByOther(fd, kDeniesWrite)) ||
                        (!(share & kShareRead) && HeldByOther(fd, kHasRead)) ||
                        (!(share & kShareWrite) && HeldByOther(fd, kHasWrite));
  // Bytes are taken in order and the first failed Hold stops the chain; closing the descriptor
  // below drops any bytes already taken.
  bool held = !conflict;
  if (held && (access & kAccessRead)) held = Hold(fd, kHasRead);
  if (held && (access & kAccessWrite)) held = Hold(fd, kHasWrite);
  if (held && !(share & kShareRead)) held = Hold(fd, kDeniesRead);
  if (held && !(share & kShareWrite)) held = Hold(fd, kDeniesWrite);
  if (held && !(share & kShareDelete)) held = Hold(fd, kDeniesDelete);
  if (!held) {
    sys::Close(fd);
    return kErrorSharingViolation;
  }
  // Emptied only now, with the locks held.
  if (disposition == Disposition::kCreateAlways && sys::Truncate(fd, 0) != 0) {
    const int err = errno;
    sys::Close(fd);
    return ErrorFromErrno(err);
  }
  // *out is filled only on success, after every check has passed.
  out->fd_ = fd;
  out->hostPath_ = host;
  return kOk;
}

// Loops until `size` bytes arrive or read returns 0, retrying EINTR, so *got < size means the end
// was reached. On an error *got keeps the count read before it.
ErrorCode File::Read(void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kRead); fault != kOk) return fault;
  auto* bytes = static_cast<char*>(buffer);
  while (*got < size) {
    const ssize_t n = sys::Read(fd_, bytes + *got, size - *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return kOk;
}

// pread at offset + *got does not move the file position. Example: offset 100, size 50, a first
// read of 20 continues at 120 for 30 bytes.
ErrorCode File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kRead); fault != kOk) return fault;
  auto* bytes = static_cast<char*>(buffer);
  while (*got < size) {
    const ssize_t n = sys::Pread(fd_, bytes + *got, size - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return kOk;
}

// Short writes continue from `done` and EINTR retries, so kOk means every byte was written; on an
// error an unknown prefix may already be in the file.
ErrorCode File::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kWrite); fault != kOk) return fault;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = sys::Write(fd_, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return kOk;
}

// Like Write, but at an explicit offset through pwrite, leaving the file position alone.
ErrorCode File::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kWrite); fault != kOk) return fault;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = sys::Pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return kOk;
}

ErrorCode File::Flush() {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kFlush); fault != kOk) return fault;
  return sys::DataSync(fd_) == 0 ? kOk : ErrorFromErrno(errno);
}

// No fault check and no result: failures surface at a later Flush.
void File::StartWriteBack(std::uint64_t offset, std::uint64_t size) {
  if (fd_ >= 0) sys::StartWriteBack(fd_, static_cast<off_t>(offset), static_cast<off_t>(size));
}

ErrorCode File::MatchOwnerAndMode(const FilePath& model) {
  if (fd_ < 0) return kErrorInvalidHandle;
  std::string host;
  if (ErrorCode error = model.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kPermissions); fault != kOk) return fault;
  struct stat want;
  // stat follows links, so the model's values are those of the file a link leads to.
  if (sys::Stat(host.c_str(), &want) != 0) return CodeForErrno(errno, host);
  struct stat now;
  if (sys::Fstat(fd_, &now) != 0) return ErrorFromErrno(errno);
  // Only a privileged process may give a file away; any process may give
  // its file a group it belongs to.
  if ((now.st_uid != want.st_uid || now.st_gid != want.st_gid) &&
      sys::Fchown(fd_, want.st_uid, want.st_gid) != 0) {
    // Only EPERM falls back; the retry passes uid -1, which leaves the owner alone and changes
    // just the group. Example: a file owned 1000:1000 with a model 0:1000, opened unprivileged:
    // the first fchown fails with EPERM, the groups already match, no retry is made, and only the
    // mode is applied.
    if (errno != EPERM) return ErrorFromErrno(errno);
    if (now.st_gid != want.st_gid && sys::Fchown(fd_, static_cast<uid_t>(-1), want.st_gid) != 0) {
      return ErrorFromErrno(errno);
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  return sys::Fchmod(fd_, want.st_mode & 07777) == 0 ? kOk : ErrorFromErrno(errno);
}

ErrorCode File::StillNamed(bool* named) const {
  if (fd_ < 0) return kErrorInvalidHandle;
  struct stat st;
  if (sys::Fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *named = st.st_nlink > 0;
  return kOk;
}

ErrorCode File::Size(std::uint64_t* size) const {
  if (fd_ < 0) return kErrorInvalidHandle;
  struct stat st;
  if (sys::Fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = static_cast<std::uint64_t>(st.st_size);
  return kOk;
}

ErrorCode File::Truncate(std::uint64_t size) {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kWrite); fault != kOk) return fault;
  return sys::Truncate(fd_, static_cast<off_t>(size)) == 0 ? kOk : ErrorFromErrno(errno);
}

// The fault is checked before Release, yet the descriptor is released either way, and an injected
// fault wins over the close result.
ErrorCode File::Close() {
  if (fd_ < 0) return kOk;
  const ErrorCode fault = FaultInjector::Check(FileOp::kClose);
  const ErrorCode closed = Release();
  return fault != kOk ? fault : closed;
}

ErrorCode File::GetOwnership(Ownership* out) const {
  if (fd_ < 0) return kErrorInvalidHandle;
  struct stat st;
  if (sys::Fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *out = Ownership{st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777),
                   static_cast<unsigned>(st.st_nlink)};
  return kOk;
}

ErrorCode File::SetOwnership(const Ownership& ownership) {
  Ownership now;
  if (ErrorCode error = GetOwnership(&now); error != kOk) return error;
  // fchown and its fault check run only when owner or group differs; SetPermissions then passes
  // the injector again.
  if (now.owner != ownership.owner || now.group != ownership.group) {
    if (ErrorCode fault = FaultInjector::Check(FileOp::kPermissions); fault != kOk) return fault;
    if (sys::Fchown(fd_, ownership.owner, ownership.group) != 0) return ErrorFromErrno(errno);
  }
  // After the owner: a change of owner clears the set-id bits.
  return SetPermissions(ownership.mode);
}

ErrorCode File::SetPermissions(unsigned mode) {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kPermissions); fault != kOk) return fault;
  return sys::Fchmod(fd_, mode & 07777) == 0 ? kOk : ErrorFromErrno(errno);
}

// fd_ is cleared before close, so a failed close is never retried on a number that may have been
// reused.
ErrorCode File::Release() {
  if (fd_ < 0) return kOk;
  const int fd = fd_;
  fd_ = -1;
  hostPath_.clear();
  return sys::Close(fd) == 0 ? kOk : ErrorFromErrno(errno);
}

// ---------------------------------------------------------------- helpers

namespace {

// Sizes the buffer from Size and reads it whole; a file that shrank meanwhile is cut to *got.
// Example: Size reports 10 and the file has grown to 70000: the first read gets 10, the loop gets
// 65536, then 4454, then 0.
ErrorCode ReadAll(File& file, QByteArray* bytes) {
  std::uint64_t size = 0;
  if (ErrorCode error = file.Size(&size); error != kOk) return error;
  bytes->resize(static_cast<qsizetype>(size));
  std::size_t got = 0;
  if (ErrorCode error = file.Read(bytes->data(), bytes->size(), &got); error != kOk) return error;
  bytes->resize(static_cast<qsizetype>(got));
  // A file that grew while we read it: take the rest as well.
  char more[65536];
  for (;;) {
    std::size_t extra = 0;
    if (ErrorCode error = file.Read(more, sizeof more, &extra); error != kOk) return error;
    if (extra == 0) break;
    bytes->append(more, static_cast<qsizetype>(extra));
  }
  // Closing through Close, not the destructor, lets a close failure or injected fault reach the
  // caller; on earlier errors the destructor releases silently.
  return file.Close();
}

}  // namespace

ErrorCode ReadFileBytes(const FilePath& name, unsigned share, QByteArray* bytes) {
  File file;
  // Read access with the caller's sharing, so an open that denies reading, or writes while `share`
  // forbids it, refuses the read.
  if (ErrorCode error = File::Open(name, kAccessRead, share, Disposition::kOpenExisting, &file);
      error != kOk) {
    return error;
  }
  return ReadAll(file, bytes);
}

ErrorCode ReadHostFileBytes(const std::string& hostPath, QByteArray* bytes) {
  File file;
  // kShareRead withholds write sharing: the read fails while any other open writes the file, and
  // no write open can start during it.
  if (ErrorCode error =
          File::OpenHost(hostPath, kAccessRead, kShareRead, Disposition::kOpenExisting, &file);
      error != kOk) {
    return error;
  }
  return ReadAll(file, bytes);
}

bool FileExists(const FilePath& name) {
  std::string host;
  // A trailing separator names a folder, so it is never a file; stat follows links, so devices and
  // pipes count as files here.
  if (name.EndsWithSeparator() || name.ToHost(&host) != kOk) return false;
  struct stat st;
  return sys::Stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool NameExists(const FilePath& name) {
  std::string host;
  if (name.ToHost(&host) != kOk) return false;
  struct stat st;
  return sys::Stat(host.c_str(), &st) == 0;
}

bool DirectoryExists(const FilePath& name) {
  std::string host;
  if (name.ToHost(&host) != kOk) return false;
  struct stat st;
  return sys::Stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ErrorCode SyncFolder(const FilePath& folder) {
  std::string host;
  if (ErrorCode error = folder.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kFlush); fault != kOk) return fault;
  // The folder is opened read-only to get a descriptor to sync; ScopedFd closes it on every
  // return.
  const ScopedFd fd(sys::Open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return CodeForErrno(errno, host);
  return sys::Sync(fd.get()) == 0 ? kOk : ErrorFromErrno(errno);
}

ErrorCode CreateDir(const FilePath& name) {
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  // A drive or share root is never made: a share the layout lacks resolves
  // to where its link would be.
  if (winpath::ComponentsBelowRoot(name.Name()).isEmpty()) return kErrorAccessDenied;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kCreateFolder); fault != kOk) return fault;
  if (sys::Mkdir(host.c_str(), 0777) == 0) return kOk;
  const int err = errno;
  // EEXIST maps to kErrorAlreadyExists whatever kind of entry holds the name.
  return err == EEXIST ? kErrorAlreadyExists : CodeForErrno(err, host);
}

// Recurses on the part before the last '/', stopping at a leading '/'. Example: "/a/b/c" with only
// /a present makes /a/b, then /a/b/c. An existing non-folder gives kErrorAlreadyExists; EEXIST
// from mkdir, from a folder made meanwhile, counts as success.
ErrorCode CreateHostDirectories(const std::string& hostFolder) {
  struct stat st;
  if (sys::Stat(hostFolder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kOk : kErrorAlreadyExists;
  const std::size_t slash = hostFolder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (ErrorCode error = CreateHostDirectories(hostFolder.substr(0, slash)); error != kOk) return error;
  }
  if (ErrorCode fault = FaultInjector::Check(FileOp::kCreateFolder); fault != kOk) return fault;
  if (sys::Mkdir(hostFolder.c_str(), 0700) == 0 || errno == EEXIST) return kOk;
  return ErrorFromErrno(errno);
}

ErrorCode ForceDirectories(const QString& name, const Environment& env) {
  const QString absolute = env.ExpandFileName(name);
  // Answers an existing folder at once, so a root that already exists succeeds although it has no
  // components.
  if (DirectoryExists(ResolveFile(absolute, env))) return kOk;
  const Folder root = Folder::Resolve(winpath::RootOf(absolute), env);
  const QStringList parts = winpath::ComponentsBelowRoot(absolute);
  if (parts.isEmpty()) return kErrorPathNotFound;
  QString below;
  // Builds one prefix per pass under the root: "C:\x\y" gives "x", then "x\y". kErrorAlreadyExists
  // is tolerated so a folder made meanwhile does not fail the chain.
  for (const QString& part : parts) {
    below = below.isEmpty() ? part : below + u'\\' + part;
    const FilePath path = root.File(below);
    if (DirectoryExists(path)) continue;
    if (ErrorCode error = CreateDir(path); error != kOk && error != kErrorAlreadyExists) {
      return error;
    }
  }
  return kOk;
}

ErrorCode DeleteFile(const FilePath& name) {
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  return DeleteHostFile(host);
}

ErrorCode DeleteHostFile(const std::string& host) {
  if (ErrorCode fault = FaultInjector::Check(FileOp::kDelete); fault != kOk) return fault;
  struct stat st;
  // lstat judges a link itself: a link is never refused for its own mode, though the held test
  // below follows it to its target.
  if (sys::Lstat(host.c_str(), &st) != 0) return CodeForErrno(errno, host);
  if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
  if (ReadOnlyMode(st.st_mode) && !S_ISLNK(st.st_mode)) return kErrorAccessDenied;
  if (ErrorCode error = CheckNotHeldForDelete(host); error != kOk) return error;
  return sys::Unlink(host.c_str()) == 0 ? kOk : CodeForErrno(errno, host);
}

ErrorCode RemoveDir(const FilePath& name) {
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kDelete); fault != kOk) return fault;
  // No sharing test: rmdir's own errors decide.
  return sys::Rmdir(host.c_str()) == 0 ? kOk : CodeForErrno(errno, host);
}

namespace {

ErrorCode Rename(const std::string& hostFrom, const std::string& hostTo, bool replace) {
  if (ErrorCode fault = FaultInjector::Check(FileOp::kRename); fault != kOk) return fault;
  struct stat st;
  // lstat gives a missing source its error code even when it is a dangling link.
  if (sys::Lstat(hostFrom.c_str(), &st) != 0) return CodeForErrno(errno, hostFrom);
  if (ErrorCode error = CheckNotHeldForDelete(hostFrom); error != kOk) return error;
  // Renaming a name onto itself skips both the no-replace path and the target test; rename of a
  // path onto itself succeeds without changing anything.
  const bool sameFile = hostFrom == hostTo;
  if (!replace && !sameFile) {
    // renameat2(RENAME_NOREPLACE) makes the test and the move one step.
    if (sys::RenameNoReplace(hostFrom.c_str(), hostTo.c_str()) == 0) {
      return kOk;
    }
    const int err = errno;
    if (err == EEXIST) return kErrorAlreadyExists;
    if (err != EINVAL && err != ENOSYS) return CodeForErrno(err, hostTo);
    if (sys::Lstat(hostTo.c_str(), &st) == 0) return kErrorAlreadyExists;
  } else if (!sameFile) {
    // Replacing deletes the old target, so it must not be held with kDeniesDelete either.
    if (ErrorCode error = CheckNotHeldForDelete(hostTo); error != kOk) return error;
  }
  return sys::Rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? kOk : CodeForErrno(errno, hostTo);
}

ErrorCode RenameNames(const FilePath& from, const FilePath& to, bool replace) {
  std::string hostFrom, hostTo;
  if (ErrorCode error = from.ToHost(&hostFrom); error != kOk) return error;
  if (ErrorCode error = to.ToHost(&hostTo); error != kOk) return error;
  return Rename(hostFrom, hostTo, replace);
}

}  // namespace

ErrorCode MoveFile(const FilePath& from, const FilePath& to) { return RenameNames(from, to, false); }

ErrorCode ReplaceFile(const FilePath& from, const FilePath& to) {
  return RenameNames(from, to, true);
}

ErrorCode ReplaceHostFile(const std::string& from, const std::string& to) {
  return Rename(from, to, true);
}

ErrorCode CopyPermissions(const FilePath& from, const FilePath& to) {
  std::string hostFrom, hostTo;
  if (ErrorCode error = from.ToHost(&hostFrom); error != kOk) return error;
  if (ErrorCode error = to.ToHost(&hostTo); error != kOk) return error;
  return CopyHostPermissions(hostFrom, hostTo);
}

// stat and chmod both follow links, so the modes are those of the linked files.
ErrorCode CopyHostPermissions(const std::string& hostFrom, const std::string& hostTo) {
  if (ErrorCode fault = FaultInjector::Check(FileOp::kPermissions); fault != kOk) return fault;
  struct stat st;
  if (sys::Stat(hostFrom.c_str(), &st) != 0) return CodeForErrno(errno, hostFrom);
  return sys::Chmod(hostTo.c_str(), st.st_mode & 07777) == 0 ? kOk : CodeForErrno(errno, hostTo);
}

ErrorCode LinkTarget(const FilePath& name, std::string* hostPath) {
  if (ErrorCode error = name.ToHost(hostPath); error != kOk) return error;
  struct stat st;
  // A name that is not a link, or that lstat cannot read, keeps its own host path with kOk.
  if (sys::Lstat(hostPath->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return kOk;
  // RealPath resolves the whole chain; an empty result means it led nowhere, and errno gives the
  // code.
  const std::string target = sys::RealPath(hostPath->c_str());
  if (target.empty()) return CodeForErrno(errno, *hostPath);
  *hostPath = target;
  return kOk;
}

bool IsLink(const FilePath& name) {
  std::string host;
  if (name.ToHost(&host) != kOk) return false;
  struct stat st;
  return sys::Lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

ErrorCode SetReadOnly(const FilePath& name, bool readOnly) {
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kPermissions); fault != kOk) return fault;
  struct stat st;
  if (sys::Stat(host.c_str(), &st) != 0) return CodeForErrno(errno, host);
  mode_t mode = st.st_mode & 07777;
  // Making read-only clears every write bit; undoing adds only the owner's. Example: 0664 becomes
  // 0444, then 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return sys::Chmod(host.c_str(), mode) == 0 ? kOk : CodeForErrno(errno, host);
}

bool IsReadOnly(const FilePath& name) {
  std::string host;
  if (name.ToHost(&host) != kOk) return false;
  struct stat st;
  return sys::Stat(host.c_str(), &st) == 0 && ReadOnlyMode(st.st_mode);
}

bool IsHeldAgainst(const FilePath& name, unsigned access) {
  std::string host;
  if (name.ToHost(&host) != kOk || !IsRegularFile(host)) return false;
  // A fresh descriptor holds no locks, so any lock found belongs to another open, in this process
  // or another; a name that cannot be opened reports false.
  const int fd = sys::Open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ((access & kAccessRead) && HeldByOther(fd, kDeniesRead)) ||
                    ((access & kAccessWrite) && HeldByOther(fd, kDeniesWrite));
  sys::Close(fd);
  return held;
}

ErrorCode ListDirectory(const FilePath& name, std::vector<DirEntry>* entries) {
  // Cleared first, so a failure leaves the entries gathered so far.
  entries->clear();
  std::string host;
  if (ErrorCode error = name.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kRead); fault != kOk) return fault;
  const ScopedFd folder(sys::Open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return CodeForErrno(errno, host);
  const bool read = ForEachFolderEntry(folder.get(), [&](const char* raw, unsigned char) {
    DirEntry item;
    item.name = QString::fromUtf8(raw);
    struct stat st;
    // When fstatat fails the entry keeps its defaults: not a folder, not read-only, size 0.
    if (sys::FstatAt(folder.get(), raw, &st) == 0) {
      item.isDirectory = S_ISDIR(st.st_mode);
      item.isReadOnly = ReadOnlyMode(st.st_mode);
      item.size = static_cast<std::uint64_t>(st.st_size);
    }
    entries->push_back(std::move(item));
    return true;
  });
  // ForEachFolderEntry returning false turns errno into the code; the entries already pushed stay
  // in *entries.
  return read ? kOk : ErrorFromErrno(errno);
}

}  // namespace platform
