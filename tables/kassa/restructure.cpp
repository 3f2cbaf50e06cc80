#include "tables/kassa/restructure.h"

#include <memory>

#include "platform/files.h"
#include "tables/engine/companions.h"
#include "tables/engine/create_like.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/file_change.h"
#include "tables/engine/linked_files.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/kassa/carry_over.h"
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

QStringList MakeKassa0(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  const platform::FilePath kassa = Db(dir, "Kassa");
  const platform::FilePath kassa0 = Db(dir, "Kassa0");
  const QString editText = writeEdit(CreateLines());
  query.SetDatabaseName(dbDir);
  query.SetSQL({EditText(editText)});
  engine::Session::Get().EnsureStarted();
  const engine::TableDef created = engine::CreateTableDefinition(query.Text());
  if (!platform::FileExists(kassa)) {
    // Nothing to make the new table like: it is made as the statement says,
    // and the copy has no rows to read.
    engine::Table::Create(kassa0, created);
    engine::ThrowEngineError(engine::kNoSuchTable, kassa.Name());
  }

  OldKassa old = InspectOldKassa(kassa);
  QStringList notice;
  const engine::TableHeader layout = engine::BuildDbHeader(created, kassa0.Leaf(), kassa0.Name());
  engine::CreateTableLike(kassa0, created, NewKassaModel(layout, old, engine::CompanionFiles(kassa), &notice));
  std::unique_ptr<engine::Table> copy = engine::Table::Open(kassa0, engine::OpenOptions{true, old.password});
  engine::CopyRecords(*old.table, CopiedFields(old), *copy, CopiedFields(old));
  old.table.reset();  // its files are replaced next
  CarryIndexes(old, *copy, &notice);
  copy->Close();
  return notice;
}

QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  engine::RefuseLinkedTableFiles(Db(dir, "Kassa"));
  engine::RefuseLetterCaseTwins(Db(dir, "Kassa"));
  engine::RefuseLetterCaseTwins(Db(dir, "Kassa0"));
  PrepareRun(dir);
  const QStringList notice = MakeKassa0(query, dbDir, writeEdit);
  ReplaceTable(Db(dir, "Kassa"), Db(dir, "Kassa0"));

  query.SetSQL({kSelectStatement});
  query.Open();
  return Notice(notice);
}

}  // namespace tables::kassa
