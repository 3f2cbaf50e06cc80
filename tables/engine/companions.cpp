/*
 * Names a table's companion files by the .DB file's stem, the name up to and with its dot,
 * compared without letter case. CompanionFiles lists the folder once, keeps entries whose
 * remaining ending passes IsCompanionExtension, and sorts them so that the .PX comes first.
 */
#include "tables/engine/companions.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

namespace {

bool IsPrimaryIndex(const platform::FilePath& file) {
  return platform::winpath::Extension(file.Leaf()).compare(QStringLiteral("PX"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString StemOf(const platform::FilePath& file) {
  const QString leaf = file.Leaf();
  // Removing only the extension's length keeps the dot: "Kassa.DB" leaves "Kassa.".
  return leaf.left(leaf.size() - platform::winpath::Extension(leaf).size());
}

platform::FilePath CompanionName(const platform::FilePath& db, const QString& extension) {
  return db.Sibling(StemOf(db) + extension);
}

bool IsCompanionExtension(const QString& extension) {
  const QString ext = extension.toUpper();
  if (ext == u"PX" || ext == u"MB" || ext == u"VAL") return true;
  // The last two checks allow only ASCII digits, since QChar::isDigit also accepts digits of other
  // scripts. "X02" and "YG0" pass; "XG" and "X0A" do not.
  return ext.size() == 3 && (ext[0] == u'X' || ext[0] == u'Y') && (ext[1].isDigit() || ext[1] == u'G') &&
         ext[2].isDigit() && ext[1].unicode() < 128 && ext[2].unicode() < 128;
}

std::vector<platform::FilePath> CompanionFiles(const platform::FilePath& db) {
  const platform::FilePath folder = db.Parent();
  const QString stem = StemOf(db);  // with its dot: "Kassa."
  std::vector<platform::DirEntry> entries;
  const platform::ErrorCode rc = platform::ListDirectory(folder, &entries);
  // A missing folder means no companions, not an error.
  if (rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) return {};
  if (rc != platform::kOk) ThrowIoError(kReadFailure, folder.Name(), rc);
  std::vector<platform::FilePath> found;
  for (const platform::DirEntry& e : entries) {
    // An entry must be longer than the stem and start with it, so "Kassa2.PX" does not match the
    // stem "Kassa.".
    if (e.isDirectory || e.name.size() <= stem.size() || !e.name.startsWith(stem, Qt::CaseInsensitive)) continue;
    if (IsCompanionExtension(e.name.mid(stem.size()))) found.push_back(db.Sibling(e.name));
  }
  // The primary index first, as the table's second file; the rest by name.
  std::sort(found.begin(), found.end(), [](const platform::FilePath& a, const platform::FilePath& b) {
    if (IsPrimaryIndex(a) != IsPrimaryIndex(b)) return IsPrimaryIndex(a);
    return a.Name().compare(b.Name(), Qt::CaseInsensitive) < 0;
  });
  return found;
}

platform::FilePath CompanionFor(const platform::FilePath& file, const platform::FilePath& db) {
  return CompanionName(db, platform::winpath::Extension(file.Leaf()));
}

}  // namespace tables::engine
