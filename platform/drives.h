// Drives and volumes: which drives exist, what kind each is, its label, the
// remote name of a network drive, and whether a removable drive has a medium.
//
// The drives are the links of the drive layout (see environment.h). A drive's
// kind comes, in this order, from
//   1. the layout's registry file ($WINEPREFIX/system.reg), key
//      [Software\\Wine\\Drives], values "floppy", "hd", "cdrom", "network",
//      "ramdisk" for "a:" to "z:";
//   2. the mount that holds the folder the link points at: iso9660 and udf
//      are CD-ROMs; cifs, smb3, nfs, nfs4, 9p and sshfs remote drives; tmpfs
//      and ramfs RAM disks; a block device the kernel marks removable a
//      removable drive;
//   3. else a fixed drive.
// A link whose folder is missing has no root directory, except for removable
// and CD-ROM drives: those exist and have no medium. A removable or CD-ROM
// drive also has no medium while nothing is mounted at its folder.
//
// Volume labels: the first line of ".windows-label" in the drive's root
// folder, else the file system's own label, else empty.
//
// Everything read from the host goes through DriveSources, which tests
// replace to describe drives of every kind.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/errors.h"
#include "platform/mounts.h"

namespace platform {

class DriveLayout;

// Numbers as the system reports them.
enum DriveType : unsigned {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

inline constexpr ErrorCode kErrorNotConnected = 2250;

struct DriveSources {
  // Text of the mount table.
  std::function<QByteArray()> mountTable;
  // Text of the registry file of the layout in `prefixRoot` (empty if none).
  std::function<QByteArray(const std::string& prefixRoot)> registry;
  // The file system's own label of a mounted device (empty if none).
  std::function<QString(const MountEntry& mount)> fileSystemLabel;
  // Whether the kernel marks the block device of a mount removable.
  std::function<bool(const MountEntry& mount)> isRemovable;

  // The running system's.
  static DriveSources FromSystem();
};

// Sources of the drive services; the system's until a test installs others.
const DriveSources& CurrentDriveSources();

// Installs sources for the life of the object (unset members keep the
// system's) and puts the previous ones back afterwards.
class ScopedDriveSources {
 public:
  explicit ScopedDriveSources(DriveSources sources);
  ~ScopedDriveSources();
  ScopedDriveSources(const ScopedDriveSources&) = delete;
  ScopedDriveSources& operator=(const ScopedDriveSources&) = delete;

 private:
  DriveSources previous_;
};

// Bit 0 for a up to bit 25 for z, one for each link of `layout`.
std::uint32_t GetLogicalDrives(const DriveLayout& layout);

// The kind of drive `letter` (either case) of `layout`.
DriveType GetDriveType(const DriveLayout& layout, QChar letter);

struct VolumeInfo {
  QString label;
  bool casePreserved = false;  // names keep the case they were given
  bool caseSensitive = false;  // names that differ in case are different names
};
// The volume of `root` ("c:\" or "\\server\share\"). kErrorNotReady for a
// drive without a medium. A removable drive's label is never read: it shows
// as empty.
ErrorCode GetVolumeInformation(const DriveLayout& layout, const QString& root, VolumeInfo* info);

// The remote name of network drive `letter` of `layout` ("\\server\share"),
// or kErrorNotConnected when the drive is not a connected network drive.
ErrorCode GetRemoteName(const DriveLayout& layout, QChar letter, QString* remoteName);

// kErrorNotReady when drive `letter` of `layout` is a removable or CD-ROM
// drive without a medium, else kOk. Entering a drive asks this first.
ErrorCode CheckMedium(const DriveLayout& layout, char letter);

// Critical-error prompts of the system: on by default; while the flag is set
// a failing device is reported at once instead of prompting the operator.
inline constexpr unsigned kSemFailCriticalErrors = 0x0001;
// Sets the mode, returning the previous one.
unsigned SetErrorMode(unsigned mode);

// Restores the previous error mode on scope exit, also on failure.
class ScopedErrorMode {
 public:
  explicit ScopedErrorMode(unsigned mode) : previous_(SetErrorMode(mode)) {}
  ~ScopedErrorMode() { SetErrorMode(previous_); }
  ScopedErrorMode(const ScopedErrorMode&) = delete;
  ScopedErrorMode& operator=(const ScopedErrorMode&) = delete;

 private:
  unsigned previous_;
};

}  // namespace platform
