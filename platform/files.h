// Files and folders, with Windows sharing rules and error codes.
//
// Every file operation of the program goes through here: names are
// FilePaths (a Windows name, or a name in a Folder that holds its host
// folder), results are system error codes, and each operation passes the
// FaultInjector first.
//
// Sharing: an open states what it does (read, write) and what it lets others
// do meanwhile. An open fails with kErrorSharingViolation when it would do
// something an earlier open forbids, or forbid something an earlier open
// does. This holds between processes of this program and within one; the
// host's advisory record locks carry the state (see files.cpp).
//
// Regular files only: every open refuses, with kErrorNotRegularFile and
// before anything waits or reads, a name that is a folder, a device, a pipe
// or a socket once links are followed.
//
// Read-only files: a file whose host permissions grant nobody write access is
// read-only; opening it for writing or deleting it fails with
// kErrorAccessDenied, also for a superuser.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_path.h"

namespace platform {

class Environment;

enum Access : unsigned { kAccessRead = 1, kAccessWrite = 2, kAccessReadWrite = 3 };
enum Share : unsigned { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };
// Who owns a file and who may use it: what a file that takes another's place
// must take over. `links` is the number of names the file has.
struct Ownership {
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0;  // the permission bits (07777)
  unsigned links = 0;
};

enum class Disposition {
  kOpenExisting,  // fails when missing
  kCreateAlways,  // creates, or empties an existing file
  kCreateNew,     // fails when it exists
  kOpenAlways,    // opens, or creates when missing
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static ErrorCode Open(const FilePath& name, unsigned access, unsigned share,
                        Disposition disposition, File* out);
  // The same for a host path the caller has already resolved.
  static ErrorCode OpenHost(const std::string& hostPath, unsigned access, unsigned share,
                            Disposition disposition, File* out);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& HostPath() const { return hostPath_; }

  // Reads up to `size` bytes at the current position; *got is 0 at the end.
  ErrorCode Read(void* buffer, std::size_t size, std::size_t* got);
  ErrorCode ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got);
  // Writes all bytes or fails.
  ErrorCode Write(const void* data, std::size_t size);
  ErrorCode WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Makes written data durable on the device.
  ErrorCode Flush();
  // Starts writing the range to the device, so that a later Flush finds
  // less to wait for. Only a hint: Flush reports what fails.
  void StartWriteBack(std::uint64_t offset, std::uint64_t size);
  // Gives the open file the mode, group and, where this process may give a
  // file away, the owner of `model` (links followed), so that a file taking
  // another's place keeps who may use it. Fails when the mode or the group
  // cannot be given.
  ErrorCode MatchOwnerAndMode(const FilePath& model);
  // Whether the file still has a name in some folder (it was not deleted
  // since it was opened).
  ErrorCode StillNamed(bool* named) const;
  ErrorCode Size(std::uint64_t* size) const;
  ErrorCode Truncate(std::uint64_t size);
  // Closes, reporting a failure (the descriptor is released either way).
  ErrorCode Close();

  ErrorCode GetOwnership(Ownership* out) const;
  // Gives the file the owner and group of `ownership` (where they differ
  // from its own), then its permission bits. kErrorAccessDenied when the
  // process may not give the file away. Passes the fault injector as a
  // permission change.
  ErrorCode SetOwnership(const Ownership& ownership);
  // The permission bits alone; passes the fault injector the same way.
  ErrorCode SetPermissions(unsigned mode);

 private:
  // Closes without passing the fault injector: for the destructor and
  // reuse, where nobody could hear of a failure.
  ErrorCode Release();

  int fd_ = -1;
  std::string hostPath_;
};

// Whole-file helpers.
ErrorCode ReadFileBytes(const FilePath& name, unsigned share, QByteArray* bytes);
// The same for a host file outside the drives (fonts, resources of the host).
ErrorCode ReadHostFileBytes(const std::string& hostPath, QByteArray* bytes);

// Existence tests (never fail; a missing drive is simply "no"). FileExists
// is true for anything but a folder; NameExists for anything at all (links
// followed), for the readers that must report a name they cannot read.
bool FileExists(const FilePath& name);
bool DirectoryExists(const FilePath& name);
bool NameExists(const FilePath& name);
// Whether the name itself is a symbolic link (wherever it leads).
bool IsLink(const FilePath& name);
// The host path of the file `name` stands for: for a link, the file at the
// end of its chain of links (fails when the chain leads nowhere), else the
// name's own host path. A save that replaces a file must replace this one,
// so that links stay links.
ErrorCode LinkTarget(const FilePath& name, std::string* hostPath);

// Makes the folder's entries durable on the device: files created, renamed
// or deleted in it are found so after a power cut.
ErrorCode SyncFolder(const FilePath& folder);

// Creates the folder; a drive's or share's root is never made.
ErrorCode CreateDir(const FilePath& name);
// Creates the host folder and every missing parent (for the user's own data
// folder, which no drive need reach).
ErrorCode CreateHostDirectories(const std::string& hostFolder);
// Creates the folder `name`, a Windows name made absolute against `env`'s
// current directory, and every missing parent.
ErrorCode ForceDirectories(const QString& name, const Environment& env);
ErrorCode DeleteFile(const FilePath& name);
ErrorCode DeleteHostFile(const std::string& hostPath);
ErrorCode RemoveDir(const FilePath& name);
// Renames; never replaces an existing target (kErrorAlreadyExists).
ErrorCode MoveFile(const FilePath& from, const FilePath& to);
// Renames over an existing target in one step (the target's permissions are
// the caller's business).
ErrorCode ReplaceFile(const FilePath& from, const FilePath& to);
ErrorCode ReplaceHostFile(const std::string& from, const std::string& to);
// Copies the host permission bits of `from` onto `to`.
ErrorCode CopyPermissions(const FilePath& from, const FilePath& to);
ErrorCode CopyHostPermissions(const std::string& from, const std::string& to);
ErrorCode SetReadOnly(const FilePath& name, bool readOnly);
bool IsReadOnly(const FilePath& name);

// Whether some open of the file forbids `access` by others (a sharing
// violation for an open with that access and full sharing).
bool IsHeldAgainst(const FilePath& name, unsigned access);

struct DirEntry {
  QString name;
  bool isDirectory = false;
  bool isReadOnly = false;
  std::uint64_t size = 0;
};
// The entries of a folder, without "." and "..", in the host's order.
ErrorCode ListDirectory(const FilePath& name, std::vector<DirEntry>* entries);

}  // namespace platform
