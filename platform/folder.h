// A folder as a value of its own: named once, made absolute once, and the
// one rule that names a file in it. The data directory reaches the key table
// build, the restructure, the data sets and the table engine as such a
// value, so that they all mean the same files however the process's current
// directory moves afterwards.
#pragma once

#include <QString>

#include <utility>

namespace platform {

class Folder {
 public:
  // `name` made absolute against the current directory now: an empty name is
  // the current directory, and a bare drive ("C:") that drive's root, never
  // the drive's own current directory. Nothing is normalised beyond the
  // system's full-path rule (winpath::Expand), and nothing tests that the
  // folder exists.
  static Folder Resolve(const QString& name);

  // The name it was resolved from, as given: what the operator typed or
  // chose, kept for comparing and showing.
  const QString& Name() const { return name_; }
  // The absolute path, without a trailing separator except at a root.
  QString Path() const;

  // `name` in the folder: the folder, one "\" and the name, folded by the
  // full-path rule. `name` is a plain name or a path below the folder.
  QString File(const QString& name) const;

 private:
  Folder(QString name, QString absolute) : name_(std::move(name)), absolute_(std::move(absolute)) {}
  QString name_;
  QString absolute_;  // always ends with a separator
};

}  // namespace platform
