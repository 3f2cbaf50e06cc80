// What "Restruct Kassa" carries from the old `Kassa` into the new one besides
// the three key fields:
//   - `Antal` and `Summa`, when the old table has fields of those names. Every
//     value of them and of `Kassanr` must fit the new Integer fields without
//     loss (integer types always; numbers when whole and in range; texts that
//     are such a number as the field writes it; null). One value that does
//     not stops the run before anything is replaced (InspectOldKassa);
//   - fields the new layout does not name stay behind, and the notice names
//     them;
//   - the format: level (at least 5, which the new fields need), block size,
//     and, when the old sort order is 'ascii', its code page. Another sort
//     order is kept with its code page when the engine knows the order of
//     the new keys in it (sort_order_kept.h); otherwise the new table is
//     'ascii' with code page 437, its text converted, and the notice says so;
//   - the protection: an encrypted Kassa gives an encrypted new table with
//     the same password;
//   - the validity checks (.VAL), when every old field keeps its name,
//     position and type in the new layout (an Alpha field may grow);
//   - the secondary indexes whose fields all exist in the new layout and that
//     the engine can build (engine/secondary_index.h), rebuilt from the new
//     records.
// The format, protection and validity checks are the new table's from its
// creation (engine/create_like.h); the indexes follow the copy.
// What cannot follow goes with the old table; Notice() says so in one text.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/file_path.h"
#include "tables/engine/create_like.h"
#include "tables/engine/header.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"

namespace tables::kassa {

struct OldKassa {
  platform::FilePath db;    // Kassa.DB in the data directory
  std::unique_ptr<engine::Table> table;  // open for reading until the copy is made
  engine::TableHeader header;
  QString password;                 // the one that opened it; empty if none was needed
  QStringList carriedFields;        // of "Antal", "Summa", as the old table names them
  QStringList droppedFields;        // the fields the new layout does not name
  std::vector<engine::SecondaryIndexDef> indexes;
};

// Opens the old table (asking for its password through the session when it
// is encrypted) and looks at its fields, values and secondary indexes. Fails
// with the engine's errors (kNoSuchTable when there is none, kIndexCorrupt
// for an index file that is not one of the table's), and with kBadFieldValue
// when values of Kassanr, Antal or Summa do not fit the new Integer fields
// without loss: one line per such field names it, how many rows and the
// first of them (Kassanr, Datum, Vara and the value), then that Kassa has
// not been changed.
OldKassa InspectOldKassa(const platform::FilePath& kassaDb);

// The fields copied, by the same names in both tables: the key fields and
// the carried ones.
QStringList CopiedFields(const OldKassa& old);

// What the new table takes from the old one, `layout` being the new layout
// as the statement defines it (in the engine's default format): its format
// and protection; its sort order as SortOrderNotice (sort_order_kept.h)
// allows, which reads the old records; the files among `oldCompanions` that
// still fit (its .VAL). The lines of the notice for what stays behind (in
// the window's language) are added to `notice`: the fields the new layout
// does not name, the sort order, the validity checks.
engine::TableModel NewKassaModel(const engine::TableHeader& layout, const OldKassa& old,
                                 const std::vector<platform::FilePath>& oldCompanions, QStringList* notice);

// Whether validity checks of the old fields still fit `newFields`.
bool ValidityChecksFit(const std::vector<engine::FieldDef>& oldFields,
                       const std::vector<engine::FieldDef>& newFields);

// Rebuilds the old table's secondary indexes for `kassa0`, which holds the
// copied records, in one change of its files; adds a line to `notice` for
// each index that cannot follow.
void CarryIndexes(const OldKassa& old, engine::Table& kassa0, QStringList* notice);

// The one message for the lines of the notice; empty when there are none.
QString Notice(const QStringList& lines);

}  // namespace tables::kassa
