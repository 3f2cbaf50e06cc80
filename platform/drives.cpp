/*
 * Answers drive and volume questions by collecting facts for each drive letter from the layout's
 * link folder, the registry text and the mount table, all read through the replaceable
 * DriveSources slot. FactsOf settles a drive's type in a fixed order of precedence, and HasMedium
 * judges the medium from those facts. GetDriveType, CheckMedium, GetVolumeInformation and
 * GetRemoteName call FactsOf. Registry text is cached per file path behind a mutex and is read
 * again only when the file's size or modification time changes. ScopedDriveSources swaps the
 * process-wide sources and puts the earlier ones back when it is destroyed.
 */
#include "platform/drives.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "platform/winpath.h"

namespace platform {

namespace {

// Host files of the system itself (mount table, registry, sysfs), read
// whole; empty when unreadable.
QByteArray ReadHostFile(const std::string& path) {
  // A failed read gives empty bytes whatever the buffer held, so every caller can treat empty as
  // unreadable.
  QByteArray bytes;
  if (ReadHostFileBytes(path, &bytes) != kOk) bytes.clear();
  return bytes;
}

// Any stat failure counts as "not a folder", the same as an existing non-directory.
bool IsFolder(const std::string& path) {
  struct stat st;
  return sys::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The registry file changes rarely and can be large: it is read again only
// when its size or time changes.
QByteArray SystemRegistry(const std::string& prefixRoot) {
  // Shared by every caller: the mutex guards the map, which is keyed by file path and holds the
  // stamp the text was read with next to the text.
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::string, QByteArray>> cache;
  // A layout without a prefix clears its prefix root, so it has no registry file.
  if (prefixRoot.empty()) return QByteArray();
  const std::string path = prefixRoot + "/system.reg";
  struct stat st;
  if (sys::Stat(path.c_str(), &st) != 0) return QByteArray();
  // Example: size 4096 and mtime 10 s plus 5 ns give the stamp "4096/10.5"; any change to size or
  // time gives a different stamp and forces a reread.
  const std::string stamp = std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) +
                            "." + std::to_string(st.st_mtim.tv_nsec);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(path);
  if (it == cache.end() || it->second.first != stamp) {
    // insert_or_assign replaces a stale entry in place, so each path keeps exactly one cached
    // text.
    it = cache.insert_or_assign(path, std::make_pair(stamp, ReadHostFile(path))).first;
  }
  return it->second.second;
}

// Labels of block devices as udev names them: /dev/disk/by-label/<label>,
// with odd characters written as "\xNN".
QString SystemFileSystemLabel(const MountEntry& mount) {
  // Only mounts backed by a /dev node can have an entry under /dev/disk/by-label.
  if (!mount.source.starts_with("/dev/")) return QString();
  // Both the mount's source and each label link are canonicalised, so a source given through
  // another alias still matches the link's target.
  const std::string device = Canonical(mount.source);
  const std::string folder = "/dev/disk/by-label";
  const ScopedFd dir(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return QString();
  QString label;
  // Returning true moves on to the next entry; returning false stops at the first label that
  // points at the device.
  ForEachFolderEntry(dir.get(), [&](const char* name, unsigned char) {
    if (name[0] == '.') return true;
    if (Canonical(folder + "/" + name) != device) return true;
    QByteArray raw(name);
    QByteArray decoded;
    for (qsizetype i = 0; i < raw.size(); ++i) {
      // Example: "My\x20Disk" becomes "My Disk"; i += 3 plus the loop's ++i steps over all four
      // escape characters.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
        decoded.append(static_cast<char>(raw.mid(i + 2, 2).toInt(nullptr, 16)));
        i += 3;
      } else {
        decoded.append(raw[i]);
      }
    }
    label = QString::fromUtf8(decoded);
    return false;
  });
  return label;
}

// sysfs marks a removable disk, and a partition through its disk.
bool SystemIsRemovable(const MountEntry& mount) {
  // Major number 0 marks devices with no block device behind them, such as virtual file systems,
  // so they are never removable.
  if (mount.device.empty() || mount.device.starts_with("0:")) return false;
  const std::string base = "/sys/dev/block/" + mount.device;
  QByteArray flag = ReadHostFile(base + "/removable");
  // A partition such as 8:1 has no removable file of its own; the one in the parent folder belongs
  // to its whole disk.
  if (flag.isEmpty()) flag = ReadHostFile(base + "/../removable");
  // trimmed() drops the trailing newline, so a file holding "1\n" counts as removable.
  return flag.trimmed() == "1";
}

// Built on first use and then replaced or restored only by ScopedDriveSources.
DriveSources& Slot() {
  static DriveSources sources = DriveSources::FromSystem();
  return sources;
}

// One process-wide value with no lock; SetErrorMode only reads and writes it.
unsigned& ErrorModeSlot() {
  static unsigned mode = 0;
  return mode;
}

// The type declared for `letter` in the registry text, or kDriveUnknown.
DriveType DeclaredType(const QByteArray& registry, char letter) {
  if (registry.isEmpty()) return kDriveUnknown;
  bool inDrives = false;
  // The key is built from the letter as given; FactsOf passes it lowercased, which matches the
  // lowercased line.
  const QByteArray key = QByteArray("\"") + letter + ":\"";
  for (const QByteArray& rawLine : registry.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line.startsWith('[')) {
      // Section names are compared lowercased and with doubled backslashes, the way the registry
      // file writes them; any other section ends the drive section.
      inDrives = line.toLower().startsWith("[software\\\\wine\\\\drives]");
      continue;
    }
    if (!inDrives || !line.toLower().startsWith(key)) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    // Example: the line "d:"="cdrom" gives the value "\"cdrom\"" and so kDriveCdRom; the first
    // matching line decides, even when its value is unknown.
    const QByteArray value = line.mid(eq + 1).trimmed().toLower();
    if (value == "\"floppy\"") return kDriveRemovable;
    if (value == "\"hd\"") return kDriveFixed;
    if (value == "\"cdrom\"") return kDriveCdRom;
    if (value == "\"network\"") return kDriveRemote;
    if (value == "\"ramdisk\"") return kDriveRamDisk;
    return kDriveUnknown;
  }
  return kDriveUnknown;
}

bool IsRemoteFileSystem(const std::string& type) {
  static const char* const kinds[] = {"cifs", "smb3", "smbfs", "nfs", "nfs4", "9p", "sshfs",
                                      "fuse.sshfs"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return type == k; });
}

bool IsOpticalFileSystem(const std::string& type) { return type == "iso9660" || type == "udf"; }

// What the host tells about one drive.
struct DriveFacts {
  // Left at NoRootDir when the letter is not one of the layout's drives.
  DriveType type = kDriveNoRootDir;
  std::string folder;  // canonical; empty when the link's folder is missing
  std::optional<MountEntry> mount;  // the mount holding the folder
};

DriveFacts FactsOf(const DriveLayout& layout, char letter) {
  DriveFacts facts;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  const std::vector<char>& letters = layout.Letters();
  if (std::find(letters.begin(), letters.end(), letter) == letters.end()) return facts;
  const std::string root = layout.HostRootOfDrive(letter);
  // Canonicalised so it can be compared with canonical mount points and with the mount's folder in
  // HasMedium.
  if (IsFolder(root)) facts.folder = Canonical(root);
  const DriveSources& sources = CurrentDriveSources();
  const DriveType declared = DeclaredType(sources.registry(layout.PrefixRoot()), letter);
  if (!facts.folder.empty()) {
    // The mount table is parsed only when the link's folder exists.
    const std::vector<MountEntry> mounts = ParseMountInfo(sources.mountTable());
    if (const MountEntry* mount = FindMount(mounts, facts.folder)) facts.mount = *mount;
  }
  // A removable or CD-ROM declaration wins even over a missing folder, so such a drive exists
  // without a medium; any other declaration needs the folder. Example: no registry entry and an
  // iso9660 mount give kDriveCdRom.
  if (declared == kDriveRemovable || declared == kDriveCdRom) {
    facts.type = declared;
  } else if (facts.folder.empty()) {
    facts.type = kDriveNoRootDir;
  } else if (declared != kDriveUnknown) {
    facts.type = declared;
  } else if (!facts.mount) {
    facts.type = kDriveFixed;
  } else if (IsOpticalFileSystem(facts.mount->fsType)) {
    facts.type = kDriveCdRom;
  } else if (IsRemoteFileSystem(facts.mount->fsType)) {
    facts.type = kDriveRemote;
  } else if (facts.mount->fsType == "tmpfs" || facts.mount->fsType == "ramfs") {
    facts.type = kDriveRamDisk;
  } else if (sources.isRemovable(*facts.mount)) {
    facts.type = kDriveRemovable;
  } else {
    facts.type = kDriveFixed;
  }
  return facts;
}

// Drives that are neither removable nor CD-ROM always count as having a medium.
bool HasMedium(const DriveFacts& facts) {
  if (facts.type != kDriveRemovable && facts.type != kDriveCdRom) return true;
  if (facts.folder.empty() || !facts.mount) return false;
  // Something is mounted right at the folder, or the folder lies on a
  // removable or optical medium itself.
  return facts.mount->mountPoint == facts.folder || IsOpticalFileSystem(facts.mount->fsType) ||
         CurrentDriveSources().isRemovable(*facts.mount);
}

// "//server/share/dir" and "server:/export/dir" as "\\server\share\dir".
QString WindowsRemoteName(const std::string& source) {
  QString text = QString::fromUtf8(source);
  if (text.startsWith(QStringLiteral("//"))) {
    text.replace(u'/', u'\\');
    return text;
  }
  // Requiring colon > 0 means "host:/path" needs a non-empty host; a leading colon falls through
  // unchanged.
  const qsizetype colon = text.indexOf(QStringLiteral(":/"));
  if (colon > 0) {
    QString host = text.left(colon);
    // Drops a user part: "user@srv:/export/" gives host "srv" and, once the trailing slash is
    // trimmed, "\\srv\export".
    host = host.mid(host.lastIndexOf(u'@') + 1);
    QString path = text.mid(colon + 1);
    while (path.endsWith(u'/') && path.size() > 1) path.chop(1);
    path.replace(u'/', u'\\');
    // An export of "/" leaves path "\", which is dropped: "srv:/" becomes "\\srv".
    return QStringLiteral("\\\\") + host + (path == QStringLiteral("\\") ? QString() : path);
  }
  return text;
}

}  // namespace

DriveSources DriveSources::FromSystem() {
  DriveSources sources;
  // The mount table of this process, as the kernel reports it for its own mount namespace.
  sources.mountTable = [] { return ReadHostFile("/proc/self/mountinfo"); };
  sources.registry = SystemRegistry;
  sources.fileSystemLabel = SystemFileSystemLabel;
  sources.isRemovable = SystemIsRemovable;
  return sources;
}

const DriveSources& CurrentDriveSources() { return Slot(); }

// previous_ takes a copy of the installed sources before they are replaced.
ScopedDriveSources::ScopedDriveSources(DriveSources sources) : previous_(Slot()) {
  const DriveSources system = DriveSources::FromSystem();
  // Filling every unset member means callers never need to check a function before calling it.
  if (!sources.mountTable) sources.mountTable = system.mountTable;
  if (!sources.registry) sources.registry = system.registry;
  if (!sources.fileSystemLabel) sources.fileSystemLabel = system.fileSystemLabel;
  if (!sources.isRemovable) sources.isRemovable = system.isRemovable;
  Slot() = std::move(sources);
}

// Restores exactly what was installed at construction, so nested scopes restore correctly only
// when destroyed in reverse order.
ScopedDriveSources::~ScopedDriveSources() { Slot() = std::move(previous_); }

std::uint32_t GetLogicalDrives(const DriveLayout& layout) {
  std::uint32_t mask = 0;
  // Letters are lowercase 'a' to 'z'; a layout with c and z gives (1 << 2) | (1 << 25) =
  // 0x2000004.
  for (char letter : layout.Letters()) mask |= 1u << (letter - 'a');
  return mask;
}

DriveType GetDriveType(const DriveLayout& layout, QChar letter) {
  // Rejecting non-ASCII before the cast to char keeps a wide character from folding onto some
  // ASCII letter.
  if (letter.unicode() >= 128 || !letter.isLetter()) return kDriveNoRootDir;
  return FactsOf(layout, static_cast<char>(letter.unicode())).type;
}

ErrorCode CheckMedium(const DriveLayout& layout, char letter) {
  return HasMedium(FactsOf(layout, letter)) ? kOk : kErrorNotReady;
}

ErrorCode GetVolumeInformation(const DriveLayout& layout, const QString& root, VolumeInfo* info) {
  *info = VolumeInfo();
  // A UNC root has no letter, so it skips the drive facts and the medium check.
  const QChar letter = winpath::DriveLetterOf(root);
  bool removable = false;
  if (!letter.isNull()) {
    const DriveFacts facts = FactsOf(layout, static_cast<char>(letter.unicode()));
    if (!HasMedium(facts)) return kErrorNotReady;
    removable = facts.type == kDriveRemovable;
  }
  std::string host;
  // The root, not the whole given path, is what is mapped to the host.
  if (ErrorCode error = layout.ToHost(winpath::RootOf(root), false, &host); error != kOk) return error;
  if (!IsFolder(host)) {
    // A drive whose folder is missing still answers, with no label: what
    // it lacks is its root directory (GetDriveType says so).
    if (!letter.isNull() && winpath::ComponentsBelowRoot(root).isEmpty() &&
        !layout.HostRootOfDrive(static_cast<char>(letter.unicode())).empty()) {
      // Only casePreserved is set; the label stays empty.
      info->casePreserved = true;
      return kOk;
    }
    return kErrorPathNotFound;
  }
  // The mount table is read once per call and shared by the label and the case answers.
  const std::vector<MountEntry> mounts = ParseMountInfo(CurrentDriveSources().mountTable());
  const MountEntry* mount = FindMount(mounts, Canonical(host));

  // A removable medium is never asked for its label.
  if (!removable) {
    const QByteArray own = ReadHostFile(host + "/.windows-label");
    if (!own.isEmpty()) {
      const qsizetype end = own.indexOf('\n');
      // Only the first line counts, with carriage returns removed, so "DATA\r\n" gives "DATA".
      info->label = QString::fromUtf8(end < 0 ? own : own.left(end)).remove(u'\r');
    } else if (mount != nullptr) {
      info->label = CurrentDriveSources().fileSystemLabel(*mount);
    }
  }
  // Names are found ignoring case throughout this layer, so no volume is
  // case-sensitive; only the old short-name file system folds the case of
  // the names it stores.
  const bool shortNames = mount != nullptr && mount->fsType == "msdos";
  // Every other file system, and a folder with no mount found, reports that case is preserved.
  info->casePreserved = !shortNames;
  info->caseSensitive = false;
  return kOk;
}

ErrorCode GetRemoteName(const DriveLayout& layout, QChar letter, QString* remoteName) {
  remoteName->clear();
  if (letter.unicode() >= 128 || !letter.isLetter()) return kErrorNotConnected;
  const DriveFacts facts = FactsOf(layout, static_cast<char>(letter.unicode()));
  // Both the drive's type and its actual mount must be remote: a drive declared "network" whose
  // folder lies on a local file system reports not connected.
  if (facts.type != kDriveRemote || !facts.mount ||
      !IsRemoteFileSystem(facts.mount->fsType)) {
    return kErrorNotConnected;
  }
  *remoteName = WindowsRemoteName(facts.mount->source);
  return kOk;
}

unsigned SetErrorMode(unsigned mode) {
  // Swapping returns the old value so that ScopedErrorMode can restore it.
  const unsigned previous = ErrorModeSlot();
  ErrorModeSlot() = mode;
  return previous;
}

}  // namespace platform
