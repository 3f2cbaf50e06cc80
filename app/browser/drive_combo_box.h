// The drive list: a drop-down list of the drives, not typed into, that
// steers a directory list.
//
// Its entries are built once, when the control is first shown (or by
// CreateHandle); drives added later are not shown. Choosing an entry makes
// its letter the selected drive and tells the directory list, which enters
// that drive; when entering fails the new entry stays selected while the
// lists keep the old folder, and choosing the same entry again does nothing.
#pragma once

#include <QComboBox>
#include <QPointer>

#include <vector>

#include "app/browser/drive_entries.h"
#include "app/browser/row_painting.h"

class TDirectoryListBox;

class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Takes the drive of the process's current directory.
  explicit TDriveComboBox(QWidget* parent = nullptr);
  ~TDriveComboBox() override;

  // The list this control steers; the list holds the link back.
  void SetDirList(TDirectoryListBox* list);
  TDirectoryListBox* DirList() const;

  // Letter case of the entries; lower case unless set before creation.
  void SetTextCase(browser::TextCase textCase) { textCase_ = textCase; }

  // The selected drive in the entries' letter case, or the separator when
  // the list was created on a network path (no entry highlighted then).
  QChar Drive() const { return drive_; }
  // Makes `letter` the selected drive, as choosing its entry does. Does
  // nothing when an entry is selected and it is the same drive. Throws
  // platform::EInOutError when the directory list cannot enter the drive.
  void SetDrive(QChar letter);

  // What the operator does: selects entry `index`, then the change runs.
  void ChooseEntry(int index);

  // Builds the entries and selects the drive, once.
  void CreateHandle();
  // Builds the entries again and selects the drive.
  void BuildList();
  const std::vector<browser::DriveEntry>& Entries() const { return entries_; }

  // The larger of the font's text height and FLOPPY's height.
  int ItemHeight() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TDirectoryListBox;
  void OnActivated(int index);
  void Change();
  browser::RowLook LookOf(int index) const;

  QPointer<TDirectoryListBox> dirList_;
  browser::TextCase textCase_ = browser::TextCase::kLowerCase;
  QChar drive_;
  std::vector<browser::DriveEntry> entries_;
  bool created_ = false;
};
