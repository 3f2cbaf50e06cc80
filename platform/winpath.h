// Windows path texts, without touching any file.
//
// The program speaks in Windows paths: "C:\Morvalla\Logo.jpg",
// "\\server\share\dir", relative names such as "Dagrapport.ini". Both "\" and
// "/" separate components, as on Windows; results always use "\".
#pragma once

#include <QString>
#include <QStringList>

namespace platform::winpath {

inline bool IsSeparator(QChar c) { return c == u'\\' || c == u'/'; }

// "C:" prefix: the drive letter in lower case, or a null QChar.
QChar DriveLetterOf(const QString& path);

// "\\server\share" prefix of a network path, or empty.
QString UncRootOf(const QString& path);

// An absolute path starts with "X:\" or "\\server\share".
bool IsAbsolute(const QString& path);

// Makes `name` absolute. `currentDirOfDrive(letter)` gives the current
// directory of a drive (as "X:\..."), with letter 0 meaning the current drive.
// "." and ".." are folded, separators become "\", repeated separators collapse
// and a trailing one is dropped except at a drive or share root.
template <typename CurrentDirOf>
QString Expand(const QString& name, CurrentDirOf currentDirOfDrive);

// Folds "." and "..", given an absolute path. Exposed for Expand.
QString Normalize(const QString& absolutePath);

// The components below the root ("C:\a\b" gives {"a","b"}).
QStringList ComponentsBelowRoot(const QString& absolutePath);
// The root of an absolute path: "C:\" or "\\server\share".
QString RootOf(const QString& absolutePath);

// The part after the last separator.
QString FileName(const QString& path);
// The extension of the file name, without the dot; empty when none.
QString Extension(const QString& path);
// `dir` + "\" + `name`, without doubling a separator at a root.
QString Join(const QString& dir, const QString& name);

template <typename CurrentDirOf>
QString Expand(const QString& name, CurrentDirOf currentDirOfDrive) {
  if (name.isEmpty()) return currentDirOfDrive(QChar());
  if (IsAbsolute(name)) return Normalize(name);
  if (!UncRootOf(name).isEmpty()) return Normalize(name);
  const QChar drive = DriveLetterOf(name);
  if (!drive.isNull()) {
    // "C:name" is relative to drive C:'s own current directory.
    const QString rest = name.mid(2);
    return Normalize(Join(currentDirOfDrive(drive), rest));
  }
  const QString current = currentDirOfDrive(QChar());
  if (IsSeparator(name[0])) return Normalize(RootOf(current) + name.mid(1));
  return Normalize(Join(current, name));
}

}  // namespace platform::winpath
