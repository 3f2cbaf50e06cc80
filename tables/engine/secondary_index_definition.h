// What a secondary index is over, as its .X file states it.
//
// What the definition is made of, in the .X header (offsets in format.h):
//   0x15            the table's field number of the first indexed field
//   field numbers   the first entries are the table's field numbers of the
//                   indexed fields (top bit set for a descending index)
//   0x55            level-7 .XGn: 0x01 ascending, 0x11 descending
//   after the sort-order name: the name of an .XGn index (ASCIIZ)
// A one-field .Xnn is always case-sensitive and named after its field.
// Where an .XGn over Alpha fields stores whether it ignores letter case is
// not known; such an index reads with the letter case that the order of its
// records shows (in a table of the 'ascii' sort order), else with
// LetterCase::kUnknown.
#pragma once

#include <QString>

#include <vector>

#include "platform/file_path.h"
#include "tables/engine/value.h"

namespace tables::engine {

class RecordSource;
struct TableHeader;

enum class LetterCase { kSensitive, kInsensitive, kUnknown };

struct SecondaryIndexDef {
  platform::FilePath fileName;  // the .Xnn/.XGn file
  QString name;              // .XGn: its own name; .Xnn: its field's name
  bool composite = false;    // .XGn
  std::vector<int> fields;   // the table's fields (from 0) in index order
  bool maintained = true;    // kept up to date on every write (types 5, 8)
  bool descending = false;
  LetterCase letterCase = LetterCase::kSensitive;
};

// The .Ynn/.YGn file that belongs to `xName`.
platform::FilePath SecondaryIndexCompanion(const platform::FilePath& xName);

// Every secondary index of `table` (its .X?? files beside the .DB), by file
// name. Throws kIndexCorrupt naming the file when an .X file is not an index
// of this table (wrong fields). A missing .Y file is no failure here: the
// check reports it and a rebuild or the next write makes it again.
std::vector<SecondaryIndexDef> ListSecondaryIndexes(const RecordSource& table);
// The definition held by the .X file `xFile` (which may be a copy under
// another name) for `table`; throws as ListSecondaryIndexes does.
SecondaryIndexDef ReadSecondaryIndexDef(const RecordSource& table, const platform::FilePath& xFile);

// The fields of an .X record of `def` for the table of `t`: the indexed
// fields, then the table's key fields and "Blk Num" (keyed table), or "Tup
// No", "Blk Num", "Tup Offset" (unkeyed). The key is the first `*keyFields`.
std::vector<FieldDef> IndexDataFields(const TableHeader& t, const SecondaryIndexDef& def, int* keyFields);

}  // namespace tables::engine
