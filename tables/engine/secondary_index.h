// Secondary indexes of a table: "<table>.Xnn" with "<table>.Ynn" (one field)
// and "<table>.XGn" with "<table>.YGn" (several fields, or options a
// one-field index cannot have).
//
// The .X file is a keyed table in .DB layout (file type 3 or 6 when the
// suite's engine brings it up to date only when it uses it, 5 or 8 when it
// keeps it up to date on every write). Its records are, for every record of
// the table:
//   keyed table:   the indexed fields, the table's key fields, "Blk Num"
//                  (Short: the data block of the record); key = all but
//                  "Blk Num".
//   unkeyed table: the indexed fields, "Tup No" (Long), "Blk Num", "Tup
//                  Offset" (Short); key = all but "Tup Offset".
// The .Y file indexes the .X exactly as a .PX indexes its table (file type 4
// or 7).
//
// What the definition is made of, in the .X header:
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
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_path.h"

namespace tables::engine {

class FileChange;
class Table;

enum class LetterCase { kSensitive, kInsensitive, kUnknown };

struct SecondaryIndexDef {
  platform::FilePath fileName{QString()};  // the .Xnn/.XGn file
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
std::vector<SecondaryIndexDef> ListSecondaryIndexes(Table& table);
// The definition held by the .X file `xFile` (which may be a copy under
// another name) for `table`; throws as ListSecondaryIndexes does.
SecondaryIndexDef ReadSecondaryIndexDef(const Table& table, const platform::FilePath& xFile);

// Why the engine cannot build `def` for `table` (when it holds records, if
// `withRecords`), or an empty text when it can. Index files are built for
// unencrypted tables of level 4 and later; the record layout and order are
// known for ascending, case-sensitive indexes of keyed tables, other indexes
// are built only for an empty table. Over Alpha fields in a sort order other
// than 'ascii' the records decide as the index is built (key_collation.h).
QString CannotBuildReason(const Table& table, const SecondaryIndexDef& def, bool withRecords);

// An .X record as stored: the key bytes (indexed and key fields) and the
// data block.
struct SecondaryRecord {
  std::string key;
  int block = 0;
};

// The records `def` must hold for the current records of `table`, in index
// order. Throws kNotSupported when CannotBuildReason says so, and naming two
// keys when the table's sort order leaves their order unknown.
std::vector<SecondaryRecord> ExpectedSecondaryRecords(Table& table, const SecondaryIndexDef& def);

// The records of the .X file of `def` in its chain order (read with the
// table's password). Throws the engine's errors for a damaged file.
std::vector<SecondaryRecord> ReadSecondaryRecords(const Table& table, const SecondaryIndexDef& def,
                                                  const QString& password = QString());

// What is wrong with the files of `def` against the records of `table`, one
// text per finding ("holds 3 records, the table 4"), none when they agree:
// the .X read as a table (header, chain, counts), its key order, its .Y
// against its blocks, and its records against the table's. An index that
// the suite's engine brings up to date only when it uses it may lag behind
// the records; so may one whose records the engine cannot work out
// (CannotBuildReason); their records are not compared.
QStringList CheckSecondaryIndex(Table& table, const SecondaryIndexDef& def,
                                         const QString& password = QString());

// Builds the .X and .Y files of `def` from the records of `table`, as one
// change of the table's files (file_change.h): a failure leaves the old
// files. Throws kNotSupported as ExpectedSecondaryRecords does.
void BuildSecondaryIndex(Table& table, const SecondaryIndexDef& def);

// The files of `def` (.X and .Y) as new files of `change`.
void PlanSecondaryIndex(FileChange& change, const SecondaryIndexDef& def);
// Writes the files of `def` planned in `change` for the records of `table`
// (`asEmpty`: for the table once emptied). Throws kNotSupported as
// ExpectedSecondaryRecords does.
void WriteSecondaryIndex(FileChange& change, Table& table, const SecondaryIndexDef& def, bool asEmpty = false);

}  // namespace tables::engine
