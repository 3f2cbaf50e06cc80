// The file list: draws the browser's file rows, the plain files of its
// folder that match its mask, one row selectable. The rows are the browser
// model's (see browser_model.h for reading them and how failures leave
// them); a double-click runs the handler, the file itself plays no part.
#pragma once

#include <QListView>

#include <functional>

#include "app/browser/browser_model.h"
#include "app/browser/row_model.h"

class TFileListBox : public QListView {
  Q_OBJECT

 public:
  // Observes a browser model of its own until SetBrowser gives it another.
  explicit TFileListBox(QWidget* parent = nullptr);

  // Runs on a double-click; the file itself plays no part.
  std::function<void(QObject* sender)> OnDblClick;

  // The model this list draws; not owned.
  void SetBrowser(browser::BrowserModel* model);
  browser::BrowserModel* Browser() const { return browser_; }

  const QString& Directory() const { return browser_->FileFolder(); }

  const QString& Mask() const { return browser_->Mask(); }
  void SetMask(const QString& mask) { browser_->SetMask(mask); }

  // Reads the rows; done at creation and on each change of directory or
  // mask, by nothing else.
  void ReadFileNames() { browser_->ReadFiles(); }

  // Reads the rows, once.
  void CreateHandle() { browser_->ShowFiles(); }

  const QStringList& Rows() const { return model_->Rows(); }
  int SelectedRow() const;
  void SelectRow(int index);

  void DblClick();

  // The font's text height.
  int ItemHeight() const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowRows();

  browser::BrowserModel* browser_ = nullptr;
  browser::RowModel* model_;
};
