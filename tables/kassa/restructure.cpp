#include "tables/kassa/restructure.h"

#include "platform/files.h"
#include "tables/engine/executor.h"
#include "tables/engine/file_change.h"
#include "tables/engine/linked_files.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/session.h"
#include "tables/kassa/carry_over.h"
#include "tables/engine/table.h"
#include "tables/kassa/replace_table.h"

namespace tables::kassa {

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
  // An interrupted replacement of Kassa may still need Kassa0's files.
  engine::RecoverFileChange(Db(dir, "Kassa"));
  // A Kassa0 that another program holds stays (the change checks first).
  engine::Table::RemoveFiles(Db(dir, "Kassa0"));
}

QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  engine::RefuseLinkedTableFiles(Db(dir, "Kassa"));
  engine::RefuseLetterCaseTwins(Db(dir, "Kassa"));
  engine::RefuseLetterCaseTwins(Db(dir, "Kassa0"));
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
