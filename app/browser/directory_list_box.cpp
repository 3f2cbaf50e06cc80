/*
 * Shows the browser model's folder rows in a one-column list view. Each FolderChanged refills the
 * row model with the rows' texts and selects the last row before the subfolders. The delegate asks
 * LookOf for each row's glyph, indent and text. Enter and double-click lead to OpenSelected, which
 * passes the selected row's path to the model's OpenFolder; a double-click asks OnDblClick first.
 * Showing the widget calls CreateHandle, which asks the model to show its folder.
 */
#include "app/browser/directory_list_box.h"

#include <QKeyEvent>

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListView(parent), model_(new browser::RowModel(this)) {
  browser::SetUpRowList(this, model_);
  setItemDelegate(new browser::RowDelegate(
      this, [this](int row) { return LookOf(row); }, [this] { return ItemHeight(); }));
  SetBrowser(new browser::BrowserModel(this));
}

void TDirectoryListBox::SetBrowser(browser::BrowserModel* model) {
  // When SwitchBrowser returns false, nothing is connected. Otherwise the list follows the new
  // model and is refilled at once, without waiting for its next FolderChanged.
  if (!browser::SwitchBrowser(this, &browser_, model)) return;
  connect(browser_, &browser::BrowserModel::FolderChanged, this, &TDirectoryListBox::ShowRows);
  ShowRows();
}

void TDirectoryListBox::ShowRows() {
  QStringList texts;
  for (const browser::FolderRow& row : browser_->Rows().rows) texts.append(row.text);
  model_->SetRows(std::move(texts));
  // This selects the current folder's row, or the share root's row when there is no current folder
  // row.
  SelectRow(browser_->Rows().lastBeforeSubfolders);
}

int TDirectoryListBox::ItemHeight() const {
  // The + 1 keeps a pixel under the open-folder glyph when the font is smaller. For example, a
  // 13-pixel font and a 15-pixel glyph give rows 16 high.
  return qMax(fontMetrics().height(),
              browser::GlyphPixmap(browser::Glyph::kOpenFolder).height() + 1);
}

int TDirectoryListBox::SelectedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TDirectoryListBox::SelectRow(int index) {
  setCurrentIndex(model_->index(index, 0));
}

void TDirectoryListBox::OpenSelected() {
  const int selected = SelectedRow();
  if (selected < 0) return;
  OpenFolder(RowPath(selected));
}

void TDirectoryListBox::DblClick() {
  // A handler that returns false stops the opening. With no handler set, the row always opens.
  if (OnDblClick && !OnDblClick(this)) return;
  OpenSelected();
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  DblClick();
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  // Enter and Return are consumed here and never reach the list view.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenSelected();
    return;
  }
  QListView::keyPressEvent(event);
}

void TDirectoryListBox::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  CreateHandle();
}

void TDirectoryListBox::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  // Rows have uniform size, so a font change must redo the layout for the new ItemHeight.
  if (event->type() == QEvent::FontChange) doItemsLayout();
}

browser::RowLook TDirectoryListBox::LookOf(int row) const {
  browser::RowLook look;
  if (row < 0 || row >= RowCount()) return look;
  const browser::FolderRow& folder = Row(row);
  // Text is lower-cased only when the volume neither preserves nor distinguishes case.
  look.text = !PreservesCase() && !CaseSensitive() ? folder.text.toLower() : folder.text;
  switch (folder.kind) {
    case browser::FolderKind::kOpen: look.glyph = browser::Glyph::kOpenFolder; break;
    case browser::FolderKind::kCurrent: look.glyph = browser::Glyph::kCurrentFolder; break;
    case browser::FolderKind::kClosed: look.glyph = browser::Glyph::kClosedFolder; break;
  }
  const int last = browser_->Rows().lastBeforeSubfolders;
  // Ancestors indent by their depth, and every subfolder sits one step past the current folder.
  // With last = 2, rows 0 to 2 start at 2, 6 and 10, and each subfolder starts at 14.
  const int step = row <= last ? row : last + 1;
  look.glyphLeft = 2 + 4 * step;
  look.textGap = 4;
  look.centreText = false;
  return look;
}
