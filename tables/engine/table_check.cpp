/*
 * Checks a table and its companion files without changing them, and rebuilds its indexes from the
 * records. CheckTable stops at an unfinished file change, then opens the table without recovery,
 * walks the block chain with CheckData and the free-block list, and only when the data is intact
 * compares the .PX and each secondary index against it and scans the folder for lone .Y files and
 * left-overs. All findings collect in one TableCheck passed down by pointer, and its dataIntact
 * flag gates the later steps. RepairIndexes takes such a TableCheck, holds the table exclusively,
 * and replaces the stale indexes and removes left-overs as one FileChange, planned first, begun,
 * written, then committed.
 */
#include "tables/engine/table_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace f = format;

namespace {

// Caps the blob findings of one check, so a .MB that fails for every record still gives a short
// report; once the cap is reached, later blob fields are skipped, not read.
constexpr int kMaxBlobFindings = 10;

QString FileOf(const QString& name) { return platform::winpath::FileName(name); }

// Findings name only the file part of `name`, e.g. "Kassa.DB: records out of key order (record 12,
// block 3)".
QString Finding(const QString& name, const QString& what) { return FileOf(name) + QStringLiteral(": ") + what; }

// Walks the chain; returns its blocks (first key, number, records) and adds
// findings about the chain, key order and blob references.
std::vector<IndexEntry> CheckData(Table& t, TableCheck* out) {
  const TableHeader& h = t.Header();
  const int keyLength = h.KeyLength();
  std::vector<IndexEntry> chain;
  int blobFindings = 0;
  std::uint64_t record = 0;
  const std::shared_ptr<const KeyCollation> collation = KeyCollation::ForKeyOf(h);
  try {
    auto cursor = t.Scan();
    const std::uint8_t* prev = nullptr;
    // The previous key is kept in its own buffer, so the comparison does not rely on the bytes
    // behind r after Advance moves on; prev only records that a record came before.
    std::vector<std::uint8_t> prevKey(static_cast<std::size_t>(keyLength));
    while (cursor->Advance()) {
      ++record;
      const std::uint8_t* r = cursor->RawRecord();
      // A new chain entry starts whenever the cursor's block changes, keyed by that block's first
      // record. For example, records in blocks 3, 3, 7 give the entries (block 3, count 2) and
      // (block 7, count 1).
      if (chain.empty() || chain.back().block != cursor->CurrentBlock()) {
        chain.push_back({std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(keyLength)),
                         cursor->CurrentBlock(), 0});
      }
      ++chain.back().count;
      if (h.Keyed()) {
        // Only the first out-of-order pair is reported: once dataIntact is false for any reason,
        // the key check is skipped for the rest of the walk, though keys are still copied.
        if (prev != nullptr && out->dataIntact &&
            !MayFollow(collation.get(), prevKey.data(), r, static_cast<std::size_t>(keyLength))) {
          out->findings << Finding(t.Name(), QStringLiteral("records out of key order (record %1, block %2)")
                                                 .arg(record).arg(cursor->CurrentBlock()));
          out->dataIntact = false;
        }
        std::memcpy(prevKey.data(), r, static_cast<std::size_t>(keyLength));
        prev = r;
      }
      for (std::size_t i = 0; i < h.fields.size(); ++i) {
        if (!IsBlobType(h.fields[i].type) || blobFindings >= kMaxBlobFindings) continue;
        try {
          // ReadBlob is called only for what it throws; the blob it reads is discarded.
          t.ReadBlob(h.fields[i], r + h.offsets[i]);
        } catch (const EDBEngineError& e) {
          ++blobFindings;
          out->findings << ErrorFinding(e, t.Name()) +
                               QStringLiteral(" (record %1, field %2)").arg(record).arg(h.fields[i].name);
          out->dataIntact = false;
        }
      }
    }
  } catch (const EDBEngineError& e) {
    // A failing walk drops the partial chain and returns it empty, so no later step compares an
    // index against a half-read chain.
    out->findings << ErrorFinding(e, t.Name()) + QStringLiteral(" (after record %1)").arg(record);
    out->dataIntact = false;
    return {};
  }
  return chain;
}

// The free blocks: each outside the chain, visited once; chain and free
// blocks together make up the file.
void CheckFreeBlocks(Table& t, const std::vector<IndexEntry>& chain, TableCheck* out) {
  const TableHeader& h = t.Header();
  // Slots are indexed by block number, 1..totalBlocks; slot 0 stays unused because 0 ends the free
  // list.
  std::vector<bool> seen(static_cast<std::size_t>(h.totalBlocks) + 1, false);
  for (const IndexEntry& e : chain) seen[static_cast<std::size_t>(e.block)] = true;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(h.BlockSize()));
  int free = 0;
  // Follows the free list from the header's freeBlock through each block's next link until 0. A
  // number out of range, or one already seen in the chain or earlier in the list, means a
  // cross-link or a loop, and the walk stops with one finding.
  for (int b = h.freeBlock; b != 0;) {
    if (b < 0 || b > h.totalBlocks || seen[static_cast<std::size_t>(b)]) {
      out->findings << Finding(t.Name(), QStringLiteral("the free-block list is broken (block %1)").arg(b));
      out->dataIntact = false;
      return;
    }
    seen[static_cast<std::size_t>(b)] = true;
    ++free;
    t.ReadBlocks(b, 1, block.data());
    b = f::U16(block.data() + f::kBlockNext);
  }
  // Every block must be a chain block or a free one. For example, 10 blocks in total, 7 in the
  // chain and 2 free leave 1 lost; any nonzero difference is reported.
  const int lost = h.totalBlocks - static_cast<int>(chain.size()) - free;
  if (lost != 0) {
    out->findings << Finding(t.Name(), QStringLiteral("%1 blocks are neither in the chain nor free").arg(lost));
    out->dataIntact = false;
  }
}

void CheckPrimaryIndex(Table& t, const std::vector<IndexEntry>& chain, TableCheck* out) {
  const platform::FilePath pxPath = Table::CompanionName(t.Path(), QStringLiteral("PX"));
  const QString& px = pxPath.Name();
  std::vector<IndexEntry> leaves;
  try {
    leaves = ReadPrimaryIndex(pxPath, t.Header());
  } catch (const EDBEngineError& e) {
    out->findings << ErrorFinding(e, px);
    out->staleIndexes << px;
    return;
  }
  const std::size_t n = std::min(leaves.size(), chain.size());
  for (std::size_t i = 0; i < n; ++i) {
    const IndexEntry& a = leaves[i];
    const IndexEntry& b = chain[i];
    // The message names the first field that differs, checked in the order block, count, key.
    if (a.block != b.block || a.count != b.count || a.key != b.key) {
      out->findings << Finding(px, a.block != b.block
                                       ? QStringLiteral("entry %1 points to block %2, the chain has block %3")
                                             .arg(i + 1).arg(a.block).arg(b.block)
                                       : a.count != b.count
                                             ? QStringLiteral("entry %1 counts %2 records, block %3 holds %4")
                                                   .arg(i + 1).arg(a.count).arg(b.block).arg(b.count)
                                             : QStringLiteral("entry %1 has not the first key of block %2")
                                                   .arg(i + 1).arg(b.block));
      out->staleIndexes << px;
      return;
    }
  }
  if (leaves.size() != chain.size()) {
    out->findings << Finding(px, QStringLiteral("%1 entries for %2 data blocks").arg(leaves.size()).arg(chain.size()));
    out->staleIndexes << px;
  }
}

// Accepts "DB" or any companion extension, ignoring case.
bool IsTableEnding(const QString& ext) {
  return ext.compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0 || IsCompanionExtension(ext);
}

// What an interrupted write leaves beside a table when no journal speaks for
// it: files under the scratch and aside names of a change whose journal never
// reached the device, and those of earlier versions of this program
// ("Kassa.X02~" and "Kassa.X02-" while an index was rebuilt, "Kassa.~DB" and
// "Kassa.~X" while a table or its .PX was written).
bool IsLeftOver(const QString& name, const QString& stem) {
  // `stem` ends with the dot ("Kassa."), so `rest` is the extension part, e.g. "X02~".
  if (!name.startsWith(stem, Qt::CaseInsensitive)) return false;
  const QString rest = name.mid(stem.size());
  if (rest.compare(QStringLiteral("~DB"), Qt::CaseInsensitive) == 0 ||
      rest.compare(QStringLiteral("~X"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  // A name that NameBeforeChange traces back to one of the table's own endings is a scratch or
  // aside file of a file change.
  if (const QString changed = NameBeforeChange(rest); !changed.isEmpty() && IsTableEnding(changed)) return true;
  // A companion extension with one trailing '~' or '-' counts, e.g. "X02-" gives "X02".
  return (rest.endsWith(u'~') || rest.endsWith(u'-')) && IsCompanionExtension(rest.chopped(1));
}

// The index files of `t` whose partner is missing, and the left-overs
// beside it, as its folder lists them.
struct IndexFiles {
  std::vector<platform::FilePath> loneY;     // .Ynn/.YGn without its .X file
  std::vector<platform::FilePath> leftOvers;
};

// Lists the table's folder once. Each file beside the table is either a left-over or, when it is a
// Y companion of this stem, checked for its X partner in the upper-cased name list. Both lists are
// sorted by leaf name, ignoring case, so reports and repairs follow the same order each time.
IndexFiles ScanIndexFiles(const Table& t) {
  const QString stem = StemOf(t.Path());  // "Kassa."
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed throws rather than becoming a finding.
  const platform::ErrorCode rc = platform::ListDirectory(t.Path().Parent(), &entries);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, t.Path().Parent().Name(), rc);
  IndexFiles out;
  QStringList names;
  for (const platform::DirEntry& e : entries) {
    // Names are upper-cased so that the partner lookup below ignores case.
    if (!e.isDirectory) names << e.name.toUpper();
  }
  for (const platform::DirEntry& e : entries) {
    if (e.isDirectory) continue;
    // The left-over test comes first, so no file lands in both lists.
    if (IsLeftOver(e.name, stem)) {
      out.leftOvers.push_back(t.Path().Sibling(e.name));
      continue;
    }
    const QString ext = e.name.mid(stem.size()).toUpper();
    if (!e.name.startsWith(stem, Qt::CaseInsensitive) || !IsCompanionExtension(ext) || ext[0] != u'Y') continue;
    // For example, "Kassa.Y02" is lone unless "KASSA.X02" is in the folder; "Kassa.YG1" looks for
    // "KASSA.XG1".
    if (!names.contains(stem.toUpper() + u'X' + ext.mid(1))) out.loneY.push_back(t.Path().Sibling(e.name));
  }
  const auto byName = [](const platform::FilePath& a, const platform::FilePath& b) {
    return a.Leaf().compare(b.Leaf(), Qt::CaseInsensitive) < 0;
  };
  std::sort(out.loneY.begin(), out.loneY.end(), byName);
  std::sort(out.leftOvers.begin(), out.leftOvers.end(), byName);
  return out;
}

// The .X file that belongs to `y` ("Kassa.Y02" -> "Kassa.X02").
platform::FilePath IndexDataOf(const platform::FilePath& y) {
  QString x = y.Leaf();
  // Swaps the third character from the end and keeps its case, so "kassa.yg1" gives "kassa.xg1"
  // and "Kassa.Y02" gives "Kassa.X02".
  const qsizetype at = x.size() - 3;
  x[at] = x[at].isLower() ? u'x' : u'X';
  return y.Sibling(x);
}

// The definitions of the indexes whose .X file is missing while their .Y
// is there, read from a copy that an interrupted rebuild left; an index
// without such a copy has lost what it was over.
std::vector<SecondaryIndexDef> MissingIndexes(const Table& t, const IndexFiles& files, QStringList* lost) {
  std::vector<SecondaryIndexDef> found;
  for (const platform::FilePath& y : files.loneY) {
    const platform::FilePath x = IndexDataOf(y);
    bool read = false;
    for (const platform::FilePath& copy : files.leftOvers) {
      // Once one copy has been read, the remaining copies for this .Y are skipped.
      if (read || !copy.Leaf().startsWith(x.Leaf(), Qt::CaseInsensitive)) continue;
      try {
        SecondaryIndexDef def = ReadSecondaryIndexDef(t, copy);
        def.fileName = x;
        found.push_back(std::move(def));
        read = true;
      } catch (const EDBEngineError&) {
        // Not a readable copy: the next one may be.
      }
    }
    if (!read && lost != nullptr) {
      *lost << Finding(y.Name(), QStringLiteral("its index file %1 is missing, and with it what the index was over; "
                                                "it cannot be rebuilt").arg(x.Leaf()));
    }
  }
  return found;
}

}  // namespace

TableCheck CheckTable(const platform::FilePath& dbName, const QString& password) {
  TableCheck out;
  // Until an interrupted change is finished, the files are neither the old
  // table nor the new one: that is the finding.
  if (const QString journal = UnfinishedChange(Table::DbName(dbName)); !journal.isEmpty()) {
    out.findings << Finding(journal, QStringLiteral("an interrupted change of the table's files is not finished"));
    out.unfinishedChange = true;
    return out;
  }
  std::unique_ptr<Table> t;
  try {
    OpenOptions options{false, password};
    // With recover off, opening for the check leaves an interrupted state as it is.
    options.recover = false;
    t = Table::Open(dbName, options);
  } catch (const EDBEngineError& e) {
    // Only a damaged header becomes a finding; a missing table, missing rights or read failures
    // propagate to the caller.
    if (e.ErrorCode() != kHeaderCorrupt) throw;
    out.findings << ErrorFinding(e, Table::DbName(dbName).Name());
    out.dataIntact = false;
    return out;
  }
  const std::vector<IndexEntry> chain = CheckData(*t, &out);
  // The free blocks are counted only against a complete chain; with an empty chain from a failed
  // walk, every block would look lost.
  if (out.dataIntact) CheckFreeBlocks(*t, chain, &out);
  if (!out.dataIntact) return out;  // indexes cannot be judged against damaged data
  // Only a keyed table has a .PX to compare.
  if (t->Header().Keyed()) CheckPrimaryIndex(*t, chain, &out);
  std::vector<SecondaryIndexDef> defs;
  try {
    defs = ListSecondaryIndexes(*t);
  } catch (const EDBEngineError& e) {
    // A failure to list the secondary indexes is a finding, but dataIntact stays true and no index
    // is marked stale.
    out.findings << ErrorFinding(e, t->Name());
  }
  for (const SecondaryIndexDef& def : defs) {
    // An index with any finding is marked stale as a whole.
    const QStringList found = CheckSecondaryIndex(*t, def, password);
    if (found.isEmpty()) continue;
    out.findings << found;
    out.staleIndexes << def.fileName.Name();
  }
  const IndexFiles files = ScanIndexFiles(*t);
  // Findings for indexes that cannot be rebuilt go straight into out.findings. Indexes recovered
  // from a copy are reported and marked stale, which is what lets RepairIndexes rebuild them.
  for (const SecondaryIndexDef& def : MissingIndexes(*t, files, &out.findings)) {
    out.findings << Finding(def.fileName.Name(), QStringLiteral("missing while %1 is there")
                                                     .arg(SecondaryIndexCompanion(def.fileName).Leaf()));
    out.staleIndexes << def.fileName.Name();
  }
  for (const platform::FilePath& file : files.leftOvers) {
    out.findings << Finding(file.Name(), QStringLiteral("left over by an interrupted write"));
    out.leftOvers << file.Name();
  }
  return out;
}

Repair RepairIndexes(const platform::FilePath& dbName, const QString& password, const TableCheck& foundFirst) {
  const platform::FilePath db = Table::DbName(dbName);
  TableCheck found = foundFirst;
  // A pending change is finished first and the table is checked again, since the earlier result
  // described files that the recovery may have replaced.
  if (found.unfinishedChange) {
    RecoverFileChange(db);
    found = CheckTable(db, password);
  }
  if (!found.dataIntact) {
    ThrowEngineError(kFileCorrupt, db.Name(), QStringLiteral("The data records are damaged; indexes are not rebuilt from them."));
  }
  Repair done;
  // With nothing stale and no left-overs, the table is not even opened and the result is empty.
  if (found.staleIndexes.isEmpty() && found.leftOvers.isEmpty()) return done;
  // Held against every other open while the indexes are replaced.
  std::unique_ptr<Table> t = Table::Open(db, OpenOptions{false, password, true});
  std::vector<SecondaryIndexDef> defs = ListSecondaryIndexes(*t);
  const IndexFiles files = ScanIndexFiles(*t);
  // Definitions recovered from copies join the listed ones; they are rebuilt only if their .X name
  // is in staleIndexes.
  for (SecondaryIndexDef& def : MissingIndexes(*t, files, nullptr)) defs.push_back(std::move(def));
  std::vector<platform::FilePath> companions;
  for (const char* ext : {"PX", "MB", "LCK"}) {
    companions.push_back(Table::CompanionName(t->Path(), QString::fromLatin1(ext)));
  }
  for (const SecondaryIndexDef& def : defs) {
    companions.push_back(def.fileName);
    companions.push_back(SecondaryIndexCompanion(def.fileName));
  }
  for (const platform::FilePath& file : companions) {
    platform::File probe;
    // Opening each companion with no sharing fails with a sharing or lock violation when another
    // program has it open; that becomes kTableBusy before anything is changed. Other results, such
    // as a missing file, are ignored here.
    const platform::ErrorCode rc = platform::File::Open(file, platform::kAccessRead, platform::kShareNone,
                                                        platform::Disposition::kOpenExisting, &probe);
    if (rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation) {
      ThrowEngineError(kTableBusy, t->Name());
    }
  }
  // The change is used in a fixed order: Write, PlanSecondaryIndex and Remove register the files,
  // Begin starts the change, then the scratch contents are written, and Commit ends it.
  FileChange change(t->Path());
  const platform::FilePath px = Table::CompanionName(t->Path(), QStringLiteral("PX"));
  // staleIndexes holds the full names CheckTable stored, compared here ignoring case.
  const bool pxStale = found.staleIndexes.contains(px.Name(), Qt::CaseInsensitive);
  if (pxStale) change.Write(px);
  std::vector<const SecondaryIndexDef*> stale;
  for (const SecondaryIndexDef& def : defs) {
    if (!found.staleIndexes.contains(def.fileName.Name(), Qt::CaseInsensitive)) continue;
    PlanSecondaryIndex(change, def);
    // These pointers into defs stay valid because defs is not resized after this loop.
    stale.push_back(&def);
  }
  for (const platform::FilePath& file : files.leftOvers) {
    change.Remove(file);
    done.removed << file.Name();
  }
  change.Begin();
  if (pxStale) {
    TableCheck scan;
    // The data is scanned again under the exclusive hold, so the .PX is built from the chain as it
    // is now; damage found at this point throws before Commit.
    const std::vector<IndexEntry> chain = CheckData(*t, &scan);
    if (!scan.dataIntact) ThrowEngineError(kFileCorrupt, t->Name(), scan.findings.join(u' '));
    change.WriteScratch(px, BuildIndexFile(t->Header(), chain, px.Leaf(), f::kPrimaryIndex));
    done.rebuilt << px.Name();
  }
  for (const SecondaryIndexDef* def : stale) {
    WriteSecondaryIndex(change, *t, *def);
    done.rebuilt << def->fileName.Name();
  }
  change.Commit();
  return done;
}

}  // namespace tables::engine
