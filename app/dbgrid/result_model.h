// The table model behind TDBGrid: a read-only view of a tables::TQuery's result.
//
// Nothing is copied: the row count comes from the result's header and each
// cell is read from the query when the view asks for it, so a result of a
// million rows opens at once and only the rows on screen are ever read.
// The view learns the rows in growing steps (canFetchMore/fetchMore: the
// first kFirstRows, then as many again as it has each time it scrolls to
// the end), because a view spends time and memory on every row it knows of.
// The model resets whenever its data set opens or closes.
//
// A row that cannot be read while the view paints (the table changed or
// was damaged under the open result) ends the reading: no failure leaves
// data(), the rows read so far stay, the view learns of no others, and the
// failure goes once, after the paint, to the read-failure handler. Until the
// data set opens again nothing more is read, so no second failure follows.
#pragma once

#include <QAbstractTableModel>

#include <exception>
#include <functional>
#include <limits>
#include <utility>

#include "tables/dataset.h"

namespace dbgrid {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kFirstRows = 1024;

  explicit ResultModel(QObject* parent = nullptr);
  ~ResultModel() override;

  // The data set shown (nullptr: nothing). A tables::TQuery shows its rows; any other
  // data set shows its fields and no rows.
  void SetDataSet(tables::TDataSet* dataSet);
  tables::TDataSet* DataSet() const { return dataSet_; }

  // Where a failure to read a row goes (by default nowhere).
  void SetReadFailureHandler(std::function<void(std::exception_ptr)> handler) {
    onReadFailure_ = std::move(handler);
  }

  // The row the indicator marks (-1: none).
  void SetCurrentRow(int row);
  int CurrentRow() const { return currentRow_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // The rows of the result, known to the view or not.
  int TotalRows() const { return total_; }

 private:
  void Reload();
  // After a failed read: keeps the rows read, then hands on the failure.
  void EndReading(const std::exception_ptr& failure, unsigned generation);

  tables::TDataSet* dataSet_ = nullptr;
  tables::TQuery* query_ = nullptr;  // dataSet_ when it is a query
  int rows_ = 0;   // rows the view knows of
  int total_ = 0;  // rows of the result
  int columns_ = 0;
  int currentRow_ = -1;
  // Rows that may be read; after a failed read, the rows read before it.
  mutable int readable_ = std::numeric_limits<int>::max();
  unsigned generation_ = 0;  // counts reloads
  std::function<void(std::exception_ptr)> onReadFailure_;
};

}  // namespace dbgrid
