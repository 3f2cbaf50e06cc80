/*
 * Works out which .X records a secondary index should hold for a table, and reads the records an
 * .X file actually holds, each as key bytes plus a data block number, so the two lists can be
 * compared. ExpectedSecondaryRecords first asks CannotBuildReason and then calls
 * CollectIndexRecords. That function uses an IndexRecordMaker to copy each table record's indexed
 * fields, key and block into one flat buffer, and PutInKeyOrder then sorts the records through
 * KeyOrder and a KeyCollation. ReadSecondaryRecords opens the .X file beside the table and returns
 * its records in chain order, unsorted.
 */
#include "tables/engine/secondary_index_records.h"

#include <cstring>
#include <memory>

#include "tables/engine/charset.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/header.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/key_order.h"
#include "tables/engine/record_source.h"

namespace tables::engine {

namespace f = format;

namespace {

// The bytes of an .X record of `def` for the table of `t`.
int IndexRecordSize(const TableHeader& t, const SecondaryIndexDef& def, int* keyFields) {
  int size = 0;
  // Sums the stored sizes of the IndexDataFields. For a keyed table with one indexed field of
  // stored size 10 and a key of stored size 4, this gives 10 + 4 + 2 ("Blk Num") = 16.
  for (const FieldDef& field : IndexDataFields(t, def, keyFields)) size += StoredSize(field);
  return size;
}

// Puts the records of `out` in order. In a sort order that does not order
// text by its bytes, the records go in the order every rule gives them, or
// not at all.
void PutInKeyOrder(const TableHeader& t, const SecondaryIndexDef& def, std::size_t count, IndexRecords* out) {
  int keyFields = 0;
  const std::vector<FieldDef> fields = IndexDataFields(t, def, &keyFields);
  // The collation covers only the first keyFields fields, so "Blk Num" takes no part in ordering
  // or in the neighbour check below.
  const std::shared_ptr<const KeyCollation> collation = KeyCollation::For(
      {fields.begin(), fields.begin() + keyFields}, t.sortOrder, t.sortName, Charset::For(t.codePage, t.sortOrder));
  out->order = KeyOrder(out->bytes.data(), count, static_cast<std::size_t>(out->recordSize),
                        static_cast<std::size_t>(out->keyLength), collation.get());
  // Every pair of neighbours in the final order must compare strictly less under every rule. An
  // equal or disputed pair throws kNotSupported with text naming both records, so no order that
  // some rule contradicts is ever returned. With no collation the loop checks nothing and
  // KeyOrder's order stands.
  for (std::size_t i = 1; collation && i < count; ++i) {
    const std::uint8_t* a = out->Record(i - 1);
    const std::uint8_t* b = out->Record(i);
    if (collation->Agree(a, b) != KeyCollation::Order::kLess) {
      ThrowEngineError(kNotSupported, def.fileName.Name(), collation->UnknownOrderText(a, b));
    }
  }
}

std::string KeyOf(const std::uint8_t* record, int keyLength) {
  return {reinterpret_cast<const char*>(record), static_cast<std::size_t>(keyLength)};
}

}  // namespace

QString CannotBuildReason(const RecordSource& table, const SecondaryIndexDef& def, bool withRecords) {
  const TableHeader& t = table.Header();
  if (t.version < 5) return QStringLiteral("Indexes of tables before Paradox 4 are not built.");
  if (t.cryptKey != 0) {
    return QStringLiteral("Whether the suite's engine encrypts the index files of an encrypted table is not known.");
  }
  if (def.fields.empty()) return QStringLiteral("The index has no fields.");
  for (int field : def.fields) {
    if (field < 0 || field >= static_cast<int>(t.fields.size()) ||
        IsBlobType(t.fields[static_cast<std::size_t>(field)].type)) {
      return QStringLiteral("The index's fields are not fields of the table that can be indexed.");
    }
  }
  // The checks above hold even for an empty table. The ones below concern record layout and order,
  // which matter only when records are written.
  if (!withRecords) return QString();
  if (!t.Keyed()) return QStringLiteral("How the suite's engine numbers the records of a table without a key in an index is not known.");
  if (def.descending) return QStringLiteral("How the suite's engine stores a descending index is not known.");
  // In a sort order that does not order text by its bytes, the records
  // decide when the index is built (key_collation.h).
  if (def.letterCase != LetterCase::kSensitive) {
    return QStringLiteral("How the suite's engine marks and orders an index that ignores letter case is not known.");
  }
  return QString();
}

// The pieces are each indexed field's offset and stored size in the table record, then the table's
// key taken from offset 0. For example, a field at offset 4 of size 10 with key length 4 gives
// pieces {4,10} and {0,4}, and recordSize_ 16.
IndexRecordMaker::IndexRecordMaker(const TableHeader& table, const SecondaryIndexDef& def) {
  for (int i : def.fields) {
    pieces_.push_back({table.offsets[static_cast<std::size_t>(i)], StoredSize(table.fields[static_cast<std::size_t>(i)])});
  }
  pieces_.push_back({0, table.KeyLength()});
  for (const Piece& piece : pieces_) recordSize_ += piece.size;
  recordSize_ += f::kFlippedShortSize;  // "Blk Num"
}

// Copies the pieces in order, then writes the block in flipped-short form. `out` must have room
// for RecordSize() bytes.
void IndexRecordMaker::Make(const std::uint8_t* tableRecord, int block, std::uint8_t* out) const {
  for (const Piece& piece : pieces_) {
    std::memcpy(out, tableRecord + piece.offset, static_cast<std::size_t>(piece.size));
    out += piece.size;
  }
  f::PutFlippedShort(out, block);
}

IndexRecords CollectIndexRecords(RecordSource& table, const SecondaryIndexDef& def) {
  const TableHeader& t = table.Header();
  IndexRecords out;
  int keyFields = 0;
  out.recordSize = IndexRecordSize(t, def, &keyFields);
  // The key is everything but the trailing "Blk Num", which matches the keyFields the collation is
  // given.
  out.keyLength = out.recordSize - f::kFlippedShortSize;
  // An empty table yields no bytes and an empty order.
  if (t.numRecords == 0) return out;
  const IndexRecordMaker maker(t, def);
  // The buffer is sized from the header's record count. If the iterator yields fewer records, only
  // the first n are ordered.
  out.bytes.resize(static_cast<std::size_t>(t.numRecords) * out.recordSize);
  std::size_t n = 0;
  auto records = table.Records();
  while (records->Advance()) {
    if (n == t.numRecords) break;  // the iterator fails on the count mismatch below
    maker.Make(records->RawRecord(), records->CurrentBlock(), out.bytes.data() + n * out.recordSize);
    ++n;
  }
  PutInKeyOrder(t, def, n, &out);
  return out;
}

std::vector<SecondaryRecord> ExpectedSecondaryRecords(RecordSource& table, const SecondaryIndexDef& def) {
  // withRecords is true only for a table that holds records, so an empty table gets an empty list
  // even for an unkeyed or descending index.
  if (const QString why = CannotBuildReason(table, def, table.Header().numRecords > 0); !why.isEmpty()) {
    ThrowEngineError(kNotSupported, def.fileName.Name(), why);
  }
  const IndexRecords built = CollectIndexRecords(table, def);
  std::vector<SecondaryRecord> out;
  out.reserve(built.order.size());
  // Walks the sorted order rather than the storage order, and reads the block just past the key
  // bytes.
  for (std::size_t i = 0; i < built.order.size(); ++i) {
    const std::uint8_t* r = built.Record(i);
    out.push_back({KeyOf(r, built.keyLength), f::FlippedBlockNumber(r + built.keyLength)});
  }
  return out;
}

std::vector<SecondaryRecord> ReadSecondaryRecords(const RecordSource& table, const SecondaryIndexDef& def,
                                                  const QString& password) {
  std::unique_ptr<RecordSource> x = table.OpenBeside(def.fileName, password);
  const TableHeader& h = x->Header();
  const int keyLength = h.KeyLength();
  // In an unkeyed table's .X the key runs through "Blk Num", and only "Tup Offset" follows it. The
  // block therefore starts at the last key field, not after the key.
  const int blockAt = table.Header().Keyed() ? keyLength : h.offsets[static_cast<std::size_t>(h.numKeyFields - 1)];
  std::vector<SecondaryRecord> out;
  auto records = x->Records();
  while (records->Advance()) {
    const std::uint8_t* r = records->RawRecord();
    out.push_back({KeyOf(r, keyLength), f::FlippedBlockNumber(r + blockAt)});
  }
  return out;
}

}  // namespace tables::engine
