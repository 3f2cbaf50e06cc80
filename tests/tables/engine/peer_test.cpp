// pxlib reads what the engine writes, and the engine reads what pxlib writes.
#include <gtest/gtest.h>

#include <random>

#include "tables/engine/charset.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::Field;
using enginetest::ReadAll;
using te::FieldType;
using te::Value;

namespace {

// Reads the table in stored order and renders each value with Canonical. alphaAsBytes is false, so
// Alpha values compare as text.
std::vector<std::vector<std::string>> CanonicalRows(const QString& name) {
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name));
  std::vector<std::vector<std::string>> rows;
  std::unique_ptr<te::Cursor> c = t->Scan();
  te::Record r;
  while (c->Next(&r)) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < r.size(); ++i) {
      row.push_back(pxpeer::Canonical(t->Fields()[i], r[i], t->TextCharset(), false));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(PeerTest, PxlibReadsOurTables) {
  testsupport::TempLayout layout;
  te::TableDef def;
  // One field of each type listed, so every type's encoding is read back by pxlib.
  def.fields = {Field("Id", FieldType::kLong), Field("Name", FieldType::kAlpha, 12),
                 Field("Day", FieldType::kDate), Field("Small", FieldType::kShort),
                 Field("Num", FieldType::kNumber), Field("Cash", FieldType::kMoney),
                 Field("Flag", FieldType::kLogical), Field("At", FieldType::kTime),
                 Field("Stamp", FieldType::kTimestamp), Field("Dec", FieldType::kBcd, 3),
                 Field("Raw", FieldType::kBytes, 3)};
  // The same fields are written unkeyed and then keyed on Id.
  for (int keyed : {0, 1}) {
    SCOPED_TRACE(keyed);
    def.keyFields = keyed;
    const QString name = keyed ? QStringLiteral("C:\\Keyed.DB") : QStringLiteral("C:\\Plain.DB");
    te::Table::Create(testsupport::WinFile(name), def);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
      // In the keyed round the remainder mod 2000 is i, so all ids differ but come in random
      // order. The largest possible id is 999999 * 2000 + 1999 = 1999999999, which still fits in
      // an int.
      const int id = keyed ? static_cast<int>(rng() % 1000000) * 2000 + i : i;
      te::Record r = {id, QString::fromUtf8("Såg %1").arg(i), QDate(1990, 1, 1).addDays(i * 7), i % 600 - 300,
                      i * 1.25 - 1000, i * 0.01, i % 3 == 0, QTime(0, 0).addMSecs(i * 37001),
                      QDateTime(QDate(2000, 1, 1).addDays(i), QTime(12, 0, 0, i % 1000), Qt::UTC),
                      te::Decimal{QStringLiteral("%1.%2").arg(i - 1000).arg(i % 1000, 3, 10, QChar(u'0'))},
                      QByteArray(3, static_cast<char>(i % 250 + 1))};
      // Records 5, 15, 25 and so on keep only their Id; all other fields are null.
      if (i % 10 == 5) {
        for (std::size_t k = 1; k < r.size(); ++k) r[k] = Value();  // nulls
      }
      t->Add(r);
    }
    t->Close();
    pxpeer::PeerTable peer;
    std::string error;
    ASSERT_TRUE(pxpeer::Read(layout.Host(keyed ? "Keyed.DB" : "Plain.DB"), &peer, &error)) << error;
    EXPECT_EQ(peer.names[1], "Name");
    const auto ours = CanonicalRows(name);
    ASSERT_EQ(ours.size(), 2000u);
    ASSERT_EQ(peer.rows.size(), ours.size());
    // Both sides read in the file's own order, so the keyed table's rows match only if pxlib and
    // the engine see the same record order.
    for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(peer.rows[i], ours[i]) << "record " << i;
  }
}

TEST(PeerTest, WeReadPxlibTables) {
  testsupport::TempLayout layout;
  const std::vector<pxpeer::PeerField> fields = {
      {"Text", 0x01, 20}, {"Small", 0x03, 2}, {"Big", 0x04, 4}, {"Num", 0x06, 8},
      {"Cash", 0x05, 8}, {"Day", 0x02, 4}, {"Flag", 0x09, 1}};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i) {
    // For i = 11 the fields are "row 11", 11 - 15000 = -14989 and 11 * 1000 - 7 = 10993, the value
    // checked below.
    rows.push_back({"row " + std::to_string(i), std::to_string(i % 30000 - 15000), std::to_string(i * 1000 - 7),
                    std::to_string(i * 0.5), std::to_string(i * 0.25), "2001-2-" + std::to_string(i % 28 + 1),
                    i % 2 ? "1" : "0"});
    // Rows 3, 10, 17 and so on are null in every field; row 3 is checked below.
    if (i % 7 == 3) rows.back() = {"~", "~", "~", "~", "~", "~", "~"};
  }
  std::string error;
  // Write makes a table without an index.
  ASSERT_TRUE(pxpeer::Write(layout.Host("FromPx.db"), fields, rows, &error)) << error;
  pxpeer::PeerTable peer;
  ASSERT_TRUE(pxpeer::Read(layout.Host("FromPx.db"), &peer, &error)) << error;
  const auto ours = CanonicalRows(QStringLiteral("C:\\FromPx.db"));
  ASSERT_EQ(ours.size(), rows.size());
  // pxlib's own reading of the file is the reference for the engine's.
  for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], peer.rows[i]) << "record " << i;
  EXPECT_EQ(ours[11][0], "row 11");
  EXPECT_EQ(ours[11][2], "10993");
  EXPECT_EQ(ours[3][0], "~");
}

}  // namespace
