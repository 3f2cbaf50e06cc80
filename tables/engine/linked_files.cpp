/*
 * Refuses a table when any of its files is a link, before anything is rebuilt. The name overload
 * gathers the .DB and its companions and hands them to the list overload, which throws
 * kReplaceFailed naming the first link it meets.
 */
#include "tables/engine/linked_files.h"

#include <vector>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

void RefuseLinkedTableFiles(const platform::FilePath& dbName) {
  std::vector<platform::FilePath> files{dbName};
  for (platform::FilePath& companion : CompanionFiles(dbName)) files.push_back(std::move(companion));
  RefuseLinkedTableFiles(files);
}

void RefuseLinkedTableFiles(const std::vector<platform::FilePath>& tableFiles) {
  for (const platform::FilePath& file : tableFiles) {
    const QString ext = platform::winpath::Extension(file.Leaf());
    // Lock files (.LCK in any case) are passed over, so a lock file that is a link does not refuse
    // the table.
    if (ext.compare(QStringLiteral("LCK"), Qt::CaseInsensitive) == 0) continue;
    if (platform::IsLink(file)) {
      ThrowEngineError(kReplaceFailed, file.Name(),
                       QStringLiteral("The file is a link to a file elsewhere; the table is left as "
                                      "it is so that the link is not replaced by a file here."));
    }
  }
}

}  // namespace tables::engine
