#include "tables/engine/linked_files.h"

#include <vector>

#include "platform/files.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

void RefuseLinkedTableFiles(const QString& dbName) {
  std::vector<QString> files{dbName};
  for (QString& companion : CompanionFiles(dbName)) files.push_back(std::move(companion));
  for (const QString& file : files) {
    if (platform::IsLink(file)) {
      ThrowEngineError(kReplaceFailed, file,
                       QStringLiteral("The file is a link to a file elsewhere; the table is left as "
                                      "it is so that the link is not replaced by a file here."));
    }
  }
}

}  // namespace tables::engine
