// Damaged files give engine errors naming the file, never a crash or an
// endless loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
namespace f = tables::engine::format;
using enginetest::ErrorOf;
using enginetest::Field;
using enginetest::ReadAll;

namespace {

// The table's Windows name; each damaged read must report an error naming it.
const QString kName = QStringLiteral("C:\\T.DB");

// Each test starts from one good keyed table whose bytes are kept in good_, and damages copies of
// those bytes.
class DamagedTest : public ::testing::Test {
 protected:
  // 300 records of 28 bytes: blocks 1-5 of 72 and block 5 with 12.
  void SetUp() override {
    te::TableDef def;
    // Two longs and a 20-character alpha field make up the 28-byte record.
    def.fields = {Field("Id", te::FieldType::kLong), Field("Ref", te::FieldType::kLong),
                   Field("Text", te::FieldType::kAlpha, 20)};
    // One key field, so the table also gets the primary index T.PX that the index test damages.
    def.keyFields = 1;
    te::Table::Create(testsupport::WinFile(kName), def);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    for (int i = 1; i <= 300; ++i) t->Add({i, i * 2, QStringLiteral("text %1").arg(i)});
    t->Close();
    // The undamaged bytes, so every case starts from the same file.
    good_ = layout_.ReadFile("T.DB");
  }

  // Writes v as 16 bits at byte offset at through the format's PutU16, in the file's own byte
  // order.
  static void Put16(QByteArray& b, int at, int v) {
    f::PutU16(reinterpret_cast<std::uint8_t*>(b.data()) + at, static_cast<std::uint32_t>(v));
  }
  // Byte offset of data block n, counting from 1: block 1 starts at 0x800 and blocks are 2048
  // bytes, so Block(5) is 0x800 + 4 * 2048 = 0x2800.
  static int Block(int n) { return 0x800 + (n - 1) * 2048; }

  // The error of opening and reading the whole table.
  static std::uint16_t ReadError() {
    // 0 when the whole table reads without an engine error.
    return ErrorOf([] { ReadAll(testsupport::WinFile(kName)); });
  }

  testsupport::TempLayout layout_;
  QByteArray good_;
};

TEST_F(DamagedTest, EachDamageGivesItsError) {
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    std::uint16_t code;
  };
  // Worked rows: 299 records against 300 stored is kFileCorrupt; 4 used blocks with 288 = 4 * 72
  // records keeps the header consistent, so only the five-block chain shows the damage; a last
  // offset of 30 is no multiple of 28; and 28 * 80 = 2240 exceeds a 2048-byte block.
  const Case cases[] = {
      {"header truncated", [](QByteArray& b) { b.truncate(0x40); }, te::kHeaderCorrupt},
      {"file ends inside the header", [](QByteArray& b) { b.truncate(0x400); }, te::kHeaderCorrupt},
      {"file ends before the last block", [](QByteArray& b) { b.truncate(Block(5)); }, te::kHeaderCorrupt},
      {"last block truncated", [](QByteArray& b) { b.truncate(Block(5) + 100); }, te::kFileCorrupt},
      {"header size too small", [](QByteArray& b) { Put16(b, f::kHeaderSize, 0x10); }, te::kHeaderCorrupt},
      {"header size past the end", [](QByteArray& b) { Put16(b, f::kHeaderSize, 0xF000); }, te::kHeaderCorrupt},
      {"record size wrong", [](QByteArray& b) { Put16(b, f::kRecordSize, 29); }, te::kHeaderCorrupt},
      {"block size code 0", [](QByteArray& b) { b[f::kBlockSizeCode] = 0; }, te::kHeaderCorrupt},
      {"block size code 64", [](QByteArray& b) { b[f::kBlockSizeCode] = 64; }, te::kHeaderCorrupt},
      {"too many fields", [](QByteArray& b) { Put16(b, f::kNumFields, 0x7FFF); }, te::kHeaderCorrupt},
      {"no fields", [](QByteArray& b) { Put16(b, f::kNumFields, 0); }, te::kHeaderCorrupt},
      {"unknown field type", [](QByteArray& b) { b[0x78] = 0x42; }, te::kHeaderCorrupt},
      {"more blocks than the file", [](QByteArray& b) { Put16(b, f::kTotalBlocks, 60000); }, te::kHeaderCorrupt},
      {"too many records for the blocks", [](QByteArray& b) { Put16(b, f::kNumRecords, 5000); }, te::kHeaderCorrupt},
      {"first block beyond the total", [](QByteArray& b) { Put16(b, f::kFirstBlock, 9); }, te::kHeaderCorrupt},
      {"not a table", [](QByteArray& b) { b[f::kFileType] = 1; }, te::kHeaderCorrupt},
      {"record count off by one", [](QByteArray& b) { Put16(b, f::kNumRecords, 299); }, te::kFileCorrupt},
      {"chain loops", [](QByteArray& b) { Put16(b, Block(3) + f::kBlockNext, 2); }, te::kFileCorrupt},
      {"chain loops on itself", [](QByteArray& b) { Put16(b, Block(2) + f::kBlockNext, 2); }, te::kFileCorrupt},
      {"chain leaves the file", [](QByteArray& b) { Put16(b, Block(1) + f::kBlockNext, 999); }, te::kFileCorrupt},
      {"too few used blocks for the records", [](QByteArray& b) { Put16(b, f::kUsedBlocks, 3); }, te::kHeaderCorrupt},
      {"chain longer than counted", [](QByteArray& b) { Put16(b, f::kUsedBlocks, 4); Put16(b, f::kNumRecords, 288); }, te::kFileCorrupt},
      {"back link wrong", [](QByteArray& b) { Put16(b, Block(4) + f::kBlockPrev, 1); }, te::kFileCorrupt},
      {"record count not whole", [](QByteArray& b) { Put16(b, Block(2) + f::kBlockLastOffset, 30); }, te::kFileCorrupt},
      {"block fuller than possible", [](QByteArray& b) { Put16(b, Block(2) + f::kBlockLastOffset, 28 * 80); }, te::kFileCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = good_;
    // Damage goes to a fresh copy written over T.DB, so cases never add up.
    c.damage(bytes);
    layout_.WriteFile("T.DB", bytes);
    try {
      ReadAll(testsupport::WinFile(kName));
      // Reaching this line means the damage went unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const te::EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << e.Message().toStdString();
      // The message must contain the Windows name, not only a code.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("C:\\T.DB"))) << e.Message().toStdString();
    }
  }
}

TEST_F(DamagedTest, IndexEntriesOutsideTheTableAreReported) {
  // The open table supplies the header that ReadPrimaryIndex is given.
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName));
  const QByteArray px = layout_.ReadFile("T.PX");
  struct Case { const char* what; int at; int value; };
  const int entry = 0x800 + 6;  // first entry: key (4 bytes), block, count, 0
  const Case cases[] = {
      {"data block outside", entry + 4, 0x8000 + 99},
      {"root outside", f::kRootBlock, 7},
      {"entry count impossible", 0x800 + f::kBlockLastOffset, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = px;
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + c.at;
    // Only the entry's block field, at entry + 4, is written high byte first, so 0x8000 + 99 goes
    // in as bytes 0x80 0x63; the root and the entry count go through PutU16.
    if (c.at > 0x800 + 6) {
      p[0] = static_cast<std::uint8_t>(c.value >> 8);
      p[1] = static_cast<std::uint8_t>(c.value);
    } else {
      f::PutU16(p, static_cast<std::uint32_t>(c.value));
    }
    layout_.WriteFile("T.PX", bytes);
    // The index is read directly, and every case must give kIndexCorrupt.
    EXPECT_EQ(
        ErrorOf([&] { te::ReadPrimaryIndex(testsupport::WinFile(QStringLiteral("C:\\T.PX")), t->Header()); }),
        te::kIndexCorrupt);
  }
}

// Random damage anywhere: an error or a table, never a crash or a hang.
TEST_F(DamagedTest, RandomDamageNeverCrashes) {
  // A fixed seed gives the same 600 rounds on every run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  int errors = 0;
  for (int round = 0; round < 600; ++round) {
    QByteArray bytes = good_;
    // One to four bytes change per round.
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the fixed header and the block headers, where damage matters.
      const int region = static_cast<int>(rng() % 3);
      // Region 0 hits the first 0x100 bytes, region 1 one of the first 6 bytes of blocks 1 to 5,
      // and region 2 any byte of the file.
      int at = region == 0 ? static_cast<int>(rng() % 0x100)
             : region == 1 ? Block(1 + static_cast<int>(rng() % 5)) + static_cast<int>(rng() % 6)
                           : static_cast<int>(rng() % bytes.size());
      bytes[at] = static_cast<char>(rng());
    }
    // One round in five also cuts the file at a random length, which can be zero bytes.
    if (rng() % 5 == 0) bytes.truncate(static_cast<qsizetype>(rng() % bytes.size()));
    layout_.WriteFile("T.DB", bytes);
    // A round whose table still reads counts as no error; a crash or another exception type ends
    // the test.
    errors += ReadError() != 0;
  }
  // More than 100 of the 600 rounds must give an engine error, so the damage reaches the checks.
  EXPECT_GT(errors, 100);
}

}  // namespace
