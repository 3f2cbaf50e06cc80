#include "platform/winpath.h"

namespace platform::winpath {

QChar DriveLetterOf(const QString& path) {
  if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128) {
    return path[0].toLower();
  }
  return QChar();
}

QString UncRootOf(const QString& path) {
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2])) {
    return QString();
  }
  qsizetype i = 2;
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  const qsizetype serverEnd = i;
  if (i >= path.size()) return QString();
  ++i;
  const qsizetype shareStart = i;
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  if (i == shareStart) return QString();
  return QStringLiteral("\\\\") + path.mid(2, serverEnd - 2) + u'\\' +
         path.mid(shareStart, i - shareStart);
}

bool IsAbsolute(const QString& path) {
  if (!DriveLetterOf(path).isNull()) return path.size() >= 3 && IsSeparator(path[2]);
  return !UncRootOf(path).isEmpty();
}

QString RootOf(const QString& absolutePath) {
  QString unc = UncRootOf(absolutePath);
  if (!unc.isEmpty()) return unc;
  if (absolutePath.size() >= 2 && absolutePath[1] == u':') {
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
  return path.size() >= 2 && path[1] == u':' ? 2 : 0;
}

}  // namespace

QStringList ComponentsBelowRoot(const QString& absolutePath) {
  const QString rest = absolutePath.mid(RootLength(absolutePath));
  QStringList parts;
  QString current;
  for (QChar c : rest) {
    if (IsSeparator(c)) {
      if (!current.isEmpty()) parts.append(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) parts.append(current);
  return parts;
}

QString Normalize(const QString& absolutePath) {
  QString root = RootOf(absolutePath);
  if (root.size() == 3) root[0] = root[0].toUpper();
  QStringList kept;
  for (const QString& part : ComponentsBelowRoot(absolutePath)) {
    if (part == u'.') continue;
    if (part == QStringLiteral("..")) {
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept.append(part);
  }
  if (kept.isEmpty()) return root;
  QString result = root;
  if (!result.endsWith(u'\\')) result.append(u'\\');
  return result + kept.join(u'\\');
}

QString FileName(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1]) && !(i == 2 && path[1] == u':')) --i;
  return path.mid(i);
}

QString Extension(const QString& path) {
  const QString name = FileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString Join(const QString& dir, const QString& name) {
  if (dir.isEmpty()) return name;
  if (IsSeparator(dir.back()) || (dir.size() == 2 && dir[1] == u':')) return dir + name;
  return dir + u'\\' + name;
}

}  // namespace platform::winpath
