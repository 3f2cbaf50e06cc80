#include "tables/engine/companions.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

namespace {

const QString kAsideSuffix = QStringLiteral("~old");
const QString kScratchSuffix = QStringLiteral("~");

QString Stem(const platform::FilePath& db) {
  const QString file = db.Leaf();
  return file.left(file.size() - platform::winpath::Extension(file).size());
}

// The folder's files named "<stem><ext><suffix>" with a companion ending.
std::vector<platform::FilePath> Find(const platform::FilePath& db, const QString& suffix) {
  const platform::FilePath folder = db.Parent();
  const QString stem = Stem(db);  // with its dot: "Kassa."
  std::vector<platform::DirEntry> entries;
  const platform::ErrorCode rc = platform::ListDirectory(folder, &entries);
  if (rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) return {};
  if (rc != platform::kOk) ThrowIoError(kReadFailure, folder.Name(), rc);
  std::vector<platform::FilePath> found;
  for (const platform::DirEntry& e : entries) {
    if (e.isDirectory || e.name.size() <= stem.size() + suffix.size()) continue;
    if (!e.name.startsWith(stem, Qt::CaseInsensitive) || !e.name.endsWith(suffix, Qt::CaseInsensitive)) continue;
    const QString ext = e.name.mid(stem.size(), e.name.size() - stem.size() - suffix.size());
    if (IsCompanionExtension(ext)) found.push_back(db.Sibling(e.name));
  }
  // The primary index first, as the table's second file; the rest by name.
  std::sort(found.begin(), found.end(), [&](const platform::FilePath& a, const platform::FilePath& b) {
    const bool pa = platform::winpath::Extension(a.Name().chopped(suffix.size())).compare(
                        QStringLiteral("PX"), Qt::CaseInsensitive) == 0;
    const bool pb = platform::winpath::Extension(b.Name().chopped(suffix.size())).compare(
                        QStringLiteral("PX"), Qt::CaseInsensitive) == 0;
    if (pa != pb) return pa;
    return a.Name().compare(b.Name(), Qt::CaseInsensitive) < 0;
  });
  return found;
}

}  // namespace

bool IsCompanionExtension(const QString& extension) {
  const QString ext = extension.toUpper();
  if (ext == u"PX" || ext == u"MB" || ext == u"VAL") return true;
  return ext.size() == 3 && (ext[0] == u'X' || ext[0] == u'Y') && (ext[1].isDigit() || ext[1] == u'G') &&
         ext[2].isDigit() && ext[1].unicode() < 128 && ext[2].unicode() < 128;
}

std::vector<platform::FilePath> CompanionFiles(const platform::FilePath& db) { return Find(db, QString()); }

platform::FilePath AsideName(const platform::FilePath& file) {
  return file.Sibling(file.Leaf() + kAsideSuffix);
}

platform::FilePath NameBeforeAside(const platform::FilePath& aside) {
  return aside.Sibling(aside.Leaf().chopped(kAsideSuffix.size()));
}

platform::FilePath ScratchName(const platform::FilePath& file) {
  return file.Sibling(file.Leaf() + kScratchSuffix);
}

std::vector<platform::FilePath> AsideCompanionFiles(const platform::FilePath& db) { return Find(db, kAsideSuffix); }

std::vector<platform::FilePath> ScratchCompanionFiles(const platform::FilePath& db) {
  return Find(db, kScratchSuffix);
}

platform::FilePath CompanionFor(const platform::FilePath& file, const platform::FilePath& db) {
  const QString ext = platform::winpath::Extension(file.Leaf());
  return db.Sibling(Stem(db) + ext);
}

}  // namespace tables::engine
