// The layout `Kassa` had before the restructure, for the demo data, the
// benchmark and tests: Kassanr Integer, Datum Date, Vara Char(15),
// Antal Integer, Summa Integer, keyed on (Kassanr, Datum, Vara).
#pragma once

#include <QDate>
#include <QString>

#include <vector>

#include "platform/file_path.h"
#include "tables/engine/header.h"

namespace tables::kassa {

struct Sale {
  int kassanr = 0;
  QDate datum;
  QString vara;
  int antal = 0;
  int summa = 0;
};

engine::TableDef OldKassaDef();

// Creates `dbPath` in the old layout holding `sales` (stored in one step;
// fails with kKeyViolation, storing nothing, when two share a key).
void WriteOldKassa(const platform::FilePath& dbPath, const std::vector<Sale>& sales);

}  // namespace tables::kassa
