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

// Makes `name` absolute against `currentDirectory` ("X:\..." or
// "\\server\share\..."), as the system's full-path rule does:
//   - "/" becomes "\", doubled separators after the root collapse;
//   - "." and ".." are folded, never above the root; a final "." or ".."
//     leaves no separator behind, except at a root;
//   - one trailing dot of each folder name is dropped ("a.\b" is "a\b"), and
//     trailing dots and blanks at the very end ("x. ." is "x");
//   - a trailing separator stays ("C:\a\" remains "C:\a\");
//   - the letter case of a given drive letter stays ("c:\x" remains "c:\x");
//   - "D:name" is relative to D:'s root unless D: is the current drive: the
//     system keeps no current directory for the other drives;
//   - a device name as the last component ("NUL", "com1.txt", "C:\x\aux")
//     gives the device path "\\.\NUL".
// An empty name gives the current directory.
QString Expand(const QString& name, const QString& currentDirectory);

// The device that the last component of `name` names ("CON", "PRN", "AUX",
// "NUL", "COM1".."COM9", "LPT1".."LPT9", "CONIN$", "CONOUT$", in any case,
// with any extension and trailing blanks), as spelled in `name`; or empty.
QString DeviceNameOf(const QString& name);

// "\\.\..." and "\\?\..." name devices, not files.
bool IsDevicePath(const QString& path);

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

}  // namespace platform::winpath
