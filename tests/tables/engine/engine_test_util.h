// Helpers shared by the engine tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "tables/engine/engine_errors.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"
#include "tests/support/win_names.h"

namespace tables::engine {
inline void PrintTo(const Value& v, std::ostream* os) { *os << DebugText(v).toStdString(); }
}  // namespace tables::engine

namespace enginetest {

namespace te = tables::engine;

inline te::FieldDef Field(const char* name, te::FieldType type, int size = 0) {
  return te::FieldDef{QString::fromUtf8(name), type, size};
}

inline std::vector<te::Record> ReadAll(const platform::FilePath& name, const QString& password = QString()) {
  std::unique_ptr<te::Table> table = te::Table::Open(name, te::OpenOptions{false, password});
  std::vector<te::Record> out;
  std::unique_ptr<te::Cursor> cursor = table->Scan();
  te::Record r;
  while (cursor->Next(&r)) out.push_back(r);
  return out;
}

// The keyed table (Id; Day, Name, Qty) that the index tests build on.
inline te::TableDef IdDayNameQtyDef() {
  te::TableDef def;
  def.fields = {Field("Id", te::FieldType::kLong), Field("Day", te::FieldType::kDate),
                Field("Name", te::FieldType::kAlpha, 12), Field("Qty", te::FieldType::kLong)};
  def.keyFields = 1;
  return def;
}

// Builds the secondary index `file` ("C:\\T.X02", "C:\\T.XG0") named `name`
// over the table's fields `fields` (from 0, in index order).
inline void BuildIndex(te::Table& table, const QString& file, const QString& name, std::vector<int> fields,
                       bool composite = false) {
  te::SecondaryIndexDef def;
  def.fileName = testsupport::WinFile(file);
  def.name = name;
  def.composite = composite;
  def.fields = std::move(fields);
  te::BuildSecondaryIndex(table, def);
}

// The engine error code `action` fails with, or 0.
inline std::uint16_t ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const te::EDBEngineError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// The data blocks of a table from a scan: first key, block, records.
inline std::vector<te::IndexEntry> ChainOf(te::Table& table) {
  std::vector<te::IndexEntry> chain;
  std::unique_ptr<te::Cursor> cursor = table.Scan();
  while (cursor->Advance()) {
    if (chain.empty() || chain.back().block != cursor->CurrentBlock()) {
      chain.push_back({std::string(reinterpret_cast<const char*>(cursor->RawRecord()),
                                   static_cast<std::size_t>(table.Header().KeyLength())),
                       cursor->CurrentBlock(), 0});
    }
    ++chain.back().count;
  }
  return chain;
}

inline void ExpectIndexMatchesChain(te::Table& table) {
  const std::vector<te::IndexEntry> index =
      te::ReadPrimaryIndex(te::Table::CompanionName(table.Path(), QStringLiteral("PX")), table.Header());
  const std::vector<te::IndexEntry> chain = ChainOf(table);
  ASSERT_EQ(index.size(), chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(index[i].key, chain[i].key) << "entry " << i;
    EXPECT_EQ(index[i].block, chain[i].block) << "entry " << i;
    EXPECT_EQ(index[i].count, chain[i].count) << "entry " << i;
  }
}

}  // namespace enginetest
