// The rows of the directory list above the subfolders, and the path each
// row stands for, computed from the list's current directory alone.
//
// For C:\A\B the rows are "C:\" and "A" (open folders), then "B" (the current
// folder); for C:\ just "C:\" (the current folder). A network path starts
// with the share's root row, "\\server\share\", as an open folder; at the
// share's root no current folder's row follows it.
#pragma once

#include <QString>

#include <vector>

namespace browser {

enum class FolderKind { kOpen, kCurrent, kClosed };

struct FolderRow {
  QString text;
  FolderKind kind;
};

struct FolderRows {
  QString drivePart;           // "C:" or "\\server\share"
  std::vector<FolderRow> rows;
  int lastBeforeSubfolders = 0;  // the current folder's row, or the share root's
};

// `directory` is absolute, without a trailing separator except at a root.
FolderRows AncestorRows(const QString& directory);

// The root: the drive part followed by the separator.
inline QString RootOf(const FolderRows& rows) { return rows.drivePart + u'\\'; }

// The path of row `index` of `rows`, where rows after lastBeforeSubfolders
// are subfolders of `directory`.
QString RowPath(const QString& directory, const FolderRows& rows, int index);

// The drive part of an absolute path ("C:", "\\server\share"), or empty.
QString DrivePartOf(const QString& path);

// The folder that holds `path`; a root is its own parent.
QString ParentOf(const QString& path);

}  // namespace browser
