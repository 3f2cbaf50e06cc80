/*
 * Finds a table's files in its folder's listing and refuses with kTableBusy when another process
 * holds any of them. TableFiles keeps the entries that are not folders, whose base name matches
 * the table's (case ignored) and whose ending is DB, LCK or a companion's. CheckNotHeldElsewhere
 * asks the platform for another holder of those files. When there is one, it builds the error text
 * from the held file, the holder and any session lock file in use beside it. A missing folder
 * lists as empty; other listing or search failures throw kOpenFailure.
 */
#include "tables/engine/other_holders.h"

#include <QStringList>

#include "platform/files.h"
#include "platform/holders.h"
#include "platform/winpath.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

namespace {

bool IsTableEnding(const QString& ext) {
  return ext.compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0 ||
         ext.compare(QStringLiteral("LCK"), Qt::CaseInsensitive) == 0 || IsCompanionExtension(ext);
}

bool IsSessionFile(const QString& name) {
  return name.compare(QStringLiteral("PARADOX.LCK"), Qt::CaseInsensitive) == 0 ||
         name.compare(QStringLiteral("PDOXUSRS.LCK"), Qt::CaseInsensitive) == 0;
}

QString BaseName(const QString& fileName) {
  const QString ext = platform::winpath::Extension(fileName);
  // The extension and its dot are cut off, so "ORDERS.DB" gives "ORDERS"; a name with no extension
  // stays whole.
  return ext.isEmpty() ? fileName : fileName.left(fileName.size() - ext.size() - 1);
}

}  // namespace

std::vector<platform::DirEntry> ListFolderOf(const platform::FilePath& dbPath) {
  const platform::FilePath folder = dbPath.Parent();
  std::vector<platform::DirEntry> entries;
  const platform::ErrorCode rc = platform::ListDirectory(folder, &entries);
  // A folder that is not there lists as empty, so TableFiles then finds nothing and the holder
  // check has nothing to test.
  if (rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) return {};
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, folder.Name(), rc);
  return entries;
}

namespace {

// The entries beside `dbPath` that `keep` accepts.
template <typename Keep>
std::vector<platform::FilePath> FilesBeside(const platform::FilePath& dbPath,
                                            const std::vector<platform::DirEntry>& entries, Keep keep) {
  std::vector<platform::FilePath> files;
  for (const platform::DirEntry& e : entries) {
    if (!e.isDirectory && keep(e.name)) files.push_back(dbPath.Sibling(e.name));
  }
  return files;
}

bool FindHolder(const std::vector<platform::FilePath>& files, platform::Holder* holder) {
  bool found = false;
  const platform::ErrorCode rc =
      platform::FindOtherHolder(files, platform::HoldKind::kAnyUse, &found, holder);
  // A failed search throws naming the first file, so callers must pass a non-empty list (527 and
  // 535 make sure of that).
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, files.front().Name(), rc);
  return found;
}

// "Held open by cat, process 1234." and the like. Wine's server holds
// the files of every Windows program, so it stands for the one that uses them.
QString HolderText(const platform::Holder& holder) {
  const QString how = holder.byLock ? QStringLiteral("Locked by ") : QStringLiteral("Held open by ");
  // Without a known process id no program is named, e.g. "Locked by another program."
  if (holder.pid <= 0) return how + QStringLiteral("another program.");
  QString who = holder.program.isEmpty() ? QStringLiteral("another program") : holder.program;
  // The program name is checked as given, so an empty name never matches here and falls back to
  // "another program".
  if (holder.program.startsWith(QStringLiteral("wineserver"))) {
    who = QStringLiteral("a Windows program under Wine (%1)").arg(holder.program);
  }
  return how + QStringLiteral("%1, process %2.").arg(who).arg(holder.pid);
}

}  // namespace

std::vector<platform::FilePath> TableFiles(const platform::FilePath& dbPath) {
  return TableFiles(dbPath, ListFolderOf(dbPath));
}

std::vector<platform::FilePath> TableFiles(const platform::FilePath& dbPath,
                                           const std::vector<platform::DirEntry>& entries) {
  const QString table = BaseName(dbPath.Leaf());
  return FilesBeside(dbPath, entries, [&](const QString& name) {
    return BaseName(name).compare(table, Qt::CaseInsensitive) == 0 &&
           IsTableEnding(platform::winpath::Extension(name));
  });
}

void CheckNotHeldElsewhere(const platform::FilePath& dbPath) { CheckNotHeldElsewhere(dbPath, TableFiles(dbPath)); }

void CheckNotHeldElsewhere(const platform::FilePath& dbPath, const std::vector<platform::FilePath>& files) {
  // No files means nothing can be held, so the table is let through.
  if (files.empty()) return;
  platform::Holder holder;
  if (!FindHolder(files, &holder)) return;

  // holder.file indexes `files`, giving the held file for the error text.
  QStringList contexts{QStringLiteral("File: ") + files[holder.file].Name()};
  contexts << HolderText(holder);
  // The folder is listed again for the session files; a holder of one only adds a line to the text
  // and never refuses on its own.
  const std::vector<platform::FilePath> session = FilesBeside(dbPath, ListFolderOf(dbPath), IsSessionFile);
  platform::Holder sessionHolder;
  if (!session.empty() && FindHolder(session, &sessionHolder)) {
    contexts << QStringLiteral("The suite's table engine has a session in this folder (%1 is in use).")
                    .arg(session[sessionHolder.file].Leaf());
  }
  ThrowEngineErrorWith(kTableBusy, contexts);
}

}  // namespace tables::engine
