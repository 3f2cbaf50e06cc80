/*
 * Works on Windows path text alone, recognizing drive and network prefixes by character tests.
 * Expand builds an absolute path in several steps. It first turns a reserved device name into a
 * "\\.\" path, then rewrites "/" as "\". Next it picks a base from the current directory by the
 * form of the name, and finally hands the result to Fold. Fold collapses doubled separators,
 * resolves "." and "..", and trims trailing dots and blanks. It never goes above the root length
 * that FoldMark finds. The other helpers split or join path texts and accept either separator.
 */
#include "platform/winpath.h"

#include <algorithm>

namespace platform::winpath {

QChar DriveLetterOf(const QString& path) {
  // Only ASCII letters count: "é:" is not a drive prefix. "D:" gives 'd'.
  if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128) {
    return path[0].toLower();
  }
  return QChar();
}

QString UncRootOf(const QString& path) {
  // The text must start with exactly two separators followed by a server name: "\\\x" and "\x"
  // give empty.
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2])) {
    return QString();
  }
  qsizetype i = 2;
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  const qsizetype serverEnd = i;
  // "\\server" with no separator after the server name has no share, so it gives empty.
  if (i >= path.size()) return QString();
  ++i;
  const qsizetype shareStart = i;
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  // An empty share, as in "\\server\\x", gives empty. The result always uses "\": "//srv/sh/x"
  // gives "\\srv\sh".
  if (i == shareStart) return QString();
  return QStringLiteral("\\\\") + path.mid(2, serverEnd - 2) + u'\\' +
         path.mid(shareStart, i - shareStart);
}

bool IsAbsolute(const QString& path) {
  // "C:" and "C:x" are relative to the drive and do not count as absolute; only "C:\" or "C:/"
  // does.
  if (!DriveLetterOf(path).isNull()) return path.size() >= 3 && IsSeparator(path[2]);
  return !UncRootOf(path).isEmpty();
}

QString RootOf(const QString& absolutePath) {
  QString unc = UncRootOf(absolutePath);
  if (!unc.isEmpty()) return unc;
  if (absolutePath.size() >= 2 && absolutePath[1] == u':') {
    // The letter case is kept, and "C:x" also yields "C:\".
    return absolutePath.left(2) + u'\\';
  }
  return QString();
}

namespace {

qsizetype RootLength(const QString& path) {
  const QString unc = UncRootOf(path);
  if (!unc.isEmpty()) {
    // Count the characters of the original that the root spans.
    qsizetype i = 2, parts = 0;
    while (i < path.size() && parts < 2) {
      while (i < path.size() && !IsSeparator(path[i])) ++i;
      ++parts;
      if (parts < 2) ++i;
    }
    return i;
  }
  // A drive prefix spans two characters, so "C:\a" leaves "\a".
  return path.size() >= 2 && path[1] == u':' ? 2 : 0;
}

}  // namespace

QStringList ComponentsBelowRoot(const QString& absolutePath) {
  const QString rest = absolutePath.mid(RootLength(absolutePath));
  QStringList parts;
  QString current;
  for (QChar c : rest) {
    if (IsSeparator(c)) {
      // Doubled separators produce empty pieces, and those are dropped.
      if (!current.isEmpty()) parts.append(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) parts.append(current);
  return parts;
}

namespace {

// Length of the root that folding never goes above: "X:\" (3), "\\.\" (4),
// or "\\server\share\" with the separators that follow each part.
qsizetype FoldMark(const QString& path) {
  if (IsDevicePath(path)) return 4;
  if (path.startsWith(QStringLiteral("\\\\"))) {
    qsizetype i = 2;
    while (i < path.size() && path[i] != u'\\') ++i;  // server
    while (i < path.size() && path[i] == u'\\') ++i;
    while (i < path.size() && path[i] != u'\\') ++i;  // share
    while (i < path.size() && path[i] == u'\\') ++i;
    return i;
  }
  return path.size() >= 3 && path[1] == u':' ? 3 : 0;
}

// Folds an absolute path written with "\" only; see Expand.
QString Fold(QString path) {
  const qsizetype mark = FoldMark(path);
  // Doubled separators after the root.
  qsizetype keep = std::max<qsizetype>(1, mark);
  for (qsizetype i = keep; i < path.size(); ++i) {
    if (path[i] != u'\\' || path[keep - 1] != u'\\') path[keep++] = path[i];
  }
  path.truncate(keep);

  qsizetype p = mark;
  while (p < path.size()) {
    if (path[p] == u'.') {
      const bool last = p + 1 == path.size();
      if (last) {  // final ".": the separator before it goes too
        // "C:\a\." gives "C:\a". At the root, "C:\." keeps its separator and gives "C:\".
        path.truncate(p > mark ? p - 1 : p);
        break;
      }
      if (path[p + 1] == u'\\') {  // ".\"
        // p stays put, so the component that moved into place is checked next.
        path.remove(p, 2);
        continue;
      }
      // Only a whole ".." component folds; "..x" falls through as an ordinary name.
      if (path[p + 1] == u'.' && (p + 2 == path.size() || path[p + 2] == u'\\')) {
        const bool final = p + 2 == path.size();
        qsizetype start = p;
        // For "C:\a\b\..\c", p is 7; start walks back to 5, and removing "b\..\" leaves "C:\a\c".
        // At the root, "C:\..\x" removes "..\" and gives "C:\x".
        if (start > mark) {  // back over the previous component
          --start;
          while (start > mark && path[start - 1] != u'\\') --start;
        }
        if (final) {
          // "C:\a\b\.." truncates to "C:\a", while "C:\a\.." stops at the root and gives "C:\".
          path.truncate(start > mark ? start - 1 : start);
          break;
        }
        path.remove(start, p + 3 - start);
        p = start;
        continue;
      }
    }
    while (p < path.size() && path[p] != u'\\') ++p;
    if (p < path.size()) {
      // A folder name loses one trailing dot.
      if (p > mark && path[p - 1] == u'.') {
        // Once the dot is removed, p points past the separator, so the loop goes on with the next
        // component.
        path.remove(p - 1, 1);
      } else {
        ++p;
      }
    }
  }
  qsizetype end = path.size();
  while (end > mark && (path[end - 1] == u' ' || path[end - 1] == u'.')) --end;
  path.truncate(end);
  return path;
}

bool SameLetter(QChar a, QChar b) { return a.toLower() == b.toLower(); }

}  // namespace

bool IsDevicePath(const QString& path) {
  // Either separator is accepted, as in "//./x" or "\\?\x".
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == u'.' || path[2] == u'?') && IsSeparator(path[3]);
}

QString DeviceNameOf(const QString& name) {
  // Device and network paths are never reduced to a device name.
  if (name.isEmpty() || IsDevicePath(name) || !UncRootOf(name).isEmpty()) return QString();
  qsizetype end = name.size();
  while (end > 0 && name[end - 1] == u':') --end;
  qsizetype start = end;
  while (start > 0 && !IsSeparator(name[start - 1]) && !(start == 2 && name[1] == u':')) --start;
  // Everything from the first dot is cut, together with a colon just before it: "com1.txt" gives
  // "com1".
  if (const qsizetype dot = name.indexOf(u'.', start); dot >= 0 && dot < end) {
    end = dot;
    if (end > start && name[end - 1] == u':') --end;
  }
  while (end > start && name[end - 1] == u' ') --end;
  QString base = name.mid(start, end - start);
  const QString upper = base.toUpper();
  static const char* const kThree[] = {"AUX", "CON", "NUL", "PRN"};
  for (const char* device : kThree) {
    if (upper == QLatin1String(device)) return base;
  }
  if (upper.size() == 4 && (upper.startsWith(QStringLiteral("COM")) ||
                            upper.startsWith(QStringLiteral("LPT")))) {
    const QChar digit = upper[3];
    // The digit must be 1 to 9; "COM0" and "LPT0" are ordinary names.
    if (digit > u'0' && digit <= u'9') return base;
  }
  if (upper == QStringLiteral("CONIN$") || upper == QStringLiteral("CONOUT$")) return base;
  return QString();
}

QString Expand(const QString& name, const QString& currentDirectory) {
  // An empty name returns the current directory as given, without folding it or rewriting its
  // separators.
  if (name.isEmpty()) return currentDirectory;
  if (const QString device = DeviceNameOf(name); !device.isEmpty()) {
    return QStringLiteral("\\\\.\\") + device;
  }
  QString path = name;
  path.replace(u'/', u'\\');
  QString current = currentDirectory;
  current.replace(u'/', u'\\');
  // With the trailing "\" in place, joining always puts exactly one separator between the
  // directory and a relative name.
  if (!current.endsWith(u'\\')) current.append(u'\\');

  // Network and device paths are folded as given and never placed against the current directory.
  if (path.startsWith(QStringLiteral("\\\\"))) return Fold(path);  // network or device
  if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128) {
    if (path.size() >= 3 && path[2] == u'\\') return Fold(path);
    // "D:name": against the current directory only on the current drive.
    const QString rest = path.mid(2);
    // With the current directory "d:\work", "D:name" gives "d:\work\name". With any other current
    // drive, it gives "D:\name".
    if (current.size() >= 2 && current[1] == u':' && SameLetter(current[0], path[0])) {
      return Fold(current + rest);
    }
    return Fold(path.left(2) + u'\\' + rest);
  }
  if (path.startsWith(u'\\')) {  // rooted on the current drive or share
    const QString unc = UncRootOf(current);
    // "\x" against "C:\w" gives "C:\x"; against "\\srv\sh\w" it gives "\\srv\sh\x".
    return Fold((unc.isEmpty() ? current.left(2) : unc) + path);
  }
  return Fold(current + path);
}

QString FileName(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1]) && !(i == 2 && path[1] == u':')) --i;
  return path.mid(i);
}

QString Extension(const QString& path) {
  const QString name = FileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  // The last dot of the file name decides: "a.tar.gz" gives "gz", while "C:\d.x\f" gives empty.
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString Join(const QString& dir, const QString& name) {
  if (dir.isEmpty()) return name;
  // A bare drive joins without a separator, so "C:" and "x" give "C:x", which stays relative to
  // the drive.
  if (IsSeparator(dir.back()) || (dir.size() == 2 && dir[1] == u':')) return dir + name;
  return dir + u'\\' + name;
}

}  // namespace platform::winpath
