#include "tables/kassa/restructure.h"

#include <memory>

#include "platform/files.h"
#include "tables/engine/create_like.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/file_change.h"
#include "tables/engine/linked_files.h"
#include "tables/engine/other_holders.h"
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

std::vector<platform::FilePath> PrepareRun(const platform::Folder& dir) {
  const platform::FilePath kassa = Db(dir, "Kassa");
  const platform::FilePath kassa0 = Db(dir, "Kassa0");
  // An interrupted replacement of Kassa may still need Kassa0's files; the
  // files are then looked at as they are.
  engine::RecoverFileChange(kassa);
  const std::vector<platform::DirEntry> listed = engine::ListFolderOf(kassa);
  std::vector<platform::FilePath> kassaFiles = engine::TableFiles(kassa, listed);
  engine::RefuseLinkedTableFiles(kassaFiles);
  engine::RefuseLetterCaseTwins(kassa, kassaFiles);
  engine::RefuseLetterCaseTwins(kassa0, engine::TableFiles(kassa0, listed));
  // A Kassa0 that another program holds stays (the change checks first).
  engine::Table::RemoveFiles(kassa0);
  return kassaFiles;
}

QStringList MakeKassa0(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit,
                       const std::vector<platform::FilePath>& kassaFiles) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  const platform::FilePath kassa = Db(dir, "Kassa");
  const platform::FilePath kassa0 = Db(dir, "Kassa0");
  const QString editText = writeEdit(CreateLines());
  query.SetDatabaseName(dbDir);
  query.SetSQL({EditText(editText)});
  engine::Session::Get().EnsureStarted();
  const engine::TableDef created = engine::CreateTableDefinition(query.Text());
  if (!platform::FileExists(kassa)) {
    // Nothing to make the new table like: it is made as the statement says
    // and left for the next run, and the run fails as the copy would, for
    // want of the table to copy from.
    engine::Table::Create(kassa0, created);
    engine::ThrowEngineError(engine::kNoSuchTable, kassa.Name());
  }

  OldKassa old = InspectOldKassa(kassa);
  QStringList notice;
  const engine::TableHeader layout = engine::BuildDbHeader(created, kassa0.Leaf(), kassa0.Name());
  engine::CreateTableLike(kassa0, created, NewKassaModel(layout, old, kassaFiles, &notice));
  std::unique_ptr<engine::Table> copy = engine::Table::Open(kassa0, engine::OpenOptions{true, old.password});
  engine::CopyRecords(*old.table, CopiedFields(old), *copy, CopiedFields(old));
  old.table.reset();  // its files are replaced next
  CarryIndexes(old, *copy, &notice);
  copy->Close();
  return notice;
}

QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit) {
  const platform::Folder& dir = DatabaseFolder(dbDir);
  const std::vector<platform::FilePath> kassaFiles = PrepareRun(dir);
  const QStringList notice = MakeKassa0(query, dbDir, writeEdit, kassaFiles);
  ReplaceTable(Db(dir, "Kassa"), Db(dir, "Kassa0"));

  query.SetSQL({kSelectStatement});
  query.Open();
  return Notice(notice);
}

}  // namespace tables::kassa
