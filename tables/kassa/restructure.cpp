#include "tables/kassa/restructure.h"

#include "platform/files.h"
#include "tables/engine/executor.h"
#include "tables/engine/linked_files.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/session.h"
#include "tables/kassa/carry_over.h"
#include "tables/engine/companions.h"
#include "tables/kassa/replace_table.h"

namespace tables::kassa {

using engine::CompanionFiles;
using engine::ScratchCompanionFiles;

namespace {

platform::FilePath Db(const platform::Folder& dir, const char* table) {
  return engine::TablePath(dir, QString::fromLatin1(table));
}

}  // namespace

const QStringList& CreateLines() {
  static const QStringList lines{
      QStringLiteral("CREATE TABLE Kassa0 ( Kassanr Integer,"),
      QStringLiteral("Datum Date, Vara Char(20), "),
      QStringLiteral(" Antal Integer, Summa Integer, "),
      QStringLiteral(" Primary Key(Kassanr,Datum,Vara))"),
  };
  return lines;
}

void PrepareRun(const platform::Folder& dir) {
  const platform::FilePath kassa = Db(dir, "Kassa");
  const platform::FilePath kassa0 = Db(dir, "Kassa0");
  RecoverReplacement(kassa, kassa0);
  const std::vector<platform::FilePath> companions = CompanionFiles(kassa0);
  const std::vector<platform::FilePath> scratch = ScratchCompanionFiles(kassa0);
  if (platform::FileExists(kassa0) || !companions.empty() || !scratch.empty()) {
    // A Kassa0 that another program holds stays; the deletions follow the
    // check at once (a process opening it in between is not seen).
    engine::CheckNotHeldElsewhere(kassa0);
  }
  if (platform::FileExists(kassa0)) platform::DeleteFile(kassa0);
  for (const platform::FilePath& file : companions) platform::DeleteFile(file);
  for (const platform::FilePath& file : scratch) platform::DeleteFile(file);
}

QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  engine::RefuseLinkedTableFiles(Db(dir, "Kassa"));
  PrepareRun(dir);
  const QString editText = writeEdit(CreateLines());

  query.SetDatabaseName(dbDir);
  query.SetSQL({EditText(editText)});
  query.ExecSQL();

  const platform::FilePath kassa0 = Db(dir, "Kassa0");
  const OldKassa old = InspectOldKassa(Db(dir, "Kassa"));
  AdoptFormat(kassa0, old);

  query.SetDatabaseName(dbDir);
  query.SetSQL({InsertStatement(old)});
  query.ExecSQL();

  const QStringList notice = CarryCompanions(old, kassa0);
  ReplaceTable(Db(dir, "Kassa"), kassa0);

  query.SetSQL({kSelectStatement});
  query.Open();
  return Notice(notice);
}

}  // namespace tables::kassa
