#include "tables/keytable/key_table_build.h"

#include "platform/files.h"
#include "platform/folder.h"
#include "tables/engine/file_change.h"
#include "tables/engine/linked_files.h"
#include "tables/keytable/key_line.h"
#include "tables/keytable/key_text_files.h"
#include "tables/keytable/key_text_reader.h"

namespace tables::keytable {

void CreateKeyTable(TQuery& query, TTable& table, const platform::Folder& dir, const QString& statement) {
  engine::RefuseLinkedTableFiles(dir.File(kKeyTableFile));
  engine::RefuseLetterCaseTwins(dir.File(kKeyTableFile));
  query.SetDatabaseName(dir);
  table.Close();
  // Replacing the statement closes a result the grid showed, which may be
  // reading the old table.
  query.SetSQL({statement});
  query.ExecSQLReplacing();
}

void FillKeyTable(TTable& table, const platform::Folder& dir) {
  table.SetDatabaseName(dir);
  table.SetTableName(kKeyTableFile);
  table.Close();
  table.EmptyTable();
  table.Open();

  const platform::FilePath textFile = dir.File(kKeyTextFile);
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
  CreateKeyTable(query, table, dir, EditText(writeEdit(kCreateLines)));
  FillKeyTable(table, dir);
}

}  // namespace tables::keytable
