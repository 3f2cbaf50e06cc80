#include "app/browser/browser_model.h"

#include <utility>

#include "app/browser/file_rows.h"
#include "app/browser/screen_cursor.h"
#include "platform/collate.h"
#include "platform/current_dir.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/listing.h"
#include "platform/winpath.h"

namespace browser {

namespace {

// The failure for the system's code, naming the folder it concerns: the code
// alone would not say which of the folders on the way it was.
// The process's view of drives and folders, which the browser moves in.
platform::Environment& Env() { return platform::Environment::Current(); }

void ThrowIfFailed(platform::ErrorCode error, const QString& folder) {
  if (error != platform::kOk) throw platform::EInOutError::ForFile(static_cast<int>(error), folder);
}

// The folder that entering `path` from `base` would make current, checked
// without entering it; the system's code is thrown when it cannot be entered,
// naming `path` (or `named`: the folder asked for, when `path` is a step on
// the way to it).
QString Checked(const QString& path, const QString& base, const QString& named = QString()) {
  QString directory;
  ThrowIfFailed(platform::CheckDirectory(Env(), path, base, &directory),
                named.isEmpty() ? platform::winpath::Expand(path, base) : named);
  return directory;
}

}  // namespace

BrowserModel::BrowserModel(QObject* parent) : QObject(parent) {
  folder_ = Env().CurrentDirectory();
  fileFolder_ = folder_;
  drive_ = folder_.isEmpty() ? QChar() : folder_[0].toLower();
}

// --- Drive ---

void BrowserModel::ShowDrives() {
  if (drivesShown_) return;
  drivesShown_ = true;
  BuildDrives();
}

void BrowserModel::BuildDrives() {
  entries_ = BuildDriveEntries(Env().Layout(), textCase_);
  driveEntry_ = -1;
  emit DrivesChanged();
  ChooseDrive(drive_);
}

void BrowserModel::ChooseDrive(QChar letter) {
  if (!SelectDrive(letter)) return;
  const QString directory = DriveFolder(drive_);
  if (directory.isEmpty()) return;
  ReadFolder(directory, true);
  PassOn();
}

bool BrowserModel::SelectDrive(QChar letter) {
  if (driveEntry_ >= 0 && letter.toLower() == drive_.toLower()) return false;
  drive_ = textCase_ == TextCase::kLowerCase ? letter.toLower() : letter.toUpper();
  driveEntry_ = -1;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const QString& text = entries_[static_cast<std::size_t>(i)].text;
    if (text.size() >= 2 && text[0].toLower() == drive_.toLower() && text[1] == u':') {
      driveEntry_ = i;
      break;
    }
  }
  emit DriveChanged();
  return true;
}

QString BrowserModel::DriveFolder(QChar letter) const {
  if (!folder_.isEmpty() && letter.toLower() == folder_[0].toLower()) return QString();
  return Checked(QString(letter) + u':', Env().CurrentDirectory());
}

// --- Folder ---

void BrowserModel::ShowFolder() {
  if (folderShown_) return;
  folderShown_ = true;
  ReadFolder(folder_, false);
}

bool BrowserModel::SameFolder(const QString& a, const QString& b) const {
  if (caseSensitive_) return platform::CompareNames(a, b) == 0;
  return a.toLower() == b.toLower();
}

void BrowserModel::ReadFolder(const QString& directory, bool enter) {
  // Everything is gathered first and shown in one step; a folder that
  // cannot be listed changes nothing.
  FolderRows rows = AncestorRows(directory);
  platform::VolumeInfo volume;
  const bool flagsRead = platform::GetVolumeInformation(Env().Layout(), RootOf(rows), &volume) == platform::kOk;
  std::vector<platform::FoundEntry> entries;
  ThrowIfFailed(platform::FindFolders(platform::ResolveFile(directory, Env()), QStringLiteral("*.*"), &entries,
                                      platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem),
                directory);
  QStringList folders;
  for (platform::FoundEntry& entry : entries) {
    const unsigned a = entry.attributes;
    if ((a & platform::kAttrDirectory) == 0) continue;
    if ((a & (platform::kAttrHidden | platform::kAttrSystem)) != 0) continue;
    folders.append(std::move(entry.name));
  }
  platform::SortNamesIgnoringCase(&folders, true);
  for (QString& folder : folders) rows.rows.push_back({std::move(folder), FolderKind::kClosed});
  if (enter) Env().SetCheckedDirectory(directory);
  preservesCase_ = flagsRead && (volume.casePreserved || volume.caseSensitive);
  caseSensitive_ = flagsRead && volume.caseSensitive;
  folder_ = directory;
  rows_ = std::move(rows);
  emit FolderChanged();
}

void BrowserModel::OpenFolder(const QString& path) {
  if (path.isEmpty() || SameFolder(path, folder_)) return;
  const QString current = Env().CurrentDirectory();

  // Checked as from the drive's root where it exists: the parent, then the
  // folder from the parent.
  const QString drive = DrivePartOf(path);
  QString base = current;
  if (!drive.isEmpty() && platform::DirectoryExists(platform::ResolveFile(drive + u'\\', Env()))) {
    QString root;
    if (platform::CheckDirectory(Env(), drive + u'\\', base, &root) == platform::kOk) base = root;
  }
  Checked(path, Checked(ParentOf(path), base, platform::winpath::Expand(path, base)));

  // Taken from the current directory, or from the folder a change of drive
  // enters: the drive list follows first, and the rows are built once, for
  // the folder. Until they are read the folder stays the one shown: a folder
  // that can be entered but not listed is never shown under the old rows.
  base = current;
  if (drive.toLower() != DrivePartOf(folder_).toLower() && path.size() >= 2 &&
      path[1] == u':' && SelectDrive(path[0])) {
    if (const QString entered = DriveFolder(drive_); !entered.isEmpty()) base = entered;
  }
  ReadFolder(Checked(path, base), true);
  PassOn();
}

// --- Files ---

void BrowserModel::PassOn() { SetFileFolder(folder_); }

void BrowserModel::SetFileFolder(const QString& directory) {
  if (directory.compare(fileFolder_, Qt::CaseInsensitive) == 0) return;
  // A folder whose files cannot be read is not taken.
  const QString shown = std::exchange(fileFolder_, directory);
  if (!filesShown_) return;
  try {
    ReadFiles();
  } catch (...) {
    fileFolder_ = shown;
    throw;
  }
}

void BrowserModel::ShowFiles() {
  if (filesShown_) return;
  filesShown_ = true;
  ReadFiles();
}

void BrowserModel::SetMask(const QString& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  if (filesShown_) ReadFiles();
}

void BrowserModel::ReadFiles() {
  // Listed by its name, without entering it; a folder that cannot be entered
  // fails as entering it would.
  Checked(fileFolder_, Env().CurrentDirectory());
  // The rows are replaced only once every pattern has been listed.
  SortedFileRows rows;
  {
    ScopedCursorRestore restore;
    for (const QString& pattern : mask_.split(u';')) {
      if (pattern.isEmpty()) continue;
      std::vector<platform::FoundEntry> found;
      constexpr unsigned kWanted =
          platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem;
      ThrowIfFailed(platform::FindEntries(platform::ResolveFile(fileFolder_, Env()), pattern, &found, kWanted), fileFolder_);
      QStringList names;
      names.reserve(static_cast<qsizetype>(found.size()));
      for (platform::FoundEntry& entry : found) {
        if ((entry.attributes & kWanted) == 0) names.append(std::move(entry.name));
      }
      rows.Insert(std::move(names), [](qsizetype index) {
        if (index == kBusyIndex) ScreenCursor::SetShape(Qt::WaitCursor);
      });
    }
    files_ = rows.Take();
  }
  emit FilesChanged();
}

bool SwitchBrowser(QObject* view, BrowserModel** current, BrowserModel* next) {
  if (*current == next) return false;
  if (*current != nullptr) {
    QObject::disconnect(*current, nullptr, view, nullptr);
    if ((*current)->parent() == view) delete *current;
  }
  *current = next;
  return true;
}

}  // namespace browser
