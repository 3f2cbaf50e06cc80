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
// What cannot follow goes with the old table; Notice() says so in one text.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/file_path.h"
#include "tables/engine/header.h"
#include "tables/engine/secondary_index.h"

namespace tables::kassa {

struct OldKassa {
  platform::FilePath db{QString()};  // Kassa.DB in the data directory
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

// The copying statement: the key fields and the carried ones.
QString InsertStatement(const OldKassa& old);

// The definition `created` (the new layout as the statement made it) in the
// old table's format and protection. An old sort order other than 'ascii'
// is kept as SortOrderNotice (sort_order_kept.h) allows, which reads the old
// records.
engine::TableDef NewKassaDef(const engine::TableHeader& created, const OldKassa& old);

// Makes the empty table `kassa0Db` (created by the statement) take the old
// table's format and protection: when they differ from what the statement
// gave, its files are written again.
void AdoptFormat(const platform::FilePath& kassa0Db, const OldKassa& old);

// Whether validity checks of the old fields still fit `newFields`.
bool ValidityChecksFit(const std::vector<engine::FieldDef>& oldFields,
                       const std::vector<engine::FieldDef>& newFields);

// Carries the old table's companions to `kassa0Db`, which holds the copied
// records: the .VAL copied when it fits, the secondary indexes rebuilt. The
// lines of the notice for what stays behind (in the window's language): the
// fields the new layout does not name, then the companions.
QStringList CarryCompanions(const OldKassa& old, const platform::FilePath& kassa0Db);

// The one message for the lines of CarryCompanions; empty when there are none.
QString Notice(const QStringList& lines);

}  // namespace tables::kassa
