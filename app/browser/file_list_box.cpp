/*
 * Shows the browser model's file names in a one-column list. Each FilesChanged replaces the rows
 * with the model's Files and clears the selection. The delegate draws each row as plain text 2
 * pixels from the left, with no glyph. A double-click only calls OnDblClick.
 */
#include "app/browser/file_list_box.h"

#include <QEvent>

#include "app/browser/row_painting.h"

TFileListBox::TFileListBox(QWidget* parent)
    : QListView(parent), model_(new browser::RowModel(this)) {
  browser::SetUpRowList(this, model_);
  setItemDelegate(new browser::RowDelegate(
      this,
      [this](int row) {
        browser::RowLook look;
        // An out-of-range row draws with an empty text.
        if (row >= 0 && row < Rows().size()) look.text = Rows()[row];
        look.textLeftWithoutGlyph = 2;
        return look;
      },
      [this] { return ItemHeight(); }));
  SetBrowser(new browser::BrowserModel(this));
}

void TFileListBox::SetBrowser(browser::BrowserModel* model) {
  // When SwitchBrowser returns false, nothing is connected. Otherwise the rows are refilled from
  // the new model at once.
  if (!browser::SwitchBrowser(this, &browser_, model)) return;
  connect(browser_, &browser::BrowserModel::FilesChanged, this, &TFileListBox::ShowRows);
  ShowRows();
}

void TFileListBox::ShowRows() {
  model_->SetRows(browser_->Files());
  // No row is selected after a read.
  SelectRow(-1);
}

int TFileListBox::ItemHeight() const { return fontMetrics().height(); }

int TFileListBox::SelectedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TFileListBox::SelectRow(int index) {
  if (index < 0) {
    // A negative index clears the selection rather than moving the current row.
    selectionModel()->clear();
    return;
  }
  setCurrentIndex(model_->index(index, 0));
}

void TFileListBox::DblClick() {
  // Without a handler, a double-click does nothing beyond the list view's own handling.
  if (OnDblClick) OnDblClick(this);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  DblClick();
}

void TFileListBox::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  // Showing calls CreateHandle, which asks the model for its files.
  CreateHandle();
}

void TFileListBox::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange) doItemsLayout();
}
