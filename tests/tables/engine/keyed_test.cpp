// Keyed tables: key order, block splits, the .PX, key violations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::ErrorOf;
using enginetest::ExpectIndexMatchesChain;
using enginetest::Field;
using enginetest::ReadAll;
using te::FieldType;
using te::Value;

namespace {

const QString kName = QStringLiteral("C:\\Keyed.DB");

// Long, Date, Alpha 20 key and two Long fields: 56 records per 2 KB block.
te::TableDef ThreeFieldKey() {
  // Each record is 4 + 4 + 20 + 4 + 4 = 36 bytes. A 2048-byte block less its 6-byte head holds
  // 2042 / 36 = 56 of them.
  te::TableDef def;
  def.fields = {Field("Id", FieldType::kLong), Field("Day", FieldType::kDate),
                 Field("Name", FieldType::kAlpha, 20), Field("Qty", FieldType::kLong),
                 Field("Amount", FieldType::kLong)};
  // The first three fields, Id, Day and Name, make up the key.
  def.keyFields = 3;
  return def;
}

// For example, Row(5) is {1, 2024-01-03, "n5", 5, -5}. Distinct ids give distinct (id / 3, id % 3)
// pairs, so ids never share a key and id order is key order.
te::Record Row(int id) {
  return {id / 3, QDate(2024, 1, 1).addDays(id % 3), QStringLiteral("n%1").arg(id % 7), id, -id};
}

class KeyedTest : public ::testing::Test {
 protected:
  // Every test starts from a new, empty table.
  void SetUp() override { te::Table::Create(testsupport::WinFile(kName), ThreeFieldKey()); }

  // oneByOne stores each record with Insert. Otherwise the records are queued with Add, and Close
  // stores them, as the row checks afterwards expect.
  void Insert(const std::vector<int>& ids, bool oneByOne) {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    for (int id : ids) {
      if (oneByOne) t->Insert(Row(id)); else t->Add(Row(id));
    }
    t->Close();
  }

  // Reads every stored row in table order and requires row i to equal Row(i). This checks the
  // count, the key order and every value.
  static void ExpectRows(int count) {
    const std::vector<te::Record> rows = ReadAll(testsupport::WinFile(kName));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
    // Row(id) sorts by (id / 3, id % 3) first; the name does not decide.
    for (int i = 0; i < count; ++i) ASSERT_EQ(rows[static_cast<std::size_t>(i)], Row(i)) << i;
  }

  testsupport::TempLayout layout_;
};

// The same seed always gives the same order, so a failure can be repeated.
std::vector<int> Shuffled(int from, int to, unsigned seed) {
  std::vector<int> ids;
  for (int i = from; i < to; ++i) ids.push_back(i);
  std::mt19937 rng(seed);
  std::shuffle(ids.begin(), ids.end(), rng);
  return ids;
}

TEST_F(KeyedTest, RandomBatchIsStoredInKeyOrderWithIndex) {
  Insert(Shuffled(0, 5000, 1), false);
  ExpectRows(5000);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  // 5000 / 56 is 89.3, so 90 blocks: 89 full blocks and one holding the last 16 records.
  EXPECT_EQ(t->Header().usedBlocks, (5000 + 55) / 56);  // packed full
  ExpectIndexMatchesChain(*t);
}

TEST_F(KeyedTest, SingleInsertsSplitBlocksAndKeepTheIndex) {
  Insert(Shuffled(0, 3000, 2), true);
  ExpectRows(3000);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  // Splits leave blocks partly full, so more blocks are used than the 53 a packed table would
  // need.
  EXPECT_GT(t->Header().usedBlocks, 3000 / 56);
  ExpectIndexMatchesChain(*t);
}

TEST_F(KeyedTest, BatchesMergeIntoStoredRecords) {
  const std::vector<int> all = Shuffled(0, 200000, 3);
  // Sizes chosen to need a two-level index and many splits.
  std::size_t done = 0;
  // 120000 + 50000 + 29999 + 1 = 200000, the whole shuffled list; the last batch is a single
  // record.
  for (std::size_t size : {120000u, 50000u, 29999u, 1u}) {
    Insert(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(done),
                            all.begin() + static_cast<std::ptrdiff_t>(done + size)), false);
    done += size;
  }
  ExpectRows(200000);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  ExpectIndexMatchesChain(*t);
}

// Batches that all sort behind the stored records (a copy in key order) are
// packed behind them, the last block filled up first, also after reopening.
TEST_F(KeyedTest, BatchesInKeyOrderArePackedBehindTheStored) {
  std::vector<int> ids;
  int done = 0;
  // Each batch is the next consecutive range of ids, shuffled only within itself, so it sorts
  // behind everything already stored. The sizes add up to 8169.
  for (int size : {100, 12, 5000, 1, 56, 3000}) {
    ids.clear();
    for (int i = done; i < done + size; ++i) ids.push_back(i);
    // The shuffle is seeded with the batch size, so each batch's order is fixed.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(static_cast<unsigned>(size)));
    Insert(ids, false);
    done += size;
  }
  ExpectRows(done);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  // 8169 records need 146 blocks: 145 full blocks hold 8120 and the last holds 49. Any half-filled
  // block left between batches would raise the count.
  EXPECT_EQ(t->Header().usedBlocks, (done + 55) / 56);
  ExpectIndexMatchesChain(*t);
}

TEST_F(KeyedTest, DuplicateKeysAreRefusedAndNothingChanges) {
  Insert(Shuffled(0, 400, 4), false);
  // These bytes are compared after each refusal to prove that the files are unchanged.
  const QByteArray db = layout_.ReadFile("Keyed.DB");
  const QByteArray px = layout_.ReadFile("Keyed.PX");
  struct Case { const char* what; std::vector<te::Record> batch; };
  te::Record sameKey = Row(200);
  // Index 3 is Qty, outside the key, so only non-key values differ from the stored Row(200).
  sameKey[3] = 999;  // other non-key values, same key
  te::Record lastKey = Row(399);
  lastKey[3] = 999;
  // Row(399) has the last stored key. Row(500) twice clashes only within its own batch, with
  // nothing stored.
  const Case cases[] = {
      {"stored key", {sameKey}},
      {"the last stored key, then new ones", {Row(401), lastKey}},
      {"stored key among new ones", {Row(401), Row(402), sameKey, Row(403)}},
      {"twice in one batch", {Row(500), Row(501), Row(500)}},
  };
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const te::Record& r : c.batch) t->Add(r);
    EXPECT_EQ(ErrorOf([&] { t->Flush(); }), te::kKeyViolation);
    // The whole refused batch is dropped, its new rows such as Row(401) included, so each case
    // starts with nothing queued.
    EXPECT_EQ(t->Pending(), 0u);
    EXPECT_EQ(layout_.ReadFile("Keyed.DB"), db);
    EXPECT_EQ(layout_.ReadFile("Keyed.PX"), px);
  }
  // The open table still works after a refusal.
  t->Insert(Row(400));
  t->Close();
  // Every batch holding 401 was refused, so after Row(400) the table holds ids 0 to 400.
  ExpectRows(401);
}

// The header of a new table is the one in the format notes for fields
// Id (Long), Ref (Long), Text (Alpha 20), apart from the time of change.
TEST(CreateTest, UnkeyedHeaderMatchesTheReferenceLayout) {
  testsupport::TempLayout layout;
  te::TableDef def;
  def.fields = {Field("Id", FieldType::kLong), Field("Ref", FieldType::kLong), Field("Text", FieldType::kAlpha, 20)};
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\TABLEA.DB")), def);
  {
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\TABLEA.DB")), te::OpenOptions{true, {}});
    t->Add({1, 10, "First"});
    // A non-ASCII letter, so the text has to pass through the table's character set.
    t->Add({2, -5, QString::fromUtf8("Såg")});
    t->Close();
  }
  const QByteArray file = layout.ReadFile("TABLEA.DB");
  // The reference dump, bytes 0x00-0x8F; X marks the time of change.
  const char* expected =
      "1c000008020202000000010001000100"
      "01000300000000000000000000000000"
      "000300000000ff00ff00000000010100"
      "7e00006b7800006b000b010000001f0f"
      "00000000000000000000000000000000"
      "00f50000000020000b010b0100000000"
      "XXXXXXXX040091000000b50101019700"
      "01000000000000000404040401148e00"
      "006bdd00006be000006be400006b5441";
  // Two hex characters per byte, so hex index i is byte i / 2. 'X' positions are skipped because
  // the time of change differs on every run.
  const QByteArray hex = file.left(0x90).toHex();
  const QByteArray want(expected);
  ASSERT_EQ(hex.size(), want.size());
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (want[i] == 'X') continue;
    ASSERT_EQ(hex[i], want[i]) << "at byte 0x" << std::hex << i / 2;
  }
  // 0x18 bytes starting at 0xDD are compared against the reference.
  EXPECT_EQ(file.mid(0xDD, 0x18).toHex(), QByteArray("496400526566005465787400010002000300617363696900"));
  // The first data block starts right after the 0x800-byte header: a 6-byte head, then 28 bytes of
  // the first record.
  EXPECT_EQ(file.mid(0x800, 0x22).toHex(),
            QByteArray("000000001c00" "80000001" "8000000a" "4669727374" "000000000000000000000000000000"));
  EXPECT_EQ(file.mid(0x822, 0xC).toHex(), QByteArray("80000002" "7ffffffb" "53866700"));
  // The file is one header plus exactly one 2048-byte block.
  EXPECT_EQ(file.size(), 0x800 + 2048);
}

}  // namespace

namespace {

// The keyed example of the format notes: its .DB header fields and the
// whole .PX header and index block. The used header length 0x51 follows the
// layout rule (sort name at 0x10A, "ascii" and its NUL end at 0x110).
TEST(CreateTest, KeyedTableAndIndexMatchTheReferenceLayout) {
  testsupport::TempLayout layout;
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\TABLEB.DB")), ThreeFieldKey());
  {
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\TABLEB.DB")), te::OpenOptions{true, {}});
    t->Add({7, QDate(2024, 1, 15), "Beta", 1, 2});
    t->Add({3, QDate(2023, 12, 31), "Zeta", 3, 300});
    t->Add({7, QDate(2024, 1, 15), "Alpha", 4, 5});
    t->Close();
  }
  const QByteArray db = layout.ReadFile("TABLEB.DB");
  struct Field16 { int at; int value; };
  // Each value is read little-endian, low byte at `at` and high byte at `at + 1`. For example,
  // bytes 0x10 0x01 at 0x51 give 0x110.
  for (const Field16& f : {Field16{0x00, 0x24}, Field16{0x21, 5}, Field16{0x23, 3}, Field16{0x51, 0x110},
                           Field16{0x64, 6}, Field16{0x66, 0xA8}, Field16{0x6E, 0xB2}}) {
    EXPECT_EQ((static_cast<std::uint8_t>(db[f.at]) | static_cast<std::uint8_t>(db[f.at + 1]) << 8), f.value)
        << "at 0x" << std::hex << f.at;
  }
  EXPECT_EQ(db.mid(0x04, 1).toHex(), QByteArray("00"));
  EXPECT_EQ(db.mid(0x16, 4).toHex(), QByteArray("0010006b"));
  EXPECT_EQ(db.mid(0x78, 10).toHex(), QByteArray("04040204011404040404"));
  EXPECT_EQ(db.mid(0x800, 6 + 28).toHex(),
            QByteArray("000000004800" "80000003" "800b4645" "5a657461000000000000000000000000" "00000000"));

  const QByteArray px = layout.ReadFile("TABLEB.PX");
  // Like the .DB, the .PX is a 0x800-byte header plus one block.
  ASSERT_EQ(px.size(), 0x800 + 2048);
  // `want` starts as 0x62 zero bytes and is patched at the listed offsets, so every byte not
  // patched must be zero in the file.
  QByteArray want(0x62, '\0');
  auto put = [&want](int at, const char* hex) {
    const QByteArray b = QByteArray::fromHex(hex);
    want.replace(at, b.size(), b);
  };
  put(0x00, "2200" "0008" "01" "02" "01000000" "0100" "0100" "0100" "0100" "0400");
  put(0x1E, "0100" "01" "0300" "0000");
  put(0x2C, "01");
  put(0x30, "5e00006b" "5800006b");
  put(0x39, "0b" "0100");
  put(0x49, "01000000");
  put(0x51, "b100");
  put(0x58, "040402040114" "6200006b");
  EXPECT_EQ(px.left(0x62).toHex(), want.toHex());
  // The file's own name and its NUL fill the 10 bytes from 0x62.
  EXPECT_EQ(px.mid(0x62, 10), QByteArray("TABLEB.PX\0", 10));
  EXPECT_EQ(px.mid(0x800, 6 + 34).toHex(),
            QByteArray("000000000000" "80000003" "800b4645" "5a657461000000000000000000000000" "00000000" "8001" "8003" "8000"));
}

}  // namespace
