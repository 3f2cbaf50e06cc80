// The texts of a list's rows as an item model. The controls replace all rows
// in one step, so a rebuilt list repaints once.
#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

namespace browser {

class RowModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  const QStringList& Rows() const { return rows_; }
  void SetRows(QStringList rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
    if (role == Qt::DisplayRole) return rows_[index.row()];
    return QVariant();
  }

 private:
  QStringList rows_;
};

// The common set-up of the directory and file lists over their row model:
// one column of rows of one height, one selection, no editing, no sideways
// scrolling.
inline void SetUpRowList(QListView* list, RowModel* model) {
  list->setModel(model);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace browser
