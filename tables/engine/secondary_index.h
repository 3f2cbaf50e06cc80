// Secondary indexes of a table: "<table>.Xnn" with "<table>.Ynn" (one field)
// and "<table>.XGn" with "<table>.YGn" (several fields, or options a
// one-field index cannot have).
//
// The .X file is a keyed table in .DB layout whose records are, for every
// record of the table:
//   keyed table:   the indexed fields, the table's key fields, "Blk Num"
//                  (Short: the data block of the record); key = all but
//                  "Blk Num".
//   unkeyed table: the indexed fields, "Tup No" (Long), "Blk Num", "Tup
//                  Offset" (Short); key = all but "Tup Offset".
// The .Y file indexes the .X exactly as a .PX indexes its table.
//
// The code reads a table through a RecordSource (record_source.h), so that
// Table, which keeps its indexes up to date on every write, builds on it:
//   secondary_index_definition.h  what an index is over, read from its .X
//   secondary_index_records.h     its records: made from the table's, read
//                                 from the .X; which indexes can be built
//   secondary_index_build.h       writing its files anew
//   secondary_index_check.h       checking its files against the table
#pragma once

#include "tables/engine/secondary_index_build.h"
#include "tables/engine/secondary_index_check.h"
#include "tables/engine/secondary_index_definition.h"
#include "tables/engine/secondary_index_records.h"
