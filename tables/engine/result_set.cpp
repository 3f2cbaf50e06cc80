/*
 * Serves the rows of a SELECT by number. Rows are pulled forward from one table cursor, kChunkRows
 * at a time, and each chunk is kept. A row read once is then returned from memory, while a row
 * past those read makes the cursor advance until that row is covered or the table ends.
 */
#include "tables/engine/result_set.h"

namespace tables::engine {

ResultSet::ResultSet(std::unique_ptr<Table> table, std::vector<int> columns, IndexHold hold)
    : table_(std::move(table)), columns_(std::move(columns)), hold_(std::move(hold)) {
  for (int c : columns_) fields_.push_back(table_->Fields()[static_cast<std::size_t>(c)]);
  cursor_ = table_->Scan();
}

ResultSet::~ResultSet() = default;

bool ResultSet::ReadChunk() {
  if (atEnd_) return false;
  std::vector<Record> chunk;
  chunk.reserve(kChunkRows);
  while (static_cast<int>(chunk.size()) < kChunkRows) {
    if (!cursor_->Advance()) {
      atEnd_ = true;
      break;
    }
    Record row(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) row[i] = cursor_->Get(columns_[i]);
    chunk.push_back(std::move(row));
  }
  if (chunk.empty()) return false;
  rowsRead_ += static_cast<std::int64_t>(chunk.size());
  chunks_.push_back(std::move(chunk));
  return true;
}

const Record* ResultSet::Row(std::int64_t index) {
  if (index < 0) return nullptr;
  // Reads chunks until `index` is covered. For example, row 600 with 256-row chunks needs three
  // chunks (768 rows read), and is then found in chunk 600 / 256 = 2 at slot 600 % 256 = 88.
  while (index >= rowsRead_) {
    if (!ReadChunk()) return nullptr;
  }
  // Every chunk but the last is full.
  const auto chunk = static_cast<std::size_t>(index / kChunkRows);
  return &chunks_[chunk][static_cast<std::size_t>(index % kChunkRows)];
}

}  // namespace tables::engine
