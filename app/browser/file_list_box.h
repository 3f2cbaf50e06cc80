// The file list: the plain files of its directory whose names match its
// mask ("*.*" unless set; several patterns separated by ";"), hidden and
// system files left out, in ascending order, case ignored. Steered by a
// directory list.
//
// Reading the rows first enters the list's directory and lists it; a failure
// of either is thrown (platform::EInOutError) before the rows are touched,
// and a new directory that fails so is not taken. From the
// moment a name lands at index 100 until the reading ends the pointer is the
// hourglass; the previous pointer comes back on every way out.
#pragma once

#include <QListView>
#include <QPointer>

#include <functional>

#include "app/browser/row_model.h"

class TDirectoryListBox;

class TFileListBox : public QListView {
  Q_OBJECT

 public:
  // Takes the process's current directory.
  explicit TFileListBox(QWidget* parent = nullptr);
  ~TFileListBox() override;

  // Runs on a double-click; the file itself plays no part.
  std::function<void(QObject* sender)> OnDblClick;

  TDirectoryListBox* DirList() const;

  const QString& Directory() const { return directory_; }
  // Takes `directory` when it differs, case ignored: the previous directory
  // is made current again if it still exists, the new one is entered, and
  // the rows are read again.
  void SetDirectory(const QString& directory);

  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask);

  // Reads the rows; done at creation and on each change of directory or
  // mask, by nothing else.
  void ReadFileNames();

  // Reads the rows, once.
  void CreateHandle();

  const QStringList& Rows() const { return model_->Rows(); }
  int SelectedRow() const;
  void SelectRow(int index);

  void DblClick();

  // The font's text height.
  int ItemHeight() const;

  // The row index at which a landing name shows the hourglass.
  static constexpr qsizetype kBusyIndex = 100;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TDirectoryListBox;

  QPointer<TDirectoryListBox> dirList_;
  browser::RowModel* model_;
  QString directory_;
  QString mask_ = QStringLiteral("*.*");
  int lastSelected_ = -1;
  bool created_ = false;
};
