// Checking a table with all its companion files, and rebuilding its indexes.
//
// The checks: the header against the file (ParseDbHeader), the block chain
// (links, loops, back links) and the free blocks, the record counts, the key
// order of a keyed table, every blob reference into the .MB, the .PX against
// the chain (every first key, block number and count), and every secondary
// index against the records (CheckSecondaryIndex).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/file_path.h"

namespace tables::engine {

class EDBEngineError;

// An engine error as a finding: "<file it names>: <what>" (`file` when it
// names none).
QString ErrorFinding(const EDBEngineError& e, const QString& file);

struct TableCheck {
  QStringList findings;      // "file: what is wrong (where)"
  bool dataIntact = true;    // no finding about the .DB's header, blocks, records or blobs
  QStringList staleIndexes;  // .PX and .X?? files to rebuild
};

// Checks the table `dbName`. Engine errors other than a damaged file
// (no such table, no rights, a read failure) are thrown.
TableCheck CheckTable(const platform::FilePath& dbName, const QString& password = QString());

// Rebuilds the indexes that `found` lists from the table's records, each
// written beside its file and renamed into place, while the table is held
// against every other program; the data records are not touched. Fails with
// kTableBusy when another program has the table or one of its files open,
// and refuses (kFileCorrupt) when the data is not intact. Returns the files
// rebuilt.
QStringList RepairIndexes(const platform::FilePath& dbName, const QString& password, const TableCheck& found);

}  // namespace tables::engine
