// What the directory browser shows: the drive, the folder with its rows, and
// the file list's folder, mask and rows. The drive list, the directory list
// and the file list observe one model and draw it; the model is the only
// place that enters a folder.
//
// Every move checks that its folder can be entered, without entering it, and
// reads its rows; only then does the folder become the process's current
// directory, once. A failure is thrown (platform::EInOutError, the system's
// code); a folder that fails its check or its reading leaves the current
// directory as it was.
//   - Choosing a drive selects it first; when entering it fails, the drive
//     stays selected while the folder and the files stay as they were, and
//     choosing the same drive again does nothing.
//   - Opening a folder checks it as entering its parent and then it from its
//     drive's root would, then takes its name from the current directory
//     (from the new drive's folder after a change of drive); a folder that
//     cannot be entered or listed leaves the folder, its rows and the files
//     as they were. Afterwards the current directory is the opened folder.
//   - Reading the files checks their folder as entering it would and lists
//     it by its name, leaving the current directory where it is; a failure
//     of either comes before the rows are replaced, and after a move it
//     leaves the files on their folder while the move stays made. From the
//     moment a name lands at index 100 until the reading ends the pointer is
//     the hourglass.
// Each part is built when its control is first shown (the Show... calls);
// until then the file rows are not read.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "app/browser/directory_rows.h"
#include "app/browser/drive_entries.h"

namespace browser {

class BrowserModel : public QObject {
  Q_OBJECT

 public:
  // Takes the process's current directory as the drive, folder and file
  // folder.
  explicit BrowserModel(QObject* parent = nullptr);

  // --- Drive ---
  // Letter case of the drive entries; lower case unless set before they are
  // built.
  void SetTextCase(TextCase textCase) { textCase_ = textCase; }
  // Builds the entries once and selects the drive.
  void ShowDrives();
  // Builds the entries again and selects the drive.
  void BuildDrives();
  const std::vector<DriveEntry>& DriveEntries() const { return entries_; }
  // The selected drive in the entries' letter case, or the separator when
  // started on a network path (no entry selected then).
  QChar Drive() const { return drive_; }
  // The entry of the selected drive, or -1.
  int DriveEntryIndex() const { return driveEntry_; }
  // Makes `letter` the selected drive and enters it unless the folder is on
  // it already. Does nothing when an entry is selected and it is that drive.
  void ChooseDrive(QChar letter);

  // --- Folder ---
  // Reads the folder's rows, once.
  void ShowFolder();
  // Absolute, as the system reports it, without a trailing separator except
  // at a root (C:\).
  const QString& Folder() const { return folder_; }
  const FolderRows& Rows() const { return rows_; }
  QString RowPath(int index) const { return browser::RowPath(folder_, rows_, index); }
  // Flags of the folder's volume.
  bool PreservesCase() const { return preservesCase_; }
  bool CaseSensitive() const { return caseSensitive_; }
  // Does nothing for an empty path or the folder itself; changes the drive
  // first when `path` is on another one.
  void OpenFolder(const QString& path);

  // --- Files ---
  // Reads the file rows, once.
  void ShowFiles();
  const QString& FileFolder() const { return fileFolder_; }
  // Patterns separated by ";", "*.*" unless set.
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask);
  // Plain files matching the mask, hidden and system files left out, in
  // ascending order, case ignored.
  const QStringList& Files() const { return files_; }
  // Reads the file rows again.
  void ReadFiles();

  // The row index at which a landing name shows the hourglass.
  static constexpr qsizetype kBusyIndex = 100;

 signals:
  void DrivesChanged();   // entries built
  void DriveChanged();    // drive selected
  void FolderChanged();   // folder and rows
  void FilesChanged();    // file rows read

 private:
  // Selects `letter` and its entry; false when an entry is selected and it
  // is that drive already.
  bool SelectDrive(QChar letter);
  // The folder that choosing drive `letter` enters, as the system spells it,
  // or empty when the folder is on that drive already; throws when it
  // cannot be entered.
  QString DriveFolder(QChar letter) const;
  // Reads the rows of `directory`, a folder checked as the current
  // directory would take it; only when that succeeds does it become the
  // folder, with those rows, and when `enter` the current directory too.
  void ReadFolder(const QString& directory, bool enter);
  // The file folder follows the folder.
  void PassOn();
  void SetFileFolder(const QString& directory);
  bool SameFolder(const QString& a, const QString& b) const;

  TextCase textCase_ = TextCase::kLowerCase;
  std::vector<DriveEntry> entries_;
  QChar drive_;
  int driveEntry_ = -1;
  bool drivesShown_ = false;

  QString folder_;
  FolderRows rows_;
  bool preservesCase_ = false;
  bool caseSensitive_ = false;
  bool folderShown_ = false;

  QString fileFolder_;
  QString mask_ = QStringLiteral("*.*");
  QStringList files_;
  bool filesShown_ = false;
};

// Moves `view` from the model it draws to `next`: the old model's
// connections to it are dropped, and the old model is deleted when `view`
// owned it. False when `next` is that model already.
bool SwitchBrowser(QObject* view, BrowserModel** current, BrowserModel* next);

}  // namespace browser
