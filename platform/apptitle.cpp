/*
 * Derives the application title from the program path (last component, cut at its first dot, all
 * but the first character lowered), and caches the running program's title read from
 * /proc/self/exe.
 */
#include "platform/apptitle.h"

#include "platform/syscalls.h"

namespace platform {

QString ApplicationTitleFromPath(const QString& programPath) {
  // The system reports at most 256 characters of the path.
  const QString path = programPath.left(256);
  qsizetype start = path.size();
  while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
  QString name = path.mid(start);
  // The first dot, not the last: "Setup.v2.EXE" gives "Setup".
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

const QString& ApplicationTitle() {
  // A function-local static, so the link is read only on the first call.
  static const QString title = [] {
    const std::string path = sys::ReadLink("/proc/self/exe");
    return ApplicationTitleFromPath(QString::fromStdString(path));
  }();
  return title;
}

}  // namespace platform
