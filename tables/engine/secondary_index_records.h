// The records of a secondary index: which the engine can work out for a
// table, made from the table's records and put in index order, and those an
// .X file holds.
//
// An .X record of a keyed table is the indexed fields, the table's key
// fields and "Blk Num" (the data block of the record, stored like a Short
// value); its key is all but "Blk Num". The layout and order are known for
// ascending, case-sensitive indexes of keyed tables only.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "tables/engine/secondary_index_definition.h"

namespace tables::engine {

class RecordSource;
struct TableHeader;

// Why the engine cannot build `def` for `table` (when it holds records, if
// `withRecords`), or an empty text when it can. Index files are built for
// unencrypted tables of level 4 and later; the record layout and order are
// known for ascending, case-sensitive indexes of keyed tables, other indexes
// are built only for an empty table. Over Alpha fields in a sort order other
// than 'ascii' the records decide as the index is built (key_collation.h).
QString CannotBuildReason(const RecordSource& table, const SecondaryIndexDef& def, bool withRecords);

// An .X record as stored: the key bytes (indexed and key fields) and the
// data block.
struct SecondaryRecord {
  std::string key;
  int block = 0;
};

// The records `def` must hold for the current records of `table`, in index
// order. Throws kNotSupported when CannotBuildReason says so, and naming two
// keys when the table's sort order leaves their order unknown.
std::vector<SecondaryRecord> ExpectedSecondaryRecords(RecordSource& table, const SecondaryIndexDef& def);

// The records of the .X file of `def` in its chain order (read with the
// table's password). Throws the engine's errors for a damaged file.
std::vector<SecondaryRecord> ReadSecondaryRecords(const RecordSource& table, const SecondaryIndexDef& def,
                                                  const QString& password = QString());

// Makes the .X record of `def` (keyed table) from a record of the table.
class IndexRecordMaker {
 public:
  IndexRecordMaker(const TableHeader& table, const SecondaryIndexDef& def);
  // Bytes of an .X record.
  int RecordSize() const { return recordSize_; }
  // The .X record of the table record `tableRecord`, which lies in data
  // block `block`, into `out` (RecordSize() bytes).
  void Make(const std::uint8_t* tableRecord, int block, std::uint8_t* out) const;

 private:
  // Where the bytes of an .X record come from in a table record.
  struct Piece {
    int offset;
    int size;
  };
  std::vector<Piece> pieces_;
  int recordSize_ = 0;
};

// The .X records of `def` for every record of a table, flat, and their
// index order.
struct IndexRecords {
  int recordSize = 0;  // of an .X record
  int keyLength = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> order;

  const std::uint8_t* Record(std::size_t i) const { return bytes.data() + static_cast<std::size_t>(order[i]) * recordSize; }
};

// The .X records of `def` for the records of `table`, in the order of its
// key: byte order, or in a sort order that does not order text by its bytes
// the order every rule gives them. Throws kNotSupported naming two keys
// whose order is not known. The caller has asked CannotBuildReason.
IndexRecords CollectIndexRecords(RecordSource& table, const SecondaryIndexDef& def);

}  // namespace tables::engine
