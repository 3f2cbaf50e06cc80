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
  std::string host;
  const ErrorCode error = Environment::Current().ToHostFolder(absolute, &host);
  return Folder(name, absolute, std::move(host), error, false);
}

Folder Folder::OfHost(const std::string& hostFolder) {
  QString absolute = QString::fromStdString(hostFolder);
  if (!absolute.endsWith(u'/')) absolute.append(u'/');
  return Folder(QString::fromStdString(hostFolder), absolute, hostFolder, kOk, true);
}

QString Folder::Path() const {
  if (onHost_) return absolute_.size() > 1 ? absolute_.chopped(1) : absolute_;
  QString root = winpath::RootOf(absolute_);
  if (absolute_.size() <= root.size() + 1) return root;
  return absolute_.left(absolute_.size() - 1);
}

FilePath Folder::File(const QString& name) const {
  QString relative;
  if (onHost_) {
    if (!FoldBelowFolder(name, &relative)) return FilePath(name);  // a device
  } else {
    // A name that carries its own root (a drive, "\\server\share", a
    // leading separator) is read as a program whose current directory is this
    // folder reads it; any other name lies below the folder.
    const bool rooted = !name.isEmpty() && (winpath::IsSeparator(name.front()) ||
                                            !winpath::DriveLetterOf(name).isNull());
    const QString expanded = winpath::Expand(rooted ? name : absolute_ + name, absolute_);
    if (!expanded.startsWith(absolute_)) return FilePath(expanded);
    relative = expanded.mid(absolute_.size());
  }
  return FilePath(absolute_, host_, hostError_, relative);
}

}  // namespace platform
