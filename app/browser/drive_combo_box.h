// The drive list: a drop-down list of the browser's drive entries, not typed
// into. Choosing an entry chooses its drive in the browser model (see
// browser_model.h): the entry stays selected even when entering the drive
// fails, and choosing it again then does nothing.
//
// The entries are built once, when the control is first shown (or by
// CreateHandle); drives added later are not shown.
#pragma once

#include <QComboBox>

#include <vector>

#include "app/browser/browser_model.h"
#include "app/browser/row_painting.h"

class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Observes a browser model of its own until SetBrowser gives it another.
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // The model this list draws; not owned.
  void SetBrowser(browser::BrowserModel* model);
  browser::BrowserModel* Browser() const { return browser_; }

  // Letter case of the entries; lower case unless set before creation.
  void SetTextCase(browser::TextCase textCase) { browser_->SetTextCase(textCase); }

  // The selected drive in the entries' letter case, or the separator when
  // the list was created on a network path (no entry highlighted then).
  QChar Drive() const { return browser_->Drive(); }
  // Makes `letter` the selected drive, as choosing its entry does.
  void SetDrive(QChar letter) { browser_->ChooseDrive(letter); }

  // What the operator does: selects entry `index`, then the change runs.
  void ChooseEntry(int index);

  // Builds the entries and selects the drive, once.
  void CreateHandle() { browser_->ShowDrives(); }
  // Builds the entries again and selects the drive.
  void BuildList() { browser_->BuildDrives(); }
  const std::vector<browser::DriveEntry>& Entries() const { return browser_->DriveEntries(); }

  // The larger of the font's text height and FLOPPY's height.
  int ItemHeight() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowEntries();
  void ShowDrive();
  void Change();
  browser::RowLook LookOf(int index) const;

  browser::BrowserModel* browser_ = nullptr;
};
