// Writing the files of a secondary index anew from the records of its
// table: the .X, a keyed table in .DB layout (file type 3 or 6 when the
// suite's engine brings it up to date only when it uses it, 5 or 8 when it
// keeps it up to date on every write), and the .Y, which indexes the .X
// exactly as a .PX indexes its table (file type 4 or 7).
//
// The files are written as part of a change of the table's files
// (file_change.h): a write that fails leaves the old files.
#pragma once

#include "tables/engine/secondary_index_definition.h"

namespace tables::engine {

class FileChange;
class RecordSource;

// Builds the .X and .Y files of `def` from the records of `table`, as one
// change of the table's files: a failure leaves the old files. Throws
// kNotSupported as ExpectedSecondaryRecords does.
void BuildSecondaryIndex(RecordSource& table, const SecondaryIndexDef& def);

// The files of `def` (.X and .Y) as new files of `change`.
void PlanSecondaryIndex(FileChange& change, const SecondaryIndexDef& def);
// Writes the files of `def` planned in `change` for the records of `table`
// (`asEmpty`: for the table once emptied). Throws kNotSupported as
// ExpectedSecondaryRecords does, kTableFull when the .X would need more
// blocks than a file can have.
void WriteSecondaryIndex(FileChange& change, RecordSource& table, const SecondaryIndexDef& def,
                         bool asEmpty = false);

}  // namespace tables::engine
