// The directory list: the root, the ancestors and the current folder of its
// current directory as open folders, then the subfolders as closed ones. It
// steers a file list, and is steered by a drive list.
//
// Every move changes the process's current directory: after opening a
// folder, the process's current directory is that folder. A failed change
// throws platform::EInOutError with the system's code and leaves the list's
// directory and rows as they were; so does a folder that can be entered but
// not listed, and the process's current directory is put back.
#pragma once

#include <QListView>
#include <QPointer>

#include <functional>

#include "app/browser/directory_rows.h"
#include "app/browser/row_model.h"
#include "app/browser/row_painting.h"

class TDriveComboBox;
class TFileListBox;

class TDirectoryListBox : public QListView {
  Q_OBJECT

 public:
  // Takes the process's current directory.
  explicit TDirectoryListBox(QWidget* parent = nullptr);
  ~TDirectoryListBox() override;

  // Runs on a double-click, before the list opens the selected row; false
  // ends the double-click there (its handler failed), and the row stays
  // unopened.
  std::function<bool(QObject* sender)> OnDblClick;

  void SetFileList(TFileListBox* list);
  TFileListBox* FileList() const;
  TDriveComboBox* DriveCombo() const;

  // The current directory: absolute, as the system reports it, without a
  // trailing separator except at a root (C:\).
  const QString& Directory() const { return directory_; }

  // Opens a folder: does nothing for an empty path or the current
  // directory; checks `path` by entering it (the process's current
  // directory is put back), changes the drive through the drive list when it
  // differs, enters the folder, builds the rows and tells the file list.
  void OpenFolder(const QString& path);
  // Opens the selected row (Enter).
  void OpenSelected();
  // A double-click: the handler, then the selected row is opened.
  void DblClick();
  // The drive list chose `letter`: enters that drive unless the current
  // directory is on it already.
  void DriveChange(QChar letter);

  // Builds the rows, once.
  void CreateHandle();

  int RowCount() const { return static_cast<int>(rows_.rows.size()); }
  const browser::FolderRow& Row(int index) const {
    return rows_.rows[static_cast<std::size_t>(index)];
  }
  QString RowPath(int index) const { return browser::RowPath(directory_, rows_, index); }
  // Selected row, or -1.
  int SelectedRow() const;
  void SelectRow(int index);

  // Flags of the current volume.
  bool PreservesCase() const { return preservesCase_; }
  bool CaseSensitive() const { return caseSensitive_; }

  // The larger of the font's text height and OPENFOLDER's height + 1.
  int ItemHeight() const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TDriveComboBox;
  friend class TFileListBox;
  // Reads the rows of `directory`; only when that succeeds does it become
  // the list's directory, with those rows.
  void BuildRows(const QString& directory);
  void Change();
  // Makes `currentDir` the process's current directory again if it exists.
  static void PutBack(const QString& currentDir);
  bool SameDirectory(const QString& a, const QString& b) const;
  browser::RowLook LookOf(int row) const;

  QPointer<TDriveComboBox> driveCombo_;
  QPointer<TFileListBox> fileList_;
  browser::RowModel* model_;
  QString directory_;
  browser::FolderRows rows_;
  bool preservesCase_ = false;
  bool caseSensitive_ = false;
  bool buildOnDriveChange_ = true;
  bool created_ = false;
};
