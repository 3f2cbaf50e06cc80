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
#include "tables/engine/secondary_index_check.h"

namespace tables::engine {

struct TableCheck {
  QStringList findings;      // "file: what is wrong (where)"
  bool dataIntact = true;    // no finding about the .DB's header, blocks, records or blobs
  QStringList staleIndexes;  // .PX and .X?? files to rebuild
  // An interrupted change of the table's files (file_change.h) is waiting to
  // be finished: the only finding, since the files are neither the old
  // table nor the new one until then.
  bool unfinishedChange = false;
  // Files beside the table that interrupted writes left without a journal
  // (old versions' scratch and backup files, and a change's own whose
  // journal never reached the device): --repair removes them.
  QStringList leftOvers;
};

// Checks the table `dbName`, changing nothing (an interrupted change is
// reported, not finished). Engine errors other than a damaged file (no such
// table, no rights, a read failure) are thrown.
TableCheck CheckTable(const platform::FilePath& dbName, const QString& password = QString());

// Finishes an interrupted change that `found` reports, then rebuilds the
// indexes that are damaged, stale or missing beside their partner file
// (from the records, with the definition of a missing .X taken from a copy
// that an interrupted rebuild left) and removes the left-overs, as one
// change of the table's files, while the table is held against every other
// program; the data records are not touched. Fails with kTableBusy when
// another program has the table or one of its files open, and refuses
// (kFileCorrupt) when the data is not intact. Returns the files rebuilt or
// removed.
struct Repair {
  QStringList rebuilt;  // index files written anew
  QStringList removed;  // left-overs
};
Repair RepairIndexes(const platform::FilePath& dbName, const QString& password, const TableCheck& found);

}  // namespace tables::engine
