// The read-only result of a SELECT: some fields of one table, in the order
// the statement names them, read lazily.
//
// Rows are numbered from 0 and read on demand, kChunkRows at a time, from a
// cursor that only moves forward; rows once read stay cached, so going back
// costs nothing and opening a result over a million records reads only its
// first chunk when its first rows are asked for. The table stays open (and
// held, see holds.h) as long as the result lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tables/engine/holds.h"
#include "tables/engine/table.h"

namespace tables::engine {

class ResultSet {
 public:
  static constexpr int kChunkRows = 256;

  // `columns` are field numbers of `table`, in result order.
  ResultSet(std::unique_ptr<Table> table, std::vector<int> columns, IndexHold hold);
  ~ResultSet();
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  const std::vector<FieldDef>& Fields() const { return fields_; }
  // The table's record count, from its header (no reading).
  std::int64_t RecordCount() const { return table_->RecordCount(); }
  // Row `index`, or nullptr past the last row. The pointer stays valid while
  // the result lives.
  const Record* Row(std::int64_t index);
  // Rows read from the file so far.
  std::int64_t RowsRead() const { return rowsRead_; }
  const QString& TableName() const { return table_->Name(); }

 private:
  bool ReadChunk();

  std::unique_ptr<Table> table_;
  std::unique_ptr<Cursor> cursor_;
  std::vector<int> columns_;
  std::vector<FieldDef> fields_;
  IndexHold hold_;
  std::vector<std::vector<Record>> chunks_;
  std::int64_t rowsRead_ = 0;
  bool atEnd_ = false;
};

}  // namespace tables::engine
