/*
 * Builds the Kassa layout used before the restructure and writes a list of sales into a new table
 * of that layout. The table is created, opened for writing, given one record per sale, and closed.
 */
#include "tables/kassa/old_layout.h"

#include <memory>

#include "tables/engine/table.h"

namespace tables::kassa {

engine::TableDef OldKassaDef() {
  using engine::FieldType;
  engine::TableDef def;
  def.fields = {{QStringLiteral("Kassanr"), FieldType::kLong, 0},
                {QStringLiteral("Datum"), FieldType::kDate, 0},
                {QStringLiteral("Vara"), FieldType::kAlpha, 15},
                {QStringLiteral("Antal"), FieldType::kLong, 0},
                {QStringLiteral("Summa"), FieldType::kLong, 0}};
  // Only the first three fields, Kassanr, Datum and Vara, make up the key.
  def.keyFields = 3;
  return def;
}

void WriteOldKassa(const platform::FilePath& dbPath, const std::vector<Sale>& sales) {
  engine::Table::Create(dbPath, OldKassaDef());
  engine::OpenOptions options;
  options.write = true;
  std::unique_ptr<engine::Table> table = engine::Table::Open(dbPath, options);
  for (const Sale& s : sales) {
    // The values are given in the same order as def.fields.
    table->Add({engine::Value(s.kassanr), engine::Value(s.datum), engine::Value(s.vara),
                engine::Value(s.antal), engine::Value(s.summa)});
  }
  table->Close();
}

}  // namespace tables::kassa
