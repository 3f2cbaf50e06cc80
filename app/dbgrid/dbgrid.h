// `TDBGrid`: the read-only data grid over a data source's data set.
//
// One column per field of the data set, in field order, titled with the
// field names in the title font; an indicator column at the left marks the
// current row; lines between cells; Tab moves from cell to cell; columns can
// be widened, narrowed and moved with the mouse. Nothing can be edited,
// inserted or deleted. Cells show values as text (tables::TQuery::TextAt): integers
// in decimal, dates in the locale's short date format, text as stored, nulls
// blank. Rows are read only when shown (see result_model.h).
//
// The grid follows its data set: when the set opens or closes the grid takes
// its fields and rows afresh and gives every column its default width.
//
// Lifetime: the data source and its data set must outlive the binding;
// unbind with SetDataSource(nullptr) before destroying them first.
#pragma once

#include <QFont>
#include <QTableView>

#include <exception>
#include <functional>

#include "tables/dataset.h"

namespace dbgrid {

class ResultModel;

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  // Binds the grid to `source`'s data set (nullptr: shows nothing).
  void SetDataSource(tables::TDataSource* source);
  tables::TDataSource* DataSource() const { return source_; }

  // The font of the title row; the cells use the widget's font.
  void SetTitleFont(const QFont& font);
  QFont TitleFont() const;

  // The row the indicator marks (-1: none).
  int CurrentRow() const;

  // Where a row that fails to be read while the grid paints is reported,
  // once, after the paint (see result_model.h); the grid keeps the rows it
  // has read.
  void SetReadFailureHandler(std::function<void(std::exception_ptr)> handler);

  // Default width of a column: (w - o) * d + o + 4 pixels, with w the width
  // of "0" and o the overhang of the cell font, d the field's display width
  // in characters; the title's width in the title font + 4 when that is
  // wider.
  static int DefaultColumnWidth(const QFont& cellFont, const QFont& titleFont,
                                const QString& title, int displayWidth);

 private:
  void ApplyDefaultWidths();

  tables::TDataSource* source_ = nullptr;
  ResultModel* model_ = nullptr;
};

}  // namespace dbgrid
