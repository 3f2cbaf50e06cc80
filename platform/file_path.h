// The name of a file or folder as the file operations take it.
//
// Every name is anchored to a host folder, found once when the name was
// made: a Folder's (Folder::File), or the root of its drive (ResolveFile,
// for the edges that are handed a whole Windows name). The operations map
// only the part below that folder, so the name means the same file however
// the drive layout or the current directory change meanwhile, and a host
// folder that no drive reaches (a command-line tool's argument) has names
// as well.
//
// The part below the folder is folded as Windows folds a full path (see
// winpath::Expand) and each of its components is looked up without regard
// to letter case.
#pragma once

#include <QString>

#include <string>
#include <utility>

#include "platform/errors.h"

namespace platform {

class Environment;

class FilePath {
 public:
  // No public way from a bare name: names come from a Folder, from
  // ResolveFile (folder.h), or from a name beside them (Sibling). A default
  // one names no file (kErrorPathNotFound), as an empty name.
  FilePath() = default;

  // The name as shown in messages and compared by callers: the folder's
  // name and the part below it. Never a way to the file: resolved again, it
  // may meet another current directory and drive layout.
  const QString& Name() const { return name_; }
  // The last component ("Kassa.DB"); empty when the name ends with a
  // separator.
  QString Leaf() const;

  // The same folder with another last component: "Kassa.PX" beside
  // "Kassa.DB". `leaf` is a name without a separator.
  FilePath Sibling(const QString& leaf) const;
  // The folder that holds the file, ending with a separator.
  FilePath Parent() const;

  // Whether the name ends with a separator below its root: "name\" names a
  // folder, never a file.
  bool EndsWithSeparator() const;

  // The host path; fails as Environment::ToHost does (a forbidden
  // character, a device name, a drive without a layout, an empty name).
  ErrorCode ToHost(std::string* hostPath) const;

 private:
  friend class Folder;
  friend FilePath ResolveFile(const QString& name, const Environment& env);
  // A name below a host folder: `folderName` is the folder's shown name,
  // ending with a separator, and `relative` the part below it.
  FilePath(const QString& folderName, std::string hostFolder, ErrorCode folderError,
           const QString& relative);
  // A name that names no file (a device, an empty name): every operation
  // fails with `error`.
  static FilePath Unmapped(QString name, ErrorCode error);
  bool Anchored() const { return anchorLength_ > 0; }

  QString name_;
  qsizetype anchorLength_ = 0;  // leading characters of name_ that name the host folder; 0 unmapped
  std::string hostFolder_;
  ErrorCode folderError_ = kErrorPathNotFound;  // why the folder has no host folder
};

// `relative`, a name below some folder, folded as Windows folds a full path
// but never above the folder ("..\\x" is "x"). False for a device name.
bool FoldBelowFolder(const QString& relative, QString* folded);

}  // namespace platform
