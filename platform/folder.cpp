#include "platform/folder.h"

#include "platform/environment.h"
#include "platform/winpath.h"

namespace platform {

FilePath Folder::AtRoot(const QString& absolute, const DriveLayout& layout) {
  if (winpath::IsDevicePath(absolute)) return FilePath::Unmapped(absolute, kErrorFileNotFound);
  QString root = winpath::RootOf(absolute);
  if (root.isEmpty() || !winpath::IsSeparator(root.back())) root.append(u'\\');
  // A share's root may come without its separator ("\\server\share").
  const QString relative = absolute.size() > root.size() ? absolute.mid(root.size()) : QString();
  // A root named as such is mapped as a name, not as a folder: a drive
  // without a link then has no root to name.
  std::string host;
  const ErrorCode error = layout.ToHost(root, !relative.isEmpty(), &host);
  return FilePath(root, std::move(host), error, relative);
}

Folder Folder::Resolve(const QString& name, const Environment& env) {
  // With a separator added, "C:" is C:'s root, and a final "." or ".." and
  // trailing dots fold as they do in the name of a file below the folder.
  const bool joined = name.isEmpty() || winpath::IsSeparator(name.back());
  QString absolute = env.ExpandFileName(joined ? name : name + u'\\');
  if (absolute.isEmpty() || !winpath::IsSeparator(absolute.back())) absolute.append(u'\\');
  std::string host;
  const ErrorCode error = env.ToHostFolder(absolute, &host);
  return Folder(name, absolute, std::move(host), error, env.SharedLayout());
}

Folder Folder::OfHost(const std::string& hostFolder) {
  QString absolute = QString::fromStdString(hostFolder);
  if (!absolute.endsWith(u'/')) absolute.append(u'/');
  return Folder(QString::fromStdString(hostFolder), absolute, hostFolder, kOk, nullptr);
}

QString Folder::Path() const {
  if (!layout_) return absolute_.size() > 1 ? absolute_.chopped(1) : absolute_;
  QString root = winpath::RootOf(absolute_);
  if (absolute_.size() <= root.size() + 1) return root;
  return absolute_.left(absolute_.size() - 1);
}

FilePath Folder::File(const QString& name) const {
  QString relative;
  if (!layout_) {
    if (!FoldBelowFolder(name, &relative)) return FilePath::Unmapped(name, kErrorFileNotFound);
  } else {
    // A name that carries its own root (a drive, "\\server\share", a
    // leading separator) is read as a program whose current directory is this
    // folder reads it; any other name lies below the folder.
    const bool rooted = !name.isEmpty() && (winpath::IsSeparator(name.front()) ||
                                            !winpath::DriveLetterOf(name).isNull());
    const QString expanded = winpath::Expand(rooted ? name : absolute_ + name, absolute_);
    if (!expanded.startsWith(absolute_)) return AtRoot(expanded, *layout_);
    relative = expanded.mid(absolute_.size());
  }
  return FilePath(absolute_, host_, hostError_, relative);
}

FilePath ResolveFile(const QString& name, const Environment& env) {
  // An empty name is shown as the system shows it, made absolute, but names
  // no file: expanded, it would be the current directory.
  if (name.isEmpty()) return FilePath::Unmapped(env.CurrentDirectory(), kErrorPathNotFound);
  return Folder::AtRoot(env.ExpandFileName(name), env.Layout());
}

}  // namespace platform
