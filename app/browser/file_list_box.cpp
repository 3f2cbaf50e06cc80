#include "app/browser/file_list_box.h"

#include <QEvent>

#include <utility>

#include "app/browser/directory_list_box.h"
#include "app/browser/drive_combo_box.h"
#include "app/browser/enter_directory.h"
#include "app/browser/file_rows.h"
#include "app/browser/row_painting.h"
#include "app/browser/screen_cursor.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/listing.h"

TFileListBox::TFileListBox(QWidget* parent)
    : QListView(parent), model_(new browser::RowModel(this)) {
  directory_ = platform::GetCurrentDir();
  browser::SetUpRowList(this, model_);
  setItemDelegate(new browser::RowDelegate(
      this,
      [this](int row) {
        browser::RowLook look;
        if (row >= 0 && row < Rows().size()) look.text = Rows()[row];
        look.textLeftWithoutGlyph = 2;
        return look;
      },
      [this] { return ItemHeight(); }));
}

TFileListBox::~TFileListBox() {
  if (dirList_ != nullptr) dirList_->fileList_ = nullptr;
}

TDirectoryListBox* TFileListBox::DirList() const { return dirList_; }

int TFileListBox::ItemHeight() const { return fontMetrics().height(); }

void TFileListBox::CreateHandle() {
  if (created_) return;
  created_ = true;
  ReadFileNames();
}

void TFileListBox::SetDirectory(const QString& directory) {
  if (directory.compare(directory_, Qt::CaseInsensitive) == 0) return;
  if (platform::DirectoryExists(directory_)) platform::SetCurrentDir(directory_);
  browser::EnterDirectory(directory);
  // A directory whose files cannot be listed leaves the list as it was.
  const QString shown = std::exchange(directory_, platform::GetCurrentDir());
  if (!created_) return;
  try {
    ReadFileNames();
  } catch (...) {
    directory_ = shown;
    throw;
  }
}

void TFileListBox::SetMask(const QString& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  if (created_) ReadFileNames();
}

void TFileListBox::ReadFileNames() {
  browser::EnterDirectory(directory_);
  // The rows are replaced only once every pattern has been listed.
  browser::SortedFileRows rows;
  {
    browser::ScopedCursorRestore restore;
    for (const QString& pattern : mask_.split(u';')) {
      if (pattern.isEmpty()) continue;
      std::vector<platform::FoundEntry> found;
      constexpr unsigned kWanted =
          platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem;
      if (platform::ErrorCode error = platform::FindEntries(directory_, pattern, &found, kWanted);
          error != platform::kOk) {
        throw platform::EInOutError(static_cast<int>(error));
      }
      QStringList names;
      names.reserve(static_cast<qsizetype>(found.size()));
      for (platform::FoundEntry& entry : found) {
        if ((entry.attributes & kWanted) == 0) names.append(std::move(entry.name));
      }
      rows.Insert(std::move(names), [](qsizetype index) {
        if (index == kBusyIndex) browser::ScreenCursor::SetShape(Qt::WaitCursor);
      });
    }
    model_->SetRows(rows.Take());
  }
  lastSelected_ = -1;
  SelectRow(lastSelected_);
}

int TFileListBox::SelectedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TFileListBox::SelectRow(int index) {
  if (index < 0) {
    selectionModel()->clear();
    return;
  }
  setCurrentIndex(model_->index(index, 0));
}

void TFileListBox::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  DblClick();
}

void TFileListBox::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  CreateHandle();
}

void TFileListBox::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange) doItemsLayout();
}
