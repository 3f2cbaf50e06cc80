#include "tables/keytable/key_table_build.h"

#include "platform/files.h"
#include "platform/folder.h"
#include "tables/engine/linked_files.h"
#include "tables/engine/other_holders.h"
#include "tables/keytable/key_line.h"
#include "tables/keytable/key_text_reader.h"
#include "textfiles/key_text_files.h"

namespace tables::keytable {

void CreateKeyTable(TQuery& query, const platform::Folder& dir, const QString& statement) {
  const platform::FilePath oldTable = dir.File(kKeyTableFile);
  engine::RefuseLinkedTableFiles(oldTable);
  if (platform::FileExists(oldTable)) {
    // The old table goes only when no other program holds it; a process
    // that opens it between this check and the deletion is not seen (no
    // closing that gap on Linux).
    engine::CheckNotHeldElsewhere(oldTable);
    platform::DeleteFile(oldTable);
  }
  query.SetDatabaseName(dir);
  query.SetSQL({statement});
  query.ExecSQL();
}

void FillKeyTable(TTable& table, const platform::Folder& dir) {
  table.SetDatabaseName(dir);
  table.SetTableName(kKeyTableFile);
  table.Close();
  table.EmptyTable();
  table.Open();

  const platform::FilePath textFile = dir.File(textfiles::kKeyTextFile);
  // Anything of that name is read, so that a folder, a device or a pipe is
  // reported rather than taken for a missing file.
  if (!platform::NameExists(textFile)) return;
  KeyTextReader reader;
  reader.Open(textFile);
  // Records go to the file in batches; the last batch is stored also when a
  // bad line ends the build, before the failure is shown.
  BulkPost::Run(table, [&] {
    QByteArrayView bytes;
    while (reader.ReadLine(&bytes)) {
      const KeyLine key = SplitKeyLine(bytes, reader.IsUtf8());
      table.Append();
      table.Fields(0).SetAsInteger(key.kassanr);
      table.Fields(1).SetAsInteger(key.tangent);
      table.Fields(2).SetAsString(key.vara);
      table.Post();
    }
  });
  reader.Close();
}

void BuildKeyTable(TQuery& query, TTable& table, const platform::Folder& dir,
                   const ScratchEdit& writeEdit) {
  CreateKeyTable(query, dir, EditText(writeEdit(kCreateLines)));
  FillKeyTable(table, dir);
}

}  // namespace tables::keytable
