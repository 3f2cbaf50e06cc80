// A folder as a value of its own: named once, made absolute once, mapped to
// its host folder once, and the one rule that names a file in it. The data
// directory reaches the key table build, the restructure, the data sets and
// the table engine as such a value, so that they all mean the same files
// however the process's current directory moves afterwards.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_path.h"

namespace platform {

class DriveLayout;
class Environment;

class Folder {
 public:
  // `name` made absolute against `env`'s current directory now: an empty
  // name is the current directory, and a bare drive ("C:") that drive's
  // root, never the drive's own current directory. Nothing is normalised
  // beyond the system's full-path rule (winpath::Expand), and nothing tests
  // that the folder exists. Its host folder is found now, through `env`'s
  // drive layout, which the folder keeps for names that lead out of it;
  // when there is none (a drive without a layout, a forbidden character),
  // every file in it fails as its name would.
  static Folder Resolve(const QString& name, const Environment& env);
  // A folder of the host, by its host path (absolute, without "." or ".."
  // components), whether or not a drive reaches it. Its name and the names
  // of its files are shown as host paths ("/srv/data/Kassa.DB").
  static Folder OfHost(const std::string& hostFolder);

  // The name it was resolved from, as given: what the operator typed or
  // chose, kept for comparing and showing.
  const QString& Name() const { return name_; }
  // The absolute path, without a trailing separator except at a root.
  QString Path() const;

  // `name` joined to the folder: the one rule by which a name given
  // relative to a folder (a table of a statement, a file of the data
  // directory) becomes a file. A name without a root is the folder, one
  // separator and the name, folded by the full-path rule; a name with a
  // drive or a leading separator is made absolute with the folder as the
  // current directory ("C:x", "\x", "D:\x"). A result that lies outside the
  // folder is anchored at the root of its drive, mapped through the layout
  // the folder was resolved through.
  FilePath File(const QString& name) const;
  // The folder itself, as the file operations take it (for listing it).
  FilePath Itself() const { return File(QString()); }

 private:
  friend FilePath ResolveFile(const QString& name, const Environment& env);
  // `absolute`, a full Windows name, anchored at the root of its drive or
  // share.
  static FilePath AtRoot(const QString& absolute, const DriveLayout& layout);

  Folder(QString name, QString absolute, std::string host, ErrorCode hostError,
         std::shared_ptr<const DriveLayout> layout)
      : name_(std::move(name)),
        absolute_(std::move(absolute)),
        host_(std::move(host)),
        hostError_(hostError),
        layout_(std::move(layout)) {}

  QString name_;
  QString absolute_;  // always ends with a separator
  std::string host_;
  ErrorCode hostError_;
  std::shared_ptr<const DriveLayout> layout_;  // null when made by OfHost: absolute_ is a host path
};

// The file or folder that the Windows name `name` names, made absolute
// against `env`'s current directory now and anchored at the root of its
// drive or share: for the edges that are handed a whole name (the window's
// fixed names, the text pane's files, the tests). An empty name names
// nothing (kErrorPathNotFound), a device nothing of the layer's
// (kErrorFileNotFound).
FilePath ResolveFile(const QString& name, const Environment& env);

}  // namespace platform
