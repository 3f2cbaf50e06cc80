/*
 * Builds the read-only grid on a QTableView: a ResultModel owned by the grid supplies the cells, a
 * custom vertical header draws the current-row triangle, and the horizontal header holds movable
 * field titles. Changes of the current row flow from the selection model into the model, which
 * repaints the header. Each model reset gives every column its default width again and selects the
 * first cell; resets come from binding or from the data set opening or closing.
 */
#include "app/dbgrid/dbgrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <utility>

#include "app/dbgrid/result_model.h"

namespace dbgrid {

namespace {

// Width of the indicator column, pixels.
constexpr int kIndicatorWidth = 11;

// The indicator column: a blank header cell per row, with a small solid
// triangle pointing right at the current row.
class IndicatorHeader : public QHeaderView {
 public:
  explicit IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

 protected:
  // Every row's cell is a button-coloured box with a dark line at its right and bottom. Only the
  // section equal to the model's current row gets the solid triangle, 4 px wide and 8 px tall
  // around the cell's centre.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().dark().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const auto* results = static_cast<const ResultModel*>(model());
    if (results != nullptr && logicalIndex == results->CurrentRow()) {
      const QPoint c = rect.center();
      QPolygon mark({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                     QPoint(c.x() - 2, c.y() + 4)});
      painter->setPen(Qt::NoPen);
      painter->setBrush(palette().windowText());
      painter->drawPolygon(mark);
    }
    painter->restore();
  }
};

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new ResultModel(this)) {
  setVerticalHeader(new IndicatorHeader(this));
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTabKeyNavigation(true);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);

  QHeaderView* titles = horizontalHeader();
  titles->setSectionsMovable(true);
  titles->setSectionResizeMode(QHeaderView::Interactive);
  titles->setStretchLastSection(false);
  titles->setHighlightSections(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Uniform rows: the view never measures a row, so a million rows cost
  // nothing until shown.
  QHeaderView* rows = verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setFixedWidth(kIndicatorWidth);
  rows->setHighlightSections(false);
  // Rows are the font's height + 5: a 13 px font gives 18 px rows.
  rows->setDefaultSectionSize(fontMetrics().height() + 5);

  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    ApplyDefaultWidths();
    if (model_->rowCount() > 0 && model_->columnCount() > 0) {
      // Selecting cell (0,0) fires currentRowChanged, so the indicator lands on the first row
      // after each reset. An empty result or a set without columns selects nothing.
      setCurrentIndex(model_->index(0, 0));
    }
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) { model_->SetCurrentRow(now.isValid() ? now.row() : -1); });
}

// Unbinding here stops the model from listening to the data set and resets it to empty while the
// grid is still whole.
TDBGrid::~TDBGrid() { model_->SetDataSet(nullptr); }

void TDBGrid::SetDataSource(tables::TDataSource* source) {
  source_ = source;
  model_->SetDataSet(source != nullptr ? source->DataSet() : nullptr);
}

void TDBGrid::SetTitleFont(const QFont& font) {
  horizontalHeader()->setFont(font);
  ApplyDefaultWidths();
}

QFont TDBGrid::TitleFont() const { return horizontalHeader()->font(); }

int TDBGrid::CurrentRow() const { return model_->CurrentRow(); }

void TDBGrid::SetReadFailureHandler(std::function<void(std::exception_ptr)> handler) {
  model_->SetReadFailureHandler(std::move(handler));
}

int TDBGrid::DefaultColumnWidth(const QFont& cellFont, const QFont& titleFont,
                                const QString& title, int displayWidth) {
  const QFontMetrics cell(cellFont);
  // Example: a "0" 7 px wide and a display width of 10 give 74 px. A title 30 px wide gives 34 px,
  // so the column gets 74.
  const int w = cell.horizontalAdvance(QLatin1Char('0'));
  // Qt draws every style from real outlines: no synthesised bold or italic
  // adds an overhang to the characters.
  const int byValue = w * displayWidth + 4;
  const int byTitle = QFontMetrics(titleFont).horizontalAdvance(title) + 4;
  return std::max(byValue, byTitle);
}

void TDBGrid::ApplyDefaultWidths() {
  tables::TDataSet* set = model_->DataSet();
  if (set == nullptr || !set->Active()) return;
  // Bounded by both counts, so a field beyond the model's columns is never sized.
  for (int i = 0; i < set->FieldCount() && i < model_->columnCount(); ++i) {
    const tables::TField& field = set->Fields(i);
    setColumnWidth(i, DefaultColumnWidth(font(), TitleFont(), field.FieldName(), field.DisplayWidth()));
  }
}

}  // namespace dbgrid
