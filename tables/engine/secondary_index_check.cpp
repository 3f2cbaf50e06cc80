#include "tables/engine/secondary_index_check.h"

#include <cstring>
#include <memory>
#include <vector>

#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/header.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/record_source.h"
#include "tables/engine/secondary_index_records.h"

namespace tables::engine {

namespace f = format;

namespace {

// A 64-bit hash of a record (FNV-1a, then mixed).
std::uint64_t RecordHash(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

// The sum of the hashes of the .X records the table's records give.
std::uint64_t ExpectedHashSum(RecordSource& table, const SecondaryIndexDef& def) {
  const IndexRecordMaker maker(table.Header(), def);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(maker.RecordSize()));
  std::uint64_t sum = 0;
  auto records = table.Records();
  while (records->Advance()) {
    maker.Make(records->RawRecord(), records->CurrentBlock(), record.data());
    sum += RecordHash(record.data(), record.size());
  }
  return sum;
}

// What one pass over the .X tells.
struct IndexData {
  std::unique_ptr<RecordSource> file;
  std::vector<IndexEntry> blocks;  // first key, block, records
  std::uint64_t count = 0;
  std::uint64_t sum = 0;  // of the records' hashes: the same for the same records in any order
};

// Reads the .X of `def` in chain order, checking its key order; false with
// the finding when it cannot be read or is out of order.
bool ReadIndexData(const RecordSource& table, const SecondaryIndexDef& def, const QString& password,
                   IndexData* out, QStringList* findings) {
  try {
    out->file = table.OpenBeside(def.fileName, password);
    const TableHeader& x = out->file->Header();
    const std::size_t keyLength = static_cast<std::size_t>(x.KeyLength());
    const std::shared_ptr<const KeyCollation> collation = KeyCollation::ForKeyOf(x);
    const std::size_t recordSize = static_cast<std::size_t>(x.recordSize);
    std::vector<std::uint8_t> prev(keyLength);
    auto records = out->file->Records();
    while (records->Advance()) {
      const std::uint8_t* r = records->RawRecord();
      if (out->blocks.empty() || out->blocks.back().block != records->CurrentBlock()) {
        out->blocks.push_back({std::string(reinterpret_cast<const char*>(r), keyLength), records->CurrentBlock(), 0});
      }
      ++out->blocks.back().count;
      if (out->count > 0 && !MayFollow(collation.get(), prev.data(), r, keyLength)) {
        *findings << QStringLiteral("%1: records out of key order (record %2, block %3)")
                         .arg(def.fileName.Leaf()).arg(out->count + 1).arg(records->CurrentBlock());
        return false;
      }
      std::memcpy(prev.data(), r, keyLength);
      out->sum += RecordHash(r, recordSize);
      ++out->count;
    }
  } catch (const EDBEngineError& e) {
    *findings << ErrorFinding(e, def.fileName.Name());
    return false;
  }
  return true;
}

// The .Y's entries against the .X's blocks.
void CheckIndexEntries(const SecondaryIndexDef& def, const IndexData& data, QStringList* findings) {
  const QString xFile = def.fileName.Leaf();
  const platform::FilePath yName = SecondaryIndexCompanion(def.fileName);
  const QString yFile = yName.Leaf();
  try {
    const std::vector<IndexEntry> leaves = ReadPrimaryIndex(
        yName, data.file->Header(), def.composite ? f::kCompositeIndex : f::kSecondaryIndex);
    if (leaves.size() != data.blocks.size()) {
      *findings << QStringLiteral("%1: %2 entries for %3 blocks of %4")
                       .arg(yFile).arg(leaves.size()).arg(data.blocks.size()).arg(xFile);
      return;
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const IndexEntry& entry = leaves[i];
      const IndexEntry& block = data.blocks[i];
      if (entry.key != block.key || entry.block != block.block || entry.count != block.count) {
        *findings << QStringLiteral("%1: entry %2 does not match block %3 of %4")
                         .arg(yFile).arg(i + 1).arg(block.block).arg(xFile);
        return;
      }
    }
  } catch (const EDBEngineError& e) {
    *findings << ErrorFinding(e, yName.Name());
  }
}

// Where the records of the .X differ from those the table gives, in index
// order.
void CompareRecords(RecordSource& table, const SecondaryIndexDef& def, const QString& password,
                    QStringList* findings) {
  const QString xFile = def.fileName.Leaf();
  const QString differ = QStringLiteral("%1: its records do not match the table's records").arg(xFile);
  std::vector<SecondaryRecord> expected;
  try {
    expected = ExpectedSecondaryRecords(table, def);
  } catch (const EDBEngineError& e) {
    // Records whose order no rule settles differ from the index all the same.
    if (e.ErrorCode() != kNotSupported) throw;
    *findings << differ;
    return;
  }
  const std::vector<SecondaryRecord> actual = ReadSecondaryRecords(table, def, password);
  if (expected.size() != actual.size()) {
    *findings << QStringLiteral("%1: holds %2 records, the table %3").arg(xFile).arg(actual.size()).arg(expected.size());
    return;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].key != actual[i].key) {
      *findings << QStringLiteral("%1: record %2 does not match the table's records").arg(xFile).arg(i + 1);
      return;
    }
    if (expected[i].block != actual[i].block) {
      *findings << QStringLiteral("%1: record %2 points to block %3, its record is in block %4")
                       .arg(xFile).arg(i + 1).arg(actual[i].block).arg(expected[i].block);
      return;
    }
  }
  *findings << differ;
}

}  // namespace

QStringList CheckSecondaryIndex(RecordSource& table, const SecondaryIndexDef& def, const QString& password) {
  QStringList findings;
  IndexData data;
  if (!ReadIndexData(table, def, password, &data, &findings)) return findings;
  CheckIndexEntries(def, data, &findings);
  const bool withRecords = table.Header().numRecords > 0;
  if (!def.maintained || !CannotBuildReason(table, def, withRecords).isEmpty()) return findings;
  // The .X is in strictly increasing key order, so it holds the right records
  // when it holds the same set as the table gives; a hash sum tells that
  // without sorting, the sorted comparison then says where they differ.
  if (data.count == table.Header().numRecords && data.sum == ExpectedHashSum(table, def)) return findings;
  CompareRecords(table, def, password, &findings);
  return findings;
}

}  // namespace tables::engine
