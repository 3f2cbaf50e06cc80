#include "tables/engine/linked_files.h"

#include "platform/files.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"

namespace tables::engine {

void RefuseLinkedTableFiles(const QString& dbName) {
  for (const QString& file : {dbName, Table::CompanionName(dbName, QStringLiteral("PX")),
                              Table::CompanionName(dbName, QStringLiteral("MB"))}) {
    if (platform::IsLink(file)) {
      ThrowEngineError(kReplaceFailed, file,
                       QStringLiteral("The file is a link to a file elsewhere; the table is left as "
                                      "it is so that the link is not replaced by a file here."));
    }
  }
}

}  // namespace tables::engine
