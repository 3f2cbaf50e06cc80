/*
 * Sorts each batch and merges it into names_ in one pass, reporting where each batch name lands.
 */
#include "app/browser/file_rows.h"

#include "platform/collate.h"

namespace browser {

void SortedFileRows::Insert(QStringList batch,
                            const std::function<void(qsizetype index)>& landed) {
  platform::SortNamesIgnoringCase(&batch, false);
  QStringList merged;
  merged.reserve(names_.size() + batch.size());
  qsizetype kept = 0;
  for (QString& name : batch) {
    while (kept < names_.size() && platform::CompareNamesIgnoringCase(names_[kept], name) <= 0) {
      merged.append(std::move(names_[kept++]));
    }
    // The index counts earlier names of this batch too. Inserting b and d into a, c reports 1,
    // then 3.
    landed(merged.size());
    merged.append(std::move(name));
  }
  while (kept < names_.size()) merged.append(std::move(names_[kept++]));
  names_ = std::move(merged);
}

}  // namespace browser
