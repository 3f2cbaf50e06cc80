#include "platform/folder.h"

#include "platform/environment.h"
#include "platform/winpath.h"

namespace platform {

Folder Folder::Resolve(const QString& name) {
  // With a separator added, "C:" is C:'s root, and a final "." or ".." and
  // trailing dots fold as they do in the name of a file below the folder.
  const bool joined = name.isEmpty() || winpath::IsSeparator(name.back());
  QString absolute = ExpandFileName(joined ? name : name + u'\\');
  if (absolute.isEmpty() || !winpath::IsSeparator(absolute.back())) absolute.append(u'\\');
  return Folder(name, absolute);
}

QString Folder::Path() const {
  QString root = winpath::RootOf(absolute_);
  if (absolute_.size() <= root.size() + 1) return root;
  return absolute_.left(absolute_.size() - 1);
}

QString Folder::File(const QString& name) const {
  return winpath::Expand(absolute_ + name, absolute_);
}

}  // namespace platform
