// The system calls of this layer, named in one place.
//
// Every call of the program that touches the file system or starts a
// program is made here and nowhere else: the files, the listings, path
// resolution, the drive services' reads of host files, the holder check's
// look into /proc and the start of the desktop's opener. Each entry of the
// table passes the FaultInjector first (FailCall), so that a test can make
// any one of them fail with a chosen errno, below the file operations that
// the sweeps count (FileOp).
//
// The calls keep the host's conventions: -1 (or null) and errno on failure.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system_call.h"

namespace platform {

namespace sys {

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int folderFd, const char* path, int flags);
int Close(int fd);
ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset);
ssize_t Write(int fd, const void* data, std::size_t size);
ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset);
int DataSync(int fd);
// fsync: for a folder, makes its entries (creations, renames) durable.
int Sync(int fd);
// sync_file_range with SYNC_FILE_RANGE_WRITE: starts writing the range to
// the device without waiting for it.
int StartWriteBack(int fd, off_t offset, off_t size);
int Truncate(int fd, off_t size);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
int FstatAt(int folderFd, const char* name, struct stat* st);
int Access(const char* path, int mode);
int Chmod(const char* path, mode_t mode);
int Fchmod(int fd, mode_t mode);
// (uid_t)-1 or (gid_t)-1 leaves that part as it is.
int Fchown(int fd, uid_t owner, gid_t group);
int Mkdir(const char* path, mode_t mode);
int Rmdir(const char* path);
int Unlink(const char* path);
int Rename(const char* from, const char* to);
int RenameNoReplace(const char* from, const char* to);
// The canonical path (links followed), or empty with errno set.
std::string RealPath(const char* path);
// The link's target, or empty with errno set.
std::string ReadLink(const char* path);
// The process's current directory, or empty with errno set.
std::string GetCwd();
ssize_t GetXattr(const char* path, const char* name, void* value, std::size_t size);
// fcntl for record locks (F_GETLK, F_OFD_GETLK, F_OFD_SETLK) and file
// status flags (F_GETFL, F_SETFL with an int argument).
int Lock(int fd, int command, struct flock* lock);
int StatusFlags(int fd, int command, int flags = 0);
// fcntl F_SETLEASE: `type` F_WRLCK, F_RDLCK or F_UNLCK. A break of the lease
// is signalled with SIGURG, which is ignored unless handled.
int Lease(int fd, int type);
// Reads entries of an open folder into `buffer` (getdents64): the bytes
// read, 0 at the end, -1 on failure.
long ReadFolder(int folderFd, char* buffer, std::size_t size);
// Starts `program` (looked up on PATH) with `arguments`, detached, its
// standard streams on the null device; `workingFolder` may be empty.
// False when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const std::string& workingFolder);

// A directory entry as getdents64 returns it.
struct FolderEntry {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace sys

// The one folder lister of this layer: calls `each(name, type)` for every
// entry of the open folder `folderFd` but "." and ".." (type as dirent's
// d_type), in the host's order, until `each` returns false. False when the
// folder could not be read to its end (errno set).
template <class Each>
bool ForEachFolderEntry(int folderFd, Each&& each) {
  alignas(8) char buffer[16384];
  for (;;) {
    const long got = sys::ReadFolder(folderFd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const sys::FolderEntry*>(buffer + at);
      at += entry->d_reclen;
      const char* raw = entry->d_name;
      if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
      if (!each(static_cast<const char*>(raw), entry->d_type)) return true;
    }
  }
}

// Closes a descriptor of the table on scope exit.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) sys::Close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace platform
