/*
 * Turns mountinfo text into MountEntry records and, for a canonical path, picks the innermost
 * mount that holds it.
 */
#include "platform/mounts.h"

#include <QList>

namespace platform {

namespace {

std::string Unescape(const QByteArray& field) {
  std::string out;
  out.reserve(static_cast<std::size_t>(field.size()));
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // Only a backslash followed by three octal digits, the first 0-3 so the value fits a byte, is
    // decoded: "\040" gives 4*8+0=32, a blank. Any other backslash is kept as it is.
    if (c == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (d - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

bool Holds(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return path.starts_with('/');
  // The character after the prefix must be a separator, so "/mnt/a" does not hold "/mnt/ab".
  return path == mountPoint || (path.starts_with(mountPoint) && path[mountPoint.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const QByteArray& text) {
  std::vector<MountEntry> mounts;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // Fixed fields up to the options, then optional fields ended by "-".
    qsizetype dash = -1;
    // Fields 0 to 5 are fixed, so the dash is searched for from field 6.
    for (qsizetype i = 6; i < fields.size(); ++i) {
      if (fields[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash < 0 || dash + 2 >= fields.size()) continue;
    MountEntry entry;
    entry.device = fields[2].toStdString();
    entry.mountPoint = Unescape(fields[4]);
    entry.fsType = Unescape(fields[dash + 1]);
    entry.source = Unescape(fields[dash + 2]);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& canonicalPath) {
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : mounts) {
    if (!Holds(entry.mountPoint, canonicalPath)) continue;
    // Using >= lets a later entry with an equally long mount point replace the earlier one.
    if (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
  }
  return best;
}

}  // namespace platform
