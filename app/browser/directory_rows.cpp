/*
 * Splits a path string into its drive part (a letter and colon, or a UNC root) and the rest.
 * AncestorRows turns the rest into one open row per ancestor, then the current folder's row.
 * RowPath maps a row index back to a path by counting separators in the same directory string.
 */
#include "app/browser/directory_rows.h"

#include "platform/winpath.h"

namespace browser {

QString DrivePartOf(const QString& path) {
  const QString unc = platform::winpath::UncRootOf(path);
  // A UNC root is checked before the drive-letter form.
  if (!unc.isEmpty()) return path.left(unc.size());
  if (path.size() >= 2 && path[1] == u':') return path.left(2);
  return QString();
}

QString ParentOf(const QString& path) {
  const QString drive = DrivePartOf(path);
  QString rest = path.mid(drive.size());
  while (rest.size() > 1 && rest.endsWith(u'\\')) rest.chop(1);
  const qsizetype last = rest.lastIndexOf(u'\\');
  // No separator after the first character means the folder sits at the root: C:\A has its
  // separator at 0 and gives C:\.
  if (last <= 0) return drive + u'\\';
  return drive + rest.left(last);
}

FolderRows AncestorRows(const QString& directory) {
  FolderRows result;
  result.drivePart = DrivePartOf(directory);
  const QString root = RootOf(result);
  QString rest = directory;
  // A UNC root begins with two separators, so its second character tells it apart from C:\, whose
  // second character is the colon.
  const bool network = root.size() > 1 && root[1] == u'\\';
  if (network) {
    result.rows.push_back({root, FolderKind::kOpen});
    rest = directory.mid(root.size());
  }
  if (!rest.isEmpty()) {
    if (!rest.endsWith(u'\\')) {
      bool first = true;
      for (qsizetype sep = rest.indexOf(u'\\'); sep >= 0; sep = rest.indexOf(u'\\')) {
        QString ancestor = rest.left(sep);
        if (first && !network) ancestor.append(u'\\');  // the drive, C: as C:\ .
        first = false;
        rest.remove(0, sep + 1);
        result.rows.push_back({ancestor, FolderKind::kOpen});
      }
    }
    result.rows.push_back({rest, FolderKind::kCurrent});
  }
  // This is the row pushed last: the current folder's row, or the share root's row when the rest
  // was empty.
  result.lastBeforeSubfolders = static_cast<int>(result.rows.size()) - 1;
  return result;
}

QString RowPath(const QString& directory, const FolderRows& rows, int index) {
  if (index == 0) return RootOf(rows);
  if (index > rows.lastBeforeSubfolders) {
    // An index past the last subfolder gives an empty path.
    if (static_cast<std::size_t>(index) >= rows.rows.size()) return QString();
    return platform::winpath::Join(directory, rows.rows[static_cast<std::size_t>(index)].text);
  }
  if (index == rows.lastBeforeSubfolders) return directory;
  // An ancestor: the text after the drive part up to its (index+1)-th
  // separator.
  const QString after = directory.mid(rows.drivePart.size());
  qsizetype position = -1;
  for (int count = 0; count <= index; ++count) {
    // Ancestor row i ends at the (i+1)-th separator after the drive part. For C:\A\B, after is
    // \A\B; row 1 finds separators at 0 and 2, giving C:\A.
    position = after.indexOf(u'\\', position + 1);
    // Running out of separators yields the whole directory.
    if (position < 0) return rows.drivePart + after;
  }
  return rows.drivePart + after.left(position);
}

}  // namespace browser
