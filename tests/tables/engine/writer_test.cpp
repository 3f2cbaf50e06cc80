// Tables written by the engine read back with the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/environment.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::ErrorOf;
using enginetest::Field;
using enginetest::ReadAll;
using te::FieldType;
using te::Value;

namespace {

// Every table here lies under C:\Data, which SetUp creates in the temporary layout before each
// test.
const QString kName = QStringLiteral("C:\\Data\\Every.DB");

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { layout_.MakeDir("Data"); }

  // Thirteen fields, one of each FieldType, so record positions run 0 (Name, Alpha 10) through 11
  // (Note, Memo) and 12 (Id, AutoInc); the tests below index records by these positions.
  static te::TableDef EveryType() {
    te::TableDef def;
    def.fields = {Field("Name", FieldType::kAlpha, 10), Field("Day", FieldType::kDate),
                   Field("Small", FieldType::kShort), Field("Big", FieldType::kLong),
                   Field("Num", FieldType::kNumber), Field("Cash", FieldType::kMoney),
                   Field("Flag", FieldType::kLogical), Field("At", FieldType::kTime),
                   Field("Stamp", FieldType::kTimestamp), Field("Dec", FieldType::kBcd, 2),
                   Field("Raw", FieldType::kBytes, 4), Field("Note", FieldType::kMemo, 20),
                   Field("Id", FieldType::kAutoInc)};
    return def;
  }

  testsupport::TempLayout layout_;
};

TEST_F(WriterTest, EveryTypeRoundTripsWithNullsAndExtremes) {
  te::Table::Create(testsupport::WinFile(kName), EveryType());
  const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
  // Id values trace as follows: row 0 gives 7, and row 1 gets 8. Row 2 has only 11 values, so its
  // memo is null and its Id becomes 9. Row 3 gives 100, and row 4, with ten values, gets 101.
  const std::vector<te::Record> in = {
      {"Kassa", QDate(2024, 1, 15), 1, 100000, 2.5, 19.95, true, QTime(8, 30, 0, 5), stamp,
       te::Decimal{QStringLiteral("12.34")}, QByteArray("\x01\x02\x03\x04", 4), Value(), 7},
      {},  // all null; the Autoincrement gets the next number
      {"Så äö", QDate(1, 1, 1), 32767, 2147483647, std::numeric_limits<double>::max(), -0.0, false,
       QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
       te::Decimal{QStringLiteral("-999999999999999999999999999999.99")}, QByteArray("\xff", 1)},
      {"Much longer than ten", QDate(9999, 12, 31), -32767, -2147483647, -1e-300, -123.45, true,
       QTime(23, 59, 59, 999), stamp, te::Decimal{QStringLiteral("0.00")}, Value(), Value(), 100},
      {QString::fromUtf8("€uro"), Value(), 0, 0, 0.0, Value(), Value(), Value(), Value(), 5},
  };
  {
    // These are the options used wherever rows are added; Close ends the writing before the table
    // is read back.
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    for (const te::Record& r : in) t->Add(r);
    t->Close();
  }
  const std::vector<te::Record> out = ReadAll(testsupport::WinFile(kName));
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1][12], Value(8));  // after the 7 given explicitly
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(out[1][i].IsNull()) << i;
  te::Record third = in[2];
  third[5] = 0.0;  // -0.0 is stored as +0.0
  third[10] = QByteArray("\xff\0\0\0", 4);  // Bytes are zero-filled to the field size
  // in[2] holds 11 values, so resize appends a null at index 11 and push_back adds the Id 9 it was
  // given.
  third.resize(12);  // the memo is null
  third.push_back(9);
  EXPECT_EQ(out[2], third);
  // The value must compare equal and also have its sign bit cleared.
  EXPECT_FALSE(std::signbit(out[2][5].As<double>()));
  EXPECT_EQ(out[3][0], Value("Much longe"));  // cut to the field size
  EXPECT_EQ(out[3][9], Value(te::Decimal{QStringLiteral("0.00")}));
  EXPECT_EQ(out[4][0], Value("?uro"));  // code page 437 has no euro sign
  // Dec has 2 places, so the plain integer 5 in row 4 reads back as the decimal "5.00".
  EXPECT_EQ(out[4][9], Value(te::Decimal{QStringLiteral("5.00")}));
  EXPECT_EQ(out[4][12], Value(101));
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  // Field lookup ignores letter case: "stamp" finds Stamp at position 8, and an unknown name gives
  // -1.
  EXPECT_EQ(t->FieldIndex(QStringLiteral("stamp")), 8);
  EXPECT_EQ(t->FieldIndex(QStringLiteral("Missing")), -1);
  // The header keeps the last number handed out, 101 from row 4.
  EXPECT_EQ(t->Header().autoIncrement, 101u);
  EXPECT_EQ(t->Header().codePage, 437u);
  EXPECT_EQ(t->Header().version, 11);
}

TEST_F(WriterTest, UnstorableValuesAreRefused) {
  te::Table::Create(testsupport::WinFile(kName), EveryType());
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
  struct Case { int field; Value value; std::uint16_t code; };
  // Each case stores one value in an otherwise null 13-field record. Short refuses 32768 and
  // -32768 though 32767 and -32767 were stored above. Long refuses -2147483648 and the fraction
  // 1.5. Date refuses text, Alpha refuses an integer, Number refuses infinity and Bcd refuses
  // "12x". Text for the memo gives kNotSupported rather than kBadFieldValue.
  const Case cases[] = {
      {2, 32768, te::kBadFieldValue},
      {2, -32768, te::kBadFieldValue},
      {3, std::int64_t{-2147483648LL}, te::kBadFieldValue},
      {3, 1.5, te::kBadFieldValue},
      {1, "2024-01-01", te::kBadFieldValue},
      {0, 12, te::kBadFieldValue},
      {4, std::numeric_limits<double>::infinity(), te::kBadFieldValue},
      {9, te::Decimal{QStringLiteral("12x")}, te::kBadFieldValue},
      {11, "memo text", te::kNotSupported},
  };
  for (const Case& c : cases) {
    te::Record r(13);
    r[static_cast<std::size_t>(c.field)] = c.value;
    EXPECT_EQ(ErrorOf([&] { t->Add(r); }), c.code) << "field " << c.field;
  }
  // Refused rows are not queued, so closing writes nothing and the table reads back empty.
  EXPECT_EQ(t->Pending(), 0u);
  t->Close();
  EXPECT_TRUE(ReadAll(testsupport::WinFile(kName)).empty());
}

TEST_F(WriterTest, AppendKeepsOrderOverBlocksFlushesAndReopening) {
  te::TableDef def;
  def.fields = {Field("N", FieldType::kLong), Field("Text", FieldType::kAlpha, 200)};
  te::Table::Create(testsupport::WinFile(kName), def);
  int n = 0;
  // Three rounds of 7000 rows give 21000 rows in all. Each round reopens the table and continues
  // the last block that the previous round left partly filled.
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    for (int i = 0; i < 7000; ++i, ++n) {
      t->Add({n, QStringLiteral("row %1").arg(n)});
      if (i == 5) t->Flush();  // a partly filled last block to continue
    }
    t->Close();
  }
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  EXPECT_EQ(t->RecordCount(), 21000u);
  // About 204 bytes of fields per row means 21000 rows need more than 2000 blocks, fewer than 10.5
  // rows per block on average.
  EXPECT_GT(t->Header().usedBlocks, 2000);
  std::unique_ptr<te::Cursor> c = t->Scan();
  te::Record r;
  int expected = 0;
  // Scan must return rows in the order they were added across flushes and reopenings.
  while (c->Next(&r)) {
    ASSERT_EQ(r[0], Value(expected));
    ASSERT_EQ(r[1], Value(QStringLiteral("row %1").arg(expected)));
    ++expected;
  }
  EXPECT_EQ(expected, 21000);
}

TEST_F(WriterTest, EmptyKeepsTheStructure) {
  // The same steps run on an unkeyed table U and a table K keyed on Id.
  for (int keyed : {0, 1}) {
    SCOPED_TRACE(keyed);
    const QString name = keyed ? QStringLiteral("C:\\Data\\K") : QStringLiteral("C:\\Data\\U");
    te::TableDef def;
    def.fields = {Field("Id", FieldType::kLong), Field("Text", FieldType::kAlpha, 30)};
    def.keyFields = keyed;
    te::Table::Create(testsupport::WinFile(name), def);
    {
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
      for (int i = 0; i < 500; ++i) t->Add({i, "x"});
      t->Close();
    }
    // EmptyTable drops the 500 rows but keeps the field definitions, which the reopened table must
    // still report.
    te::Table::EmptyTable(testsupport::WinFile(name));
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
    EXPECT_EQ(t->RecordCount(), 0u);
    EXPECT_EQ(t->Fields().size(), 2u);
    EXPECT_EQ(t->Fields()[1].name, QStringLiteral("Text"));
    EXPECT_TRUE(ReadAll(testsupport::WinFile(name)).empty());
    t->Insert({1, "again"});
    t->Close();
    ASSERT_EQ(ReadAll(testsupport::WinFile(name)).size(), 1u);
    // After one row, both the keyed and the unkeyed .DB file are 0x800 + 2048 = 4096 bytes long.
    EXPECT_EQ(layout_.ReadFile(keyed ? "Data/K.DB" : "Data/U.DB").size(), 0x800 + 2048);
  }
}

TEST_F(WriterTest, CreateWritesBesideAndRefusesAnExistingTable) {
  te::TableDef def;
  def.fields = {Field("Id", FieldType::kLong), Field("Text", FieldType::kAlpha, 20)};
  def.keyFields = 1;
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\Data\\Keys")), def);
  EXPECT_TRUE(layout_.Exists("Data/Keys.DB"));
  EXPECT_TRUE(layout_.Exists("Data/Keys.PX"));
  EXPECT_FALSE(layout_.Exists("Data/Keys.~DB"));
  // Table names compare without letter case or extension, so "keys.db" collides with the Keys
  // table just created.
  EXPECT_EQ(ErrorOf([] {
              te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\Data\\keys.db")),
                                te::TableDef{{Field("A", FieldType::kShort)}});
            }),
            te::kTableExists);
  EXPECT_EQ(ErrorOf([] { te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Data\\Missing"))); }),
            te::kNoSuchTable);

  // Each definition is {fields, keyFields}: no fields, Alpha sizes 0 and 256, names equal but for
  // case, a memo as key, a key of 2 over one field, and an empty name. Every one must give
  // kBadFieldDef.
  const te::TableDef bad[] = {
      {{}, 0},
      {{Field("A", FieldType::kAlpha, 0)}, 0},
      {{Field("A", FieldType::kAlpha, 256)}, 0},
      {{Field("A", FieldType::kShort), Field("a", FieldType::kShort)}, 0},
      {{Field("M", FieldType::kMemo, 20)}, 1},
      {{Field("A", FieldType::kShort)}, 2},
      {{Field("", FieldType::kShort)}, 0},
  };
  for (const te::TableDef& s : bad) {
    EXPECT_EQ(ErrorOf([&] { te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\Data\\Bad")), s); }),
              te::kBadFieldDef);
  }
  // A refused Create leaves no file behind.
  EXPECT_FALSE(layout_.Exists("Data/Bad.DB"));
}

// Code pages with characters of two bytes: text is cut between characters.
TEST_F(WriterTest, DoubleByteTextIsCutAtACharacterBoundary) {
  te::TableDef def;
  def.fields = {Field("Text", FieldType::kAlpha, 5)};
  // The Alpha size of 5 counts bytes in this code page, where each of these characters takes two.
  def.codePage = 936;
  def.sortOrder = 0x03;
  def.sortName = QStringLiteral("china");
  te::Table::Create(testsupport::WinFile(kName), def);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    t->Add({QString::fromUtf8("中文字")});   // 6 bytes: the third character does not fit
    t->Add({QString::fromUtf8("a中文字")});  // 7 bytes: "a" and two characters fit
    t->Close();
  }
  const std::vector<te::Record> rows = ReadAll(testsupport::WinFile(kName));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], Value(QString::fromUtf8("中文")));
  EXPECT_EQ(rows[1][0], Value(QString::fromUtf8("a中文")));
}

// The engine cannot keep an index up to date that it cannot read.
TEST_F(WriterTest, TablesWithUnreadableSecondaryIndexesAreNotWritten) {
  te::Table::Create(testsupport::WinFile(kName), EveryType());
  // A 16-byte all-zero file stands in the place of a secondary index; the lowercase name still
  // belongs to the Every table.
  layout_.WriteFile("Data/every.X02", QByteArray(16, '\0'));
  // Opening with the writing options fails with kHeaderCorrupt, while a read-only ReadAll still
  // succeeds.
  EXPECT_EQ(ErrorOf([] {
              te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
            }),
            te::kHeaderCorrupt);
  EXPECT_TRUE(ReadAll(testsupport::WinFile(kName)).empty());  // reading is fine
}

TEST_F(WriterTest, EngineErrorsNameTheFileAndTheirText) {
  try {
    te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Data\\Missing.DB")));
    FAIL();
  } catch (const te::EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), 0x2701);
    // The message is the error text, then "\r\n", then "File: " and the path as given to Open.
    EXPECT_EQ(e.Message(), QStringLiteral("Table does not exist.\r\nFile: C:\\Data\\Missing.DB"));
  }
  EXPECT_EQ(te::EngineErrorText(te::kKeyViolation), QStringLiteral("Key violation."));
  // A code with no known text gives an empty string rather than throwing.
  EXPECT_TRUE(te::EngineErrorText(0x1234).isEmpty());
}

}  // namespace
