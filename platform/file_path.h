// The name of a file or folder as the file operations take it.
//
// A plain name is a Windows name that the current Environment maps to the
// host at each use: its drive, its current directory, its links as they are
// then. A name that a Folder gave out also holds the folder's host folder,
// found once when the Folder was made: the operations map only the part
// below that folder, so the name means the same file however the drive
// layout or the current directory change meanwhile, and a host folder that
// no drive reaches (a command-line tool's argument) has names as well.
//
// The part below the folder is folded as Windows folds a full path (see
// winpath::Expand) and looked up without regard to letter case, like every
// component of a plain name.
#pragma once

#include <QString>

#include <string>
#include <utility>

#include "platform/errors.h"

namespace platform {

class FilePath {
 public:
  // A plain Windows name, mapped through the current Environment at each
  // use. Explicit: a name of a table or file in a known folder comes from
  // that Folder (or from the FilePath of a file beside it, Sibling), so that
  // it keeps its folder's host folder; only the edges that are handed a bare
  // Windows name (the window's fixed names, the tests) make plain names.
  explicit FilePath(QString name) : name_(std::move(name)) {}

  // The name as shown in messages and compared by callers. Never a way to
  // the file: a FilePath made again from it is a plain name, which the
  // current directory and drive layout may map elsewhere.
  const QString& Name() const { return name_; }
  // The last component ("Kassa.DB"); empty when the name ends with a
  // separator.
  QString Leaf() const;

  // The same folder with another last component: "Kassa.PX" beside
  // "Kassa.DB". `leaf` is a plain name.
  FilePath Sibling(const QString& leaf) const;
  // The folder that holds the file, ending with a separator.
  FilePath Parent() const;

  // Whether the name ends with a separator below its root: "name\" names a
  // folder, never a file.
  bool EndsWithSeparator() const;

  // The host path; fails as Environment::ToHost does (a forbidden
  // character, a device name, a drive without a layout).
  ErrorCode ToHost(std::string* hostPath) const;

 private:
  friend class Folder;
  // A name below a host folder: `folderName` is the folder's shown name,
  // ending with a separator, and `relative` the part below it.
  FilePath(const QString& folderName, std::string hostFolder, ErrorCode folderError,
           const QString& relative);
  bool Anchored() const { return anchorLength_ > 0; }

  QString name_;
  qsizetype anchorLength_ = 0;  // leading characters of name_ that name the host folder
  std::string hostFolder_;
  ErrorCode folderError_ = kOk;  // why the folder has no host folder
};

// `relative`, a name below some folder, folded as Windows folds a full path
// but never above the folder ("..\\x" is "x"). False for a device name.
bool FoldBelowFolder(const QString& relative, QString* folded);

}  // namespace platform
