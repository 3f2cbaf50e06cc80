// Putting one table's files in the place of another's, as one change of the
// target's files (engine/file_change.h): afterwards the target is either the
// new table with every record, or exactly the old one (all its files as they
// were) with the new table still under its own name. A kill at any point is
// finished or undone the next time the target is opened.
//
// The files of a table: "<name>.DB" and its companions (companions.h: the
// .PX, .MB, .VAL and secondary index files that exist). Every companion of
// the old table goes with it, every companion of the new table comes with
// it, under the target's name: a companion the new table should keep from
// the old one (a .VAL that still fits) is copied to the new table's name
// before the replacement. The files that come in take the mode and group of
// the files they replace (of the old .DB, for a companion the old table did
// not have).
//
// Failures. Before anything changes the old table's files are checked: a
// file open anywhere (the engine's sharing rules, the table's ".LCK"
// included) fails with kTableBusy, a read-only file with kTableReadOnly,
// each naming the file; then any file of either table that another process
// holds (open or locked, engine/other_holders.h) fails with kTableBusy.
// While the files are moved, the old ones are held against every other
// program. A move that fails puts everything back and fails with
// kReplaceFailed (kTableBusy for a sharing violation) naming the files.
#pragma once

#include "platform/file_path.h"

namespace tables::kassa {

// The target's and the new table's .DB paths ("C:\Morvalla\Kassa.DB",
// "C:\Morvalla\Kassa0.DB").
void ReplaceTable(const platform::FilePath& targetDb, const platform::FilePath& sourceDb);

}  // namespace tables::kassa
