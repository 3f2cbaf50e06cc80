#include "app/browser/directory_list_box.h"

#include <QKeyEvent>

#include "app/browser/drive_combo_box.h"
#include "app/browser/enter_directory.h"
#include "app/browser/file_list_box.h"
#include "app/browser/row_painting.h"
#include "platform/collate.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/listing.h"

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListView(parent), model_(new browser::RowModel(this)) {
  directory_ = platform::GetCurrentDir();
  browser::SetUpRowList(this, model_);
  setItemDelegate(new browser::RowDelegate(
      this, [this](int row) { return LookOf(row); }, [this] { return ItemHeight(); }));
}

TDirectoryListBox::~TDirectoryListBox() {
  if (driveCombo_ != nullptr) driveCombo_->dirList_ = nullptr;
  if (fileList_ != nullptr) fileList_->dirList_ = nullptr;
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
  if (fileList_ == list) return;
  if (fileList_ != nullptr) fileList_->dirList_ = nullptr;
  fileList_ = list;
  if (list != nullptr) {
    if (list->dirList_ != nullptr) list->dirList_->fileList_ = nullptr;
    list->dirList_ = this;
  }
}

TFileListBox* TDirectoryListBox::FileList() const { return fileList_; }

TDriveComboBox* TDirectoryListBox::DriveCombo() const { return driveCombo_; }

int TDirectoryListBox::ItemHeight() const {
  return qMax(fontMetrics().height(),
              browser::GlyphPixmap(browser::Glyph::kOpenFolder).height() + 1);
}

void TDirectoryListBox::CreateHandle() {
  if (created_) return;
  created_ = true;
  BuildRows(directory_);
}

int TDirectoryListBox::SelectedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TDirectoryListBox::SelectRow(int index) {
  setCurrentIndex(model_->index(index, 0));
}

bool TDirectoryListBox::SameDirectory(const QString& a, const QString& b) const {
  if (caseSensitive_) return platform::CompareNames(a, b) == 0;
  return a.toLower() == b.toLower();
}

void TDirectoryListBox::BuildRows(const QString& directory) {
  // Everything is gathered first and shown in one step, without repainting
  // in between; a folder that cannot be listed changes nothing.
  browser::FolderRows rows = browser::AncestorRows(directory);
  platform::VolumeInfo volume;
  const bool flagsRead =
      platform::GetVolumeInformation(browser::RootOf(rows), &volume) == platform::kOk;
  std::vector<platform::FoundEntry> entries;
  if (platform::ErrorCode error =
          platform::FindFolders(directory, QStringLiteral("*.*"), &entries,
                                platform::kAttrDirectory | platform::kAttrHidden |
                                    platform::kAttrSystem);
      error != platform::kOk) {
    throw platform::EInOutError(static_cast<int>(error));
  }
  QStringList folders;
  for (platform::FoundEntry& entry : entries) {
    const unsigned a = entry.attributes;
    if ((a & platform::kAttrDirectory) == 0) continue;
    if ((a & (platform::kAttrHidden | platform::kAttrSystem)) != 0) continue;
    folders.append(std::move(entry.name));
  }
  platform::SortNamesIgnoringCase(&folders, true);
  QStringList texts;
  for (const browser::FolderRow& row : rows.rows) texts.append(row.text);
  for (QString& folder : folders) {
    texts.append(folder);
    rows.rows.push_back({std::move(folder), browser::FolderKind::kClosed});
  }
  preservesCase_ = flagsRead && (volume.casePreserved || volume.caseSensitive);
  caseSensitive_ = flagsRead && volume.caseSensitive;
  directory_ = directory;
  rows_ = std::move(rows);
  model_->SetRows(std::move(texts));
  SelectRow(rows_.lastBeforeSubfolders);
}

void TDirectoryListBox::Change() {
  if (fileList_ != nullptr) fileList_->SetDirectory(directory_);
}

void TDirectoryListBox::DriveChange(QChar letter) {
  if (!directory_.isEmpty() && letter.toLower() == directory_[0].toLower()) return;
  const QString saved = platform::GetCurrentDir();
  browser::EnterDirectory(QString(letter) + u':');
  if (!buildOnDriveChange_) {
    directory_ = platform::GetCurrentDir();
    return;
  }
  try {
    BuildRows(platform::GetCurrentDir());
  } catch (...) {
    PutBack(saved);
    throw;
  }
  Change();
}

void TDirectoryListBox::PutBack(const QString& currentDir) {
  if (platform::DirectoryExists(currentDir)) platform::SetCurrentDir(currentDir);
}

void TDirectoryListBox::OpenFolder(const QString& path) {
  if (path.isEmpty() || SameDirectory(path, directory_)) return;

  // Check by entering: the drive if it exists, the parent, the folder.
  const QString saved = platform::GetCurrentDir();
  const QString drive = browser::DrivePartOf(path);
  if (!drive.isEmpty() && platform::DirectoryExists(drive + u'\\')) {
    platform::SetCurrentDir(drive + u'\\');
  }
  platform::ErrorCode error = platform::SetCurrentDir(browser::ParentOf(path));
  if (error == platform::kOk) error = platform::SetCurrentDir(path);
  if (platform::DirectoryExists(saved)) platform::SetCurrentDir(saved);
  if (error != platform::kOk) throw platform::EInOutError(static_cast<int>(error));

  // Until the new folder's rows are read the list stays on the folder it
  // shows: a folder that can be entered but not listed is never shown under
  // the old rows.
  const QString shown = directory_;
  try {
    if (drive.toLower() != browser::DrivePartOf(directory_).toLower() && path.size() >= 2 &&
        path[1] == u':') {
      buildOnDriveChange_ = false;
      struct Restore {
        bool* flag;
        ~Restore() { *flag = true; }
      } restore{&buildOnDriveChange_};
      if (driveCombo_ != nullptr) {
        driveCombo_->SetDrive(path[0]);
      } else {
        DriveChange(path[0]);
      }
    }
    PutBack(directory_);
    browser::EnterDirectory(path);
    BuildRows(platform::GetCurrentDir());
  } catch (...) {
    directory_ = shown;
    PutBack(saved);
    throw;
  }
  Change();
}

void TDirectoryListBox::OpenSelected() {
  const int selected = SelectedRow();
  if (selected < 0) return;
  OpenFolder(RowPath(selected));
}

void TDirectoryListBox::DblClick() {
  if (OnDblClick && !OnDblClick(this)) return;
  OpenSelected();
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  DblClick();
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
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
  if (event->type() == QEvent::FontChange) doItemsLayout();
}

browser::RowLook TDirectoryListBox::LookOf(int row) const {
  browser::RowLook look;
  if (row < 0 || row >= RowCount()) return look;
  const browser::FolderRow& folder = Row(row);
  look.text = !preservesCase_ && !caseSensitive_ ? folder.text.toLower() : folder.text;
  switch (folder.kind) {
    case browser::FolderKind::kOpen: look.glyph = browser::Glyph::kOpenFolder; break;
    case browser::FolderKind::kCurrent: look.glyph = browser::Glyph::kCurrentFolder; break;
    case browser::FolderKind::kClosed: look.glyph = browser::Glyph::kClosedFolder; break;
  }
  const int step = row <= rows_.lastBeforeSubfolders ? row : rows_.lastBeforeSubfolders + 1;
  look.glyphLeft = 2 + 4 * step;
  look.textGap = 4;
  look.centreText = false;
  return look;
}
