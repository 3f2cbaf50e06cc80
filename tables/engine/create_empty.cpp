// Table: creating a table, emptying one, removing one's files. Each is one
// change of the table's files (file_change.h).
#include <algorithm>

#include "platform/winpath.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace {

bool SameLeaf(const platform::FilePath& a, const platform::FilePath& b) {
  return a.Leaf().compare(b.Leaf(), Qt::CaseInsensitive) == 0;
}

// The new table `name` of `def` with `companions`, with nothing of an older
// table of that name left: the companions that are not the new table's own
// go in the same change.
void WriteNewTable(const platform::FilePath& name, const TableDef& def,
                   const std::vector<Table::NewCompanion>& companions = {}) {
  RecoverFileChange(name);
  const TableHeader h = BuildDbHeader(def, name.Leaf(), name.Name());
  const platform::FilePath px = Table::CompanionName(name, QStringLiteral("PX"));
  FileChange change(name);
  change.Write(name);
  if (h.Keyed()) change.Write(px);
  for (const Table::NewCompanion& companion : companions) change.Write(companion.file);
  const auto own = [&](const platform::FilePath& file) {
    return (h.Keyed() && SameLeaf(file, px)) ||
           std::any_of(companions.begin(), companions.end(),
                       [&](const Table::NewCompanion& c) { return SameLeaf(file, c.file); });
  };
  for (const platform::FilePath& file : CompanionFiles(name)) {
    if (!own(file)) change.Remove(file);
  }
  change.Begin();
  change.WriteScratch(name, h.raw);
  if (h.Keyed()) change.WriteScratch(px, BuildIndexFile(h, {}, px.Leaf(), format::kPrimaryIndex));
  for (const Table::NewCompanion& companion : companions) change.WriteScratch(companion.file, companion.bytes);
  change.Commit();
}

}  // namespace

void Table::Empty() {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  // What was added since the last flush goes, also what went to the file.
  DropOpenChange();
  pending_.clear();
  pendingCount_ = 0;
  pendingAutoInc_ = h_.autoIncrement;
  const TableHeader old = h_;
  h_.numRecords = 0;
  h_.usedBlocks = h_.totalBlocks = h_.firstBlock = h_.lastBlock = h_.freeBlock = 0;
  h_.StoreCounters();
  bool closed = false;
  try {
    FileChange change(path_);
    change.Write(path_);
    PlanIndexes(change);
    change.Begin();
    change.WriteScratch(path_, h_.raw.left(h_.headerSize));
    if (h_.Keyed()) {
      const platform::FilePath px = CompanionName(path_, QStringLiteral("PX"));
      change.WriteScratch(px, BuildIndexFile(h_, {}, px.Leaf(), format::kPrimaryIndex));
    }
    WriteSecondaryIndexes(change, true);
    // This open would keep the old .DB from being moved aside.
    const platform::ErrorCode rc = file_.Close();
    closed = true;
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
    change.Commit();
  } catch (const platform::Exception&) {
    h_ = old;
    if (closed) {
      try {
        ReopenAfterReplacement();
      } catch (const platform::Exception&) {
        // The table is as it was; this object stays closed. The failure
        // of the change is the one to report.
      }
    }
    throw;
  }
  ReopenAfterReplacement();
}

void Table::Close() {
  Flush();
  const platform::ErrorCode rc = file_.Close();
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
}

void Table::EmptyTable(const platform::FilePath& name, const QString& password) {
  std::unique_ptr<Table> t = Open(name, OpenOptions{true, password});
  t->Empty();
  t->Close();
}

void Table::Create(const platform::FilePath& nameIn, const TableDef& def,
                   const std::vector<NewCompanion>& companions) {
  const platform::FilePath name = DbName(nameIn);
  RecoverFileChange(name);
  if (platform::FileExists(name)) ThrowEngineError(kTableExists, name.Name());
  WriteNewTable(name, def, companions);
}

void Table::CreateReplacing(const platform::FilePath& nameIn, const TableDef& def) {
  WriteNewTable(DbName(nameIn), def);
}

void Table::RemoveFiles(const platform::FilePath& nameIn) {
  const platform::FilePath name = DbName(nameIn);
  RecoverFileChange(name);
  FileChange change(name);
  if (platform::FileExists(name)) change.Remove(name);
  for (const platform::FilePath& file : CompanionFiles(name)) change.Remove(file);
  if (!change.Renames()) return;
  change.Begin();
  change.Commit();
}

}  // namespace tables::engine
