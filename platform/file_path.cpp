/*
 * Implements FilePath's name arithmetic. A name is the folder's shown name plus a folded part
 * below it, and only that part is mapped under hostFolder_. Sibling and Parent replace the last
 * component and fold the result again, so the result cannot climb above the anchor.
 */
#include "platform/file_path.h"

#include <algorithm>

#include "platform/environment.h"
#include "platform/winpath.h"

namespace platform {

namespace {

// Where the last component of `name` starts.
qsizetype LeafStart(const QString& name) {
  // Scans backward for a separator. A drive prefix also ends the folder part, so in "C:x" the leaf
  // starts at 2. Returns 0 when there is none.
  for (qsizetype i = name.size(); i > 0; --i) {
    if (winpath::IsSeparator(name[i - 1]) || (i == 2 && name[1] == u':')) return i;
  }
  return 0;
}

}  // namespace

FilePath::FilePath(const QString& folderName, std::string hostFolder, ErrorCode folderError,
                   const QString& relative)
    : name_(folderName + relative),
      anchorLength_(folderName.size()),
      hostFolder_(std::move(hostFolder)),
      folderError_(folderError) {}

FilePath FilePath::Unmapped(QString name, ErrorCode error) {
  FilePath path(QString(), std::string(), error, QString());
  path.name_ = std::move(name);
  return path;
}

QString FilePath::Leaf() const { return name_.mid(LeafStart(name_)); }

FilePath FilePath::Sibling(const QString& leaf) const {
  // The leaf never starts inside the anchor, so a name that is only its folder keeps the whole
  // folder.
  const qsizetype start = std::max(LeafStart(name_), anchorLength_);
  if (!Anchored()) return Unmapped(name_.left(start) + leaf, folderError_);
  QString relative;
  if (!FoldBelowFolder(name_.mid(anchorLength_, start - anchorLength_) + leaf, &relative)) {
    return Unmapped(name_.left(start) + leaf, kErrorFileNotFound);  // a device
  }
  return FilePath(name_.left(anchorLength_), hostFolder_, folderError_, relative);
}

FilePath FilePath::Parent() const { return Sibling(QString()); }

bool FilePath::EndsWithSeparator() const {
  return Anchored() && name_.size() > anchorLength_ && winpath::IsSeparator(name_.back());
}

ErrorCode FilePath::ToHost(std::string* hostPath) const {
  if (folderError_ != kOk) return folderError_;
  return HostPathBelow(hostFolder_, name_.mid(anchorLength_), hostPath);
}

bool FoldBelowFolder(const QString& relative, QString* folded) {
  // Any root will do: the fold never climbs above it.
  static const QString kRoot = QStringLiteral("X:\\");
  // Example: "a\\..\\..\\b" expands to "X:\\b" and folds to "b". A result that does not start with
  // the root is refused.
  const QString expanded = winpath::Expand(kRoot + relative, kRoot);
  if (!expanded.startsWith(kRoot)) return false;
  *folded = expanded.mid(kRoot.size());
  return true;
}

}  // namespace platform
