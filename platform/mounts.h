// The host's mount table, as the kernel lists it in /proc/self/mountinfo.
//
// Each line is: id, parent id, "major:minor", root within the file system,
// mount point, options, optional fields, "-", file-system type, source,
// super-block options. Blanks and other odd characters inside the paths are
// written as three-digit octal escapes ("\040").
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace platform {

struct MountEntry {
  std::string device;      // "major:minor" of the block device (0:n for virtual ones)
  std::string mountPoint;  // unescaped, absolute
  std::string fsType;      // "ext4", "iso9660", "cifs", "fuse.sshfs", ...
  std::string source;      // "/dev/sdb1", "//server/share", "server:/export", ...
};

// Lines that cannot be read are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray& text);

// The mount that holds `canonicalPath`: the entry with the longest mount point
// that is `canonicalPath` or one of its parent folders; of equal ones the
// last listed (mounted on top). Null when none holds it.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& canonicalPath);

}  // namespace platform
