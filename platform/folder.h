// A folder as a value of its own: named once, made absolute once, mapped to
// its host folder once, and the one rule that names a file in it. The data
// directory reaches the key table build, the restructure, the data sets and
// the table engine as such a value, so that they all mean the same files
// however the process's current directory moves afterwards.
#pragma once

#include <QString>

#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_path.h"

namespace platform {

class Folder {
 public:
  // `name` made absolute against the current directory now: an empty name is
  // the current directory, and a bare drive ("C:") that drive's root, never
  // the drive's own current directory. Nothing is normalised beyond the
  // system's full-path rule (winpath::Expand), and nothing tests that the
  // folder exists. Its host folder is found now, through the current
  // Environment; when there is none (a drive without a layout, a forbidden
  // character), every file in it fails as its name would.
  static Folder Resolve(const QString& name);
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
  // current directory ("C:x", "\x", "D:\x"). A result that lies outside a
  // folder of a drive is a plain Windows name.
  FilePath File(const QString& name) const;
  // The folder itself, as the file operations take it (for listing it).
  FilePath Itself() const { return File(QString()); }

 private:
  Folder(QString name, QString absolute, std::string host, ErrorCode hostError, bool onHost)
      : name_(std::move(name)),
        absolute_(std::move(absolute)),
        host_(std::move(host)),
        hostError_(hostError),
        onHost_(onHost) {}

  QString name_;
  QString absolute_;  // always ends with a separator
  std::string host_;
  ErrorCode hostError_;
  bool onHost_;  // made by OfHost: absolute_ is a host path
};

}  // namespace platform
