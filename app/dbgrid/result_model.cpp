/*
 * Serves a query's result to the grid without copying it. Reload takes the column and row counts
 * at each open, close or rebinding; fetchMore lets the view learn rows in doubling steps; data
 * reads each cell from the query when asked. A failed read inside data records how far rows may
 * still be read and queues EndReading. After the paint, EndReading drops the unreadable rows and
 * passes the failure on, with the generation number keeping a call queued before a reload from
 * touching the new rows.
 */
#include "app/dbgrid/result_model.h"

#include "tables/engine/result_set.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dbgrid {

namespace {

// The indicator's mark for the current row.
const QString kCurrentRowMark = QStringLiteral("\u25B6");

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() {
  if (dataSet_ != nullptr) dataSet_->RemoveStateListener(this);
}

void ResultModel::SetDataSet(tables::TDataSet* dataSet) {
  if (dataSet_ != nullptr) dataSet_->RemoveStateListener(this);
  dataSet_ = dataSet;
  query_ = dynamic_cast<tables::TQuery*>(dataSet);
  // Every open or close of the set now resets the model. The listener is dropped again on
  // rebinding and in the destructor.
  if (dataSet_ != nullptr) dataSet_->AddStateListener(this, [this] { Reload(); });
  Reload();
}

void ResultModel::Reload() {
  beginResetModel();
  const bool open = dataSet_ != nullptr && dataSet_->Active();
  columns_ = open ? dataSet_->FieldCount() : 0;
  // A view counts rows in int; a table beyond that shows its first 2^31 - 1.
  const std::int64_t count = open && query_ != nullptr ? query_->RecordCount() : 0;
  total_ = static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
  // Example: a 300-row result shows all 300 at once; a 5000-row result starts at 1024, and
  // fetchMore brings the rest.
  rows_ = std::min(total_, kFirstRows);
  currentRow_ = rows_ > 0 ? 0 : -1;
  // A reload lifts any limit left by an earlier failed read. Bumping generation_ marks EndReading
  // calls still in the queue as stale.
  readable_ = std::numeric_limits<int>::max();
  ++generation_;
  endResetModel();
}

void ResultModel::EndReading(const std::exception_ptr& failure, unsigned generation) {
  // A stale call changes no rows, but its failure still reaches the handler.
  if (generation == generation_ && rows_ > readable_) {
    beginRemoveRows(QModelIndex(), readable_, rows_ - 1);
    rows_ = readable_;
    total_ = readable_;
    // Clamps the current row into the rows kept; with none kept it becomes -1.
    if (currentRow_ >= rows_) currentRow_ = rows_ - 1;
    endRemoveRows();
  }
  if (onReadFailure_) onReadFailure_(failure);
}

void ResultModel::SetCurrentRow(int row) {
  if (row == currentRow_) return;
  const int old = currentRow_;
  currentRow_ = row;
  if (old >= 0 && old < rows_) emit headerDataChanged(Qt::Vertical, old, old);
  // Both the old and the new row's header cells are announced, so the triangle moves. Rows the
  // view does not know are not announced.
  if (row >= 0 && row < rows_) emit headerDataChanged(Qt::Vertical, row, row);
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && rows_ < total_;
}

void ResultModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || rows_ >= total_) return;
  // Each step adds as many rows as are already known, at least kFirstRows, capped by what remains.
  // With 5000 rows: 1024, 2048, 4096, 5000.
  const int more = std::min(total_ - rows_, std::max(rows_, kFirstRows));
  beginInsertRows(QModelIndex(), rows_, rows_ + more - 1);
  rows_ += more;
  endInsertRows();
}

int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || query_ == nullptr || !query_->Active()) return QVariant();
  if (role == Qt::TextAlignmentRole) {
    // Numbers stand at the right of their cells, everything else at the left.
    switch (query_->Fields(index.column()).DataType()) {
      case tables::engine::FieldType::kShort:
      case tables::engine::FieldType::kLong:
      case tables::engine::FieldType::kAutoInc:
      case tables::engine::FieldType::kNumber:
      case tables::engine::FieldType::kMoney:
      case tables::engine::FieldType::kBcd:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      default:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  // Rows at or past readable_ show blank without touching the query.
  if (role != Qt::DisplayRole || index.row() >= readable_) return QVariant();
  try {
    return query_->TextAt(index.row(), index.column());
  } catch (...) {
    // Views ask for data while they paint; the failure waits until the
    // paint is over.
    const std::int64_t read = query_->Result() != nullptr ? query_->Result()->RowsRead() : 0;
    // Example: a failure at row 700 with 650 rows read gives readable_ 650, and rows from 650 on
    // show blank until they are removed.
    readable_ = static_cast<int>(std::min<std::int64_t>(read, index.row()));
    auto* self = const_cast<ResultModel*>(this);
    // Queued, so the rows are removed and the handler runs from the event loop rather than inside
    // the view's paint.
    QMetaObject::invokeMethod(
        self,
        [self, failure = std::current_exception(), generation = generation_] {
          self->EndReading(failure, generation);
        },
        Qt::QueuedConnection);
    return QVariant();
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) {
    if (dataSet_ == nullptr || section < 0 || section >= columns_) return QVariant();
    return dataSet_->Fields(section).FieldName();
  }
  return section == currentRow_ ? kCurrentRowMark : QString();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Selectable for the current cell, never editable.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace dbgrid
