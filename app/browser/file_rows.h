// The file list's rows: names kept in ascending order, case ignored, as a
// list that inserts each name at its sorted place keeps them. Names arrive a
// pattern at a time; each batch is sorted once and merged, so a folder of n
// names costs n log n, while the place where each name lands is the one it
// would have had if inserted alone (after names that compare equal).
#pragma once

#include <QStringList>

#include <functional>

namespace browser {

class SortedFileRows {
 public:
  const QStringList& Names() const { return names_; }
  QStringList Take() { return std::move(names_); }

  // Inserts `batch` in ascending order; `landed` is called with the index at
  // which each name lands, at the moment it lands.
  void Insert(QStringList batch, const std::function<void(qsizetype index)>& landed);

 private:
  QStringList names_;
};

}  // namespace browser
