// Table files that are links.
//
// A table is rebuilt by writing new files in its folder and putting them in
// place of the old ones. Where a file of the table is a link to another
// folder, that would leave the linked table as it was and put a plain file
// in the link's place, so such a table is refused before anything changes.
#pragma once

#include "platform/file_path.h"

#include <vector>

namespace tables::engine {

// Fails with kReplaceFailed, naming the file, when "<name>.DB" or any of its
// companions (companions.h) of the table whose data file is `dbName` is a
// link.
void RefuseLinkedTableFiles(const platform::FilePath& dbName);
// The same for a table's files as a listing of its folder gave them
// (TableFiles in other_holders.h); its lock file, which no step replaces,
// may be a link.
void RefuseLinkedTableFiles(const std::vector<platform::FilePath>& tableFiles);

}  // namespace tables::engine
