// Putting one table's files in the place of another's, as one step for the
// operator: afterwards the target is either the new table with every record,
// or exactly the old one (all its files as they were) with the new table
// still under its own name.
//
// The files of a table: "<name>.DB" and its companions (companions.h: the
// .PX, .MB, .VAL and secondary index files that exist). Every companion of
// the old table goes with it, every companion of the new table comes with
// it: a companion the new table should keep from the old one (a .VAL that
// still fits) is copied to the new table's name before the replacement.
//
// Aside files. The old files are first moved aside under the name of the file
// with "~old" appended to its ending: "Kassa.DB~old", "Kassa.PX~old",
// "Kassa.X02~old". Their ending is no table ending, so neither the engine nor
// the suite takes them for a table (the engine's own scratch files are
// "<name>.~DB"). The steps, in this order:
//   1. old .DB, then its companions moved aside;
//   2. new .DB, then its companions moved to the target's names;
//   3. aside files removed, ".DB~old" last.
// ".DB~old" therefore exists from the first step until the last one: it marks
// a replacement that has not finished. While the new .DB still has its own
// name, step 2 has not begun, so any old companion not yet aside is still to
// be moved. The new table is complete before step 1 starts (the copy has been
// stored and its indexes built), so an unfinished replacement is always
// completed by recovery.
//
// Failures. Before step 1 the old table's files are checked: a file open
// anywhere (the engine's sharing rules, the table's ".LCK" included) fails
// with kTableBusy, a read-only file with kTableReadOnly, each naming the file;
// then any file of either table that another process holds (open or locked,
// tables/engine/holds.h) fails with kTableBusy; nothing has moved then.
// Recovery makes the same check before it moves anything. While the files are moved they are held against
// every other program. A move that fails, or the first removal, puts back
// every file moved so far (in reverse order) and fails with kReplaceFailed
// naming both files of the failed step and the system's text. A later removal
// that fails leaves the new table in place and fails with kReplaceFailed
// naming the aside file, which the next recovery removes. Moves never replace
// an existing file.
//
// Recovery (RecoverReplacement) runs before anything else touches the two
// tables: with no aside file it does nothing; with ".DB~old" it finishes
// steps 1 to 3 from wherever they stopped (or, when no new .DB is found
// anywhere, moves the aside files back); with only aside companions it
// removes them.
#pragma once

#include <QString>

#include <functional>

#include "platform/file_path.h"

namespace tables::kassa {

// The target's and the new table's .DB paths ("C:\Morvalla\Kassa.DB",
// "C:\Morvalla\Kassa0.DB").
void ReplaceTable(const platform::FilePath& targetDb, const platform::FilePath& sourceDb);

// Completes or undoes a replacement of `targetDb` by `sourceDb` that a killed
// run left unfinished. Fails with kReplaceFailed naming a file it cannot move
// or remove.
void RecoverReplacement(const platform::FilePath& targetDb, const platform::FilePath& sourceDb);

// For tests: called with the number of each file step (1-based, moves and
// removals counted together, recovery's own steps included) just before it
// runs. Empty by default.
void SetStepHookForTest(std::function<void(int step)> hook);

}  // namespace tables::kassa
