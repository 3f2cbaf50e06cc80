// Table: creating a table and emptying one.
#include "platform/environment.h"
#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"

namespace tables::engine {

void Table::Empty() {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  // Nothing is written while another program holds a file of the table.
  CheckNotHeldElsewhere(path_);
  pending_.clear();
  pendingCount_ = 0;
  pendingAutoInc_ = h_.autoIncrement;
  // The emptied indexes are written beside first, renamed in at the end.
  SecondaryIndexBatch indexes;
  for (const SecondaryIndexDef& def : secondary_) indexes.Prepare(*this, def, true);
  h_.numRecords = 0;
  h_.usedBlocks = h_.totalBlocks = h_.firstBlock = h_.lastBlock = h_.freeBlock = 0;
  // The header first: a file longer than its header counts reads as empty.
  WriteHeader();
  const platform::ErrorCode rc = file_.Truncate(static_cast<std::uint64_t>(h_.headerSize));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
  directory_.clear();
  directoryLoaded_ = true;
  if (h_.Keyed()) WriteIndex();
  indexes.Commit();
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

void Table::Create(const platform::FilePath& nameIn, const TableDef& def) {
  const platform::FilePath name = DbName(nameIn);
  if (platform::FileExists(name)) ThrowEngineError(kTableExists, name.Name());
  const TableHeader h = BuildDbHeader(def, name.Leaf(), name.Name());
  const platform::FilePath px = CompanionName(name, QStringLiteral("PX"));
  if (h.Keyed()) WritePrimaryIndex(px, h, {});
  // An index without its .DB is no table: it goes when the .DB cannot follow.
  const auto fail = [&](const platform::FilePath& file, platform::ErrorCode rc) {
    if (h.Keyed()) platform::DeleteFile(px);
    if (rc == platform::kErrorAlreadyExists || rc == platform::kErrorFileExists) {
      ThrowEngineError(kTableExists, name.Name());
    }
    ThrowIoError(kWriteFailure, file.Name(), rc);
  };
  const platform::FilePath temp = CompanionName(name, QStringLiteral("~DB"));
  platform::File file;
  platform::ErrorCode rc = platform::File::Open(temp, platform::kAccessReadWrite, platform::kShareNone,
                                                platform::Disposition::kCreateAlways, &file);
  if (rc != platform::kOk) fail(temp, rc);
  rc = file.WriteAt(0, h.raw.constData(), static_cast<std::size_t>(h.raw.size()));
  if (rc == platform::kOk) rc = file.Close();
  if (rc != platform::kOk) {
    file.Close();
    platform::DeleteFile(temp);
    fail(temp, rc);
  }
  rc = platform::MoveFile(temp, name);
  if (rc != platform::kOk) {
    platform::DeleteFile(temp);
    fail(name, rc);
  }
}

}  // namespace tables::engine
