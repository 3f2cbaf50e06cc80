/*
 * Builds a new table's definition from its own fields and key plus a model table's header and
 * password, then creates the table with copies of the model's companion files. DefinitionLike only
 * builds a value. CreateTableLike reads every companion before calling Table::Create, so a read
 * failure throws before anything is created.
 */
#include "tables/engine/create_like.h"

#include "platform/files.h"
#include "tables/engine/charset.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"

namespace tables::engine {

TableDef DefinitionLike(const TableDef& own, const TableModel& model) {
  const TableHeader& h = model.header;
  TableDef def;
  def.fields = own.fields;
  def.keyFields = own.keyFields;
  def.blockSizeCode = h.blockSizeCode;
  // BuildDbHeader decides the level from this: level 7 for a level-7 model,
  // level 5 for every earlier one.
  def.minVersion = h.version;
  if (model.keepSortOrder) {
    def.codePage = h.codePage;
    def.sortOrder = h.sortOrder;
    def.sortName = h.sortName;
  } else if (h.sortOrder == 0x00 && h.codePage != 0 && Charset::For(h.codePage, h.sortOrder)) {
    def.codePage = h.codePage;
  }
  def.password = model.password;
  return def;
}

void CreateTableLike(const platform::FilePath& name, const TableDef& own, const TableModel& model) {
  const platform::FilePath db = Table::DbName(name);
  std::vector<Table::NewCompanion> companions;
  for (const platform::FilePath& file : model.companions) {
    QByteArray bytes;
    const platform::ErrorCode rc = platform::ReadFileBytes(file, platform::kShareRead, &bytes);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, file.Name(), rc);
    companions.push_back({CompanionFor(file, db), std::move(bytes)});
  }
  Table::Create(db, DefinitionLike(own, model), companions);
}

}  // namespace tables::engine
