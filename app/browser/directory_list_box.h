// The directory list: draws the browser's folder rows, the root, the
// ancestors and the current folder as open folders, then the subfolders as
// closed ones. Enter opens the selected row; a double-click runs its handler
// first. Opening is the browser model's; see browser_model.h for what a move
// does to the process's current directory and how failures leave it.
#pragma once

#include <QListView>

#include <functional>

#include "app/browser/browser_model.h"
#include "app/browser/row_model.h"
#include "app/browser/row_painting.h"

class TDirectoryListBox : public QListView {
  Q_OBJECT

 public:
  // Observes a browser model of its own until SetBrowser gives it another.
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // Runs on a double-click, before the list opens the selected row; false
  // ends the double-click there (its handler failed), and the row stays
  // unopened.
  std::function<bool(QObject* sender)> OnDblClick;

  // The model this list draws; not owned.
  void SetBrowser(browser::BrowserModel* model);
  browser::BrowserModel* Browser() const { return browser_; }

  // The current directory: absolute, as the system reports it, without a
  // trailing separator except at a root (C:\).
  const QString& Directory() const { return browser_->Folder(); }

  void OpenFolder(const QString& path) { browser_->OpenFolder(path); }
  // Opens the selected row (Enter).
  void OpenSelected();
  // A double-click: the handler, then the selected row is opened.
  void DblClick();

  // Builds the rows, once.
  void CreateHandle() { browser_->ShowFolder(); }

  int RowCount() const { return static_cast<int>(browser_->Rows().rows.size()); }
  const browser::FolderRow& Row(int index) const {
    return browser_->Rows().rows[static_cast<std::size_t>(index)];
  }
  QString RowPath(int index) const { return browser_->RowPath(index); }
  // Selected row, or -1.
  int SelectedRow() const;
  void SelectRow(int index);

  // Flags of the current volume.
  bool PreservesCase() const { return browser_->PreservesCase(); }
  bool CaseSensitive() const { return browser_->CaseSensitive(); }

  // The larger of the font's text height and OPENFOLDER's height + 1.
  int ItemHeight() const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowRows();
  browser::RowLook LookOf(int row) const;

  browser::BrowserModel* browser_ = nullptr;
  browser::RowModel* model_;
};
