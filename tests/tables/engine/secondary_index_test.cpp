// Secondary indexes: the sample pairs read (definition and records, like
// pxlib) and rebuilt in the layout of the suite's engine; every write of the
// engine leaves them agreeing with the records, a failed one leaves them as
// they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/faults.h"
#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/format.h"
#include "tables/engine/header.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
namespace fs = std::filesystem;
using enginetest::BuildIndex;
using enginetest::ErrorOf;
using enginetest::Field;

namespace {

// One expected secondary index of the joins/ samples: its table and file, whether it is composite,
// its field numbers, name, maintained and descending flags, and whether the engine rebuilds it.
struct SampleIndex {
  const char* table;
  const char* file;
  bool composite;
  std::vector<int> fields;
  const char* name;
  bool maintained;
  bool descending;
  bool rebuilt;  // false: the engine refuses to build it for its table
};

// Entries for one table must follow the order in which ListSecondaryIndexes returns that table's
// indexes, because EveryIndexReadsItsDefinitionAndRecordsLikePxlib pairs the two lists by
// position.
const SampleIndex kSamples[] = {
    {"C.DB", "C.X02", false, {1}, "A", true, false, true},
    {"C.DB", "C.X03", false, {2}, "B", true, false, true},
    // An unkeyed table with a record: how its index numbers records is unknown.
    {"case.db", "case.x01", false, {0}, "C", false, false, false},
    {"fk1.db", "fk1.x02", false, {1}, "FK", true, false, true},
    {"fk2.db", "fk2.x02", false, {1}, "FK", true, false, true},
    {"fk3.db", "fk3.x03", false, {2}, "FK2", true, false, true},
    {"fk4.db", "fk4.XG0", true, {1, 3}, "reference", true, false, true},
    {"indexed.db", "indexed.xg0", true, {0}, "Descending", false, true, true},
    {"multiple.db", "multiple.X02", false, {1}, "FK", true, false, true},
    {"multiple.db", "multiple.X04", false, {3}, "FK2", true, false, true},
    {"to_multiple.db", "to_multiple.X02", false, {1}, "FK", true, false, true},
};

// The sample tables with indexes, copied into a temporary drive C:.
class SampleIndexTest : public ::testing::Test {
 protected:
  // Copies every file of the joins/ folder onto drive C and makes each one writable. Without the
  // folder, the test is skipped, or fails under CI.
  void SetUp() override {
    const fs::path joins = fs::path(PARADOX_SAMPLES_DIR) / "joins";
    if (!fs::is_directory(joins)) {
      if (std::getenv("CI") != nullptr) FAIL() << "sample folder missing: " << joins;
      GTEST_SKIP() << "sample folder missing: " << joins;
    }
    for (const auto& e : fs::directory_iterator(joins)) {
      const fs::path to = fs::path(layout_.DriveC()) / e.path().filename();
      fs::copy_file(e.path(), to);
      fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  // For example, Win("C.DB") gives "C:\\C.DB".
  static QString Win(const char* file) { return QStringLiteral("C:\\") + QString::fromLatin1(file); }
  // Matches the index file name exactly, letter case included. With no match, a failure is
  // recorded and a default definition is returned.
  te::SecondaryIndexDef DefOf(te::Table& table, const char* file) {
    for (const te::SecondaryIndexDef& d : te::ListSecondaryIndexes(table)) {
      if (d.fileName.Name() == Win(file)) return d;
    }
    ADD_FAILURE() << "no index " << file;
    return {};
  }

  testsupport::TempLayout layout_;
};

// Compares five of the expected fields. The table, the file and the rebuilt flag are checked by
// the callers.
void ExpectDefinition(const te::SecondaryIndexDef& d, const SampleIndex& s) {
  EXPECT_EQ(d.composite, s.composite);
  EXPECT_EQ(d.fields, s.fields);
  EXPECT_EQ(d.name, QString::fromLatin1(s.name));
  EXPECT_EQ(d.maintained, s.maintained);
  EXPECT_EQ(d.descending, s.descending);
}

// The .X file read by pxlib as a table, against our reading of it.
void ExpectPxlibReadsLikeUs(const std::string& hostPath, const QString& xName) {
  pxpeer::PeerTable peer;
  std::string error;
  ASSERT_TRUE(pxpeer::Read(hostPath, &peer, &error)) << error;
  // The engine opens the .X file as a table; its field definitions and charset render our values
  // canonically for comparison with pxlib's.
  std::unique_ptr<te::Table> x = te::Table::Open(testsupport::WinFile(xName));
  const std::vector<te::Record> ours = enginetest::ReadAll(testsupport::WinFile(xName));
  ASSERT_EQ(peer.rows.size(), ours.size());
  ASSERT_EQ(peer.names.size(), x->Fields().size());
  for (std::size_t r = 0; r < ours.size(); ++r) {
    for (std::size_t f = 0; f < ours[r].size(); ++f) {
      // alphaAsBytes is false, so text in the index records compares as UTF-8.
      EXPECT_EQ(peer.rows[r][f], pxpeer::Canonical(x->Fields()[f], ours[r][f], x->TextCharset(), false))
          << "record " << r << " field " << f;
    }
  }
}

// Groups kSamples by table name, in the map's sorted order, so each table is opened once and its
// indexes are compared by position.
TEST_F(SampleIndexTest, EveryIndexReadsItsDefinitionAndRecordsLikePxlib) {
  std::map<std::string, std::vector<const SampleIndex*>> byTable;
  for (const SampleIndex& s : kSamples) byTable[s.table].push_back(&s);
  for (const auto& [table, indexes] : byTable) {
    SCOPED_TRACE(table);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(Win(table.c_str())));
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    // The counts must be equal, so kSamples has to list every index of each table it names.
    ASSERT_EQ(defs.size(), indexes.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
      SCOPED_TRACE(indexes[i]->file);
      EXPECT_EQ(defs[i].fileName.Name(), Win(indexes[i]->file));
      ExpectDefinition(defs[i], *indexes[i]);
      ExpectPxlibReadsLikeUs(layout_.Host(indexes[i]->file), defs[i].fileName.Name());
      // The vendor's maintained indexes agree with their tables.
      EXPECT_EQ(te::CheckSecondaryIndex(*t, defs[i]), QStringList());
    }
  }
  // The records of C.X02: A, C, data block.
  std::unique_ptr<te::Table> c = te::Table::Open(testsupport::WinFile(Win("C.DB")));
  // C.X02 holds 3 records. The third record's key is compared as its exact 8 raw bytes, and its
  // block number must be 1.
  const std::vector<te::SecondaryRecord> records = te::ReadSecondaryRecords(*c, DefOf(*c, "C.X02"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].key, std::string("\x80\x00\x00\x03\x80\x00\x00\x03", 8));
  EXPECT_EQ(records[2].block, 1);
}

// This list also includes sample tables with no entry in kSamples. Each one must give no findings
// and must report its data intact.
TEST_F(SampleIndexTest, TablecheckFindsTheSamplesClean) {
  for (const char* table : {"A.db", "B.db", "C.DB", "case.db", "fk1.db", "fk2.db", "fk3.db", "fk4.db", "indexed.db",
                            "multiple.db", "primary.db", "to_multiple.db", "two.db"}) {
    const te::TableCheck check = te::CheckTable(testsupport::WinFile(Win(table)));
    EXPECT_EQ(check.findings, QStringList()) << table;
    EXPECT_TRUE(check.dataIntact) << table;
  }
}

// The header bytes that describe an index (not counters, times, pointers or
// the stale table name), as offset ranges.
std::vector<std::pair<int, int>> DescribingBytes(const QByteArray& h, bool dataFile) {
  namespace f = te::format;
  const auto* p = reinterpret_cast<const std::uint8_t*>(h.constData());
  // Each pair is an offset and a length within the header. These eight ranges are common to both
  // kinds of header.
  std::vector<std::pair<int, int>> out = {{0x00, 2}, {0x04, 2}, {0x15, 1}, {0x21, 4}, {0x29, 1},
                                          {0x39, 1}, {0x51, 2}, {0x55, 2}};
  const int nf = f::U16(p + f::kNumFields);
  // For an index (.Y) header, 2 bytes per field are added from 0x58, and nothing more.
  if (!dataFile) {
    out.push_back({0x58, 2 * nf});
    return out;
  }
  out.push_back({0x6A, 2});
  out.push_back({0x78, 2 * nf});
  // The size of the name area depends on the header's version byte.
  const int nameArea = p[f::kVersion] >= f::kVersion7 ? f::kNameArea7 : f::kNameArea;
  // For example, with 3 fields the names start at 0x78 + 18 + 4 + the name area, and the last
  // range runs from there to the used header length.
  const int names = 0x78 + 6 * nf + 4 + nameArea;
  out.push_back({names, f::U16(p + f::kUsedHeaderLen) - names});
  return out;
}

// For each sample index, either the build is refused and the .X file is left unchanged, or the
// index is rebuilt. A rebuilt index must keep its definition, records and pxlib reading, match the
// vendor's describing header bytes in both files, and leave no "~" or "-" files behind.
TEST_F(SampleIndexTest, RebuiltIndexesHaveTheVendorsDefinitionLayoutAndRecords) {
  for (const SampleIndex& s : kSamples) {
    SCOPED_TRACE(s.file);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(Win(s.table)));
    const te::SecondaryIndexDef def = DefOf(*t, s.file);
    const std::vector<te::SecondaryRecord> vendor = te::ReadSecondaryRecords(*t, def);
    const QString yFile =
        te::SecondaryIndexCompanion(testsupport::WinFile(QString::fromLatin1(s.file))).Name();
    const QByteArray vendorX = layout_.ReadFile(s.file);
    const QByteArray vendorY = layout_.ReadFile(yFile.toStdString());
    if (!s.rebuilt) {
      EXPECT_EQ(ErrorOf([&] { te::BuildSecondaryIndex(*t, def); }), te::kNotSupported);
      EXPECT_EQ(layout_.ReadFile(s.file), vendorX);
      continue;
    }
    // Builds over the vendor's files in place; the vendor bytes were read above.
    te::BuildSecondaryIndex(*t, def);
    ExpectDefinition(DefOf(*t, s.file), s);
    // Read with the old definition, which names the same file.
    const std::vector<te::SecondaryRecord> ours = te::ReadSecondaryRecords(*t, def);
    ASSERT_EQ(ours.size(), vendor.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].key, vendor[i].key) << "record " << i;
      EXPECT_EQ(ours[i].block, vendor[i].block) << "record " << i;
    }
    EXPECT_EQ(te::CheckSecondaryIndex(*t, def), QStringList());
    ExpectPxlibReadsLikeUs(layout_.Host(s.file), def.fileName.Name());
    const QByteArray ourX = layout_.ReadFile(s.file);
    const QByteArray ourY = layout_.ReadFile(yFile.toStdString());
    // The .X header is checked with the data file layout and the .Y header with the index layout.
    for (const auto& [at, size] : DescribingBytes(vendorX, true)) {
      EXPECT_EQ(ourX.mid(at, size).toHex(), vendorX.mid(at, size).toHex()) << "X at " << std::hex << at;
    }
    for (const auto& [at, size] : DescribingBytes(vendorY, false)) {
      EXPECT_EQ(ourY.mid(at, size).toHex(), vendorY.mid(at, size).toHex()) << "Y at " << std::hex << at;
    }
    EXPECT_FALSE(layout_.Exists(std::string(s.file) + "~"));
    EXPECT_FALSE(layout_.Exists(std::string(s.file) + "-"));
  }
}

// Every keyed sample table's .PX and secondary indexes, in each sort order
// they come in ('ascii' and ANSII850), rebuilt from the records as
// tablecheck --repair does: their blocks come out byte for byte as the
// vendor wrote them, and pxlib and our reading find the same entries.
TEST_F(SampleIndexTest, EveryKeyedSamplesIndexesAreRebuiltByteForByte) {
  // Collects the sort orders met, so the last check confirms that both orders were covered.
  std::set<std::uint8_t> sortOrders;
  for (const char* table : {"A.db", "B.db", "C.DB", "fk1.db", "fk2.db", "fk3.db", "fk4.db", "multiple.db",
                            "primary.db", "to_multiple.db", "two.db"}) {
    SCOPED_TRACE(table);
    te::TableCheck stale;
    std::vector<std::string> files;
    {
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(Win(table)));
      sortOrders.insert(t->Header().sortOrder);
      // The .PX and each index are marked stale, so RepairIndexes must rebuild every one of them.
      const platform::FilePath px = te::Table::CompanionName(t->Path(), QStringLiteral("PX"));
      stale.staleIndexes << px.Name();
      // The file as the folder names it ("fk1.px").
      for (const auto& e : fs::directory_iterator(layout_.DriveC())) {
        const QString leaf = QString::fromStdString(e.path().filename().string());
        // The leaf is matched without regard to letter case, so ReadFile uses the spelling that is
        // actually on disk.
        if (leaf.compare(px.Leaf(), Qt::CaseInsensitive) == 0) files.push_back(leaf.toStdString());
      }
      for (const te::SecondaryIndexDef& d : te::ListSecondaryIndexes(*t)) {
        stale.staleIndexes << d.fileName.Name();
        // Each secondary index adds its .X file and its .Y companion.
        files.push_back(d.fileName.Leaf().toStdString());
        files.push_back(te::SecondaryIndexCompanion(d.fileName).Leaf().toStdString());
      }
    }
    std::map<std::string, QByteArray> vendor;
    std::map<std::string, std::vector<std::string>> vendorEntries;
    for (const std::string& file : files) {
      vendor[file] = layout_.ReadFile(file);
      std::string error;
      // The vendor's bytes and pxlib's entries are kept per file from before the repair.
      ASSERT_TRUE(pxpeer::ReadRecordBytes(layout_.Host(file), &vendorEntries[file], &error)) << file << ": " << error;
    }
    EXPECT_EQ(te::RepairIndexes(testsupport::WinFile(Win(table)), QString(), stale).rebuilt.size(),
              stale.staleIndexes.size());
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const QByteArray ours = layout_.ReadFile(file);
      // Only the bytes after the header are compared. The header size is taken from our file.
      const int headerSize = te::HeaderSizeOf(reinterpret_cast<const std::uint8_t*>(ours.constData()));
      EXPECT_EQ(ours.mid(headerSize).toHex(), vendor[file].mid(headerSize).toHex());
      std::vector<std::string> entries;
      std::string error;
      ASSERT_TRUE(pxpeer::ReadRecordBytes(layout_.Host(file), &entries, &error)) << error;
      EXPECT_EQ(entries, vendorEntries[file]);
    }
    const te::TableCheck check = te::CheckTable(testsupport::WinFile(Win(table)));
    EXPECT_EQ(check.findings, QStringList());
  }
  // The samples must cover exactly the two sort orders, 0x00 and 0x11.
  EXPECT_EQ(sortOrders, (std::set<std::uint8_t>{0x00, 0x11}));
}

// ------------------------------------------------------------------ writes

const QString kTable = QStringLiteral("C:\\W.DB");

// Day and Name repeat, so many ids share them. For example, id 100 gets the start day plus 3 days
// (100 % 97) and "item 9" (100 % 13).
te::Record Row(int id, int qty) {
  return {id, QDate(2024, 1, 1).addDays(id % 97), QStringLiteral("item %1").arg(id % 13), qty};
}

// A keyed table (Id; Day, Name, Qty) with a one-field index on Day and a
// composite one over Qty and Day.
class IndexedWriteTest : public ::testing::Test {
 protected:
  // Each test starts with an empty W.DB and two indexes: W.X02 on field 1 (Day) and W.XG0 on
  // fields 3 and 1 (Qty, Day).
  void SetUp() override {
    te::Table::Create(testsupport::WinFile(kTable), enginetest::IdDayNameQtyDef());
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable));
    BuildIndex(*t, QStringLiteral("C:\\W.X02"), QStringLiteral("Day"), {1});
    BuildIndex(*t, QStringLiteral("C:\\W.XG0"), QStringLiteral("QtyDay"), {3, 1}, true);
  }

  // Each id gets quantity 1000 - id; for example, id 4 gets 996. Close() ends the write, so a
  // failure surfaces inside this call.
  void Add(const std::vector<int>& ids) {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable), te::OpenOptions{true, {}});
    for (int id : ids) t->Add(Row(id, 1000 - id));
    t->Close();
  }

  // Every index agrees with the records, by our check and by pxlib.
  void ExpectIndexesRight(std::uint32_t records, std::size_t indexes = 2) {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable));
    ASSERT_EQ(t->RecordCount(), records);
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    ASSERT_EQ(defs.size(), indexes);
    for (const te::SecondaryIndexDef& d : defs) {
      SCOPED_TRACE(d.fileName.Name().toStdString());
      EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList());
      const std::vector<te::SecondaryRecord> expected = te::ExpectedSecondaryRecords(*t, d);
      pxpeer::PeerTable peer;
      std::string error;
      const std::string file = d.fileName.Leaf().toStdString();
      ASSERT_TRUE(pxpeer::Read(layout_.Host(file), &peer, &error)) << error;
      ASSERT_EQ(peer.rows.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(peer.rows[i].back(), std::to_string(expected[i].block)) << "record " << i;
      }
    }
  }

  // A half-open range: Range(1, 600, 6) yields 1, 7, ..., 595, which is 100 ids.
  std::vector<int> Range(int from, int to, int step = 1) {
    std::vector<int> out;
    for (int i = from; i < to; i += step) out.push_back(i);
    return out;
  }

  testsupport::TempLayout layout_;
};

TEST_F(IndexedWriteTest, AppendKeyedInsertInsertSelectAndEmptyingKeepEveryIndexRight) {
  // 0, 2, ..., 598 gives 300 records.
  Add(Range(0, 600, 2));  // several data blocks, appended in key order
  ExpectIndexesRight(300);
  Add(Range(1, 600, 6));  // between stored keys: blocks split
  ExpectIndexesRight(400);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable), te::OpenOptions{true, {}});
    // Id -5 lies below every stored key.
    t->Insert(Row(-5, 7));
  }
  ExpectIndexesRight(401);

  te::TableDef src;
  src.fields = {Field("Id", te::FieldType::kLong), Field("Day", te::FieldType::kDate),
                Field("Name", te::FieldType::kAlpha, 12), Field("Qty", te::FieldType::kLong)};
  // An unkeyed source table with ids 1000..1099, whose 100 rows the SQL INSERT adds for 501
  // records in all.
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\Src.DB")), src);
  {
    std::unique_ptr<te::Table> s =
        te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Src.DB")), te::OpenOptions{true, {}});
    for (int id : Range(1000, 1100)) s->Add(Row(id, id));
    s->Close();
  }
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\")),
              QStringLiteral("INSERT INTO W (Id, Day, Name, Qty) SELECT Id, Day, Name, Qty FROM Src"));
  ExpectIndexesRight(501);

  // A key violation stores nothing and leaves the indexes as they were.
  const QByteArray x = layout_.ReadFile("W.X02");
  // Id 4 is already stored (an even id), so the write fails with a key violation. The count check
  // below shows that id 2000 was not kept either.
  EXPECT_EQ(ErrorOf([&] { Add({2000, 4}); }), te::kKeyViolation);
  EXPECT_EQ(layout_.ReadFile("W.X02"), x);
  ExpectIndexesRight(501);

  // The table is emptied but both index definitions remain, so two indexes are still expected at 0
  // records.
  te::Table::EmptyTable(testsupport::WinFile(kTable));
  ExpectIndexesRight(0);
  Add(Range(0, 50));
  ExpectIndexesRight(50);
}

TEST_F(IndexedWriteTest, AFailedWriteLeavesTheOldIndexFiles) {
  // 100 records (0, 3, ..., 297). The next Add brings 100 more, for 200.
  Add(Range(0, 300, 3));
  const QByteArray files[] = {layout_.ReadFile("W.DB"), layout_.ReadFile("W.PX"), layout_.ReadFile("W.X02"),
                              layout_.ReadFile("W.Y02"), layout_.ReadFile("W.XG0"), layout_.ReadFile("W.YG0")};
  const char* names[] = {"W.DB", "W.PX", "W.X02", "W.Y02", "W.XG0", "W.YG0"};
  // For each kind of file operation, the n-th one fails for n = 1, 2, ... until the Add succeeds.
  for (platform::FileOp op : {platform::FileOp::kWrite, platform::FileOp::kRename, platform::FileOp::kOpen}) {
    int failures = 0;
    for (long n = 1;; ++n) {
      SCOPED_TRACE(n);
      // All six files are restored before each attempt, so every attempt starts from the same
      // bytes.
      for (int i = 0; i < 6; ++i) layout_.WriteFile(names[i], files[i]);
      platform::FaultInjector::FailNthOf(op, n, platform::kErrorDiskFull);
      const std::uint16_t error = ErrorOf([&] { Add(Range(1, 300, 3)); });
      // Faults are cleared before the checks, so the checks' own file operations succeed.
      platform::FaultInjector::Reset();
      if (error == 0) {
        ExpectIndexesRight(200);
        break;
      }
      ++failures;
      // A failed attempt must leave all six files byte for byte as they were.
      for (int i = 0; i < 6; ++i) EXPECT_EQ(layout_.ReadFile(names[i]), files[i]) << names[i];
      for (const char* left : {"W.X02~", "W.Y02~", "W.X02-", "W.XG0~"}) EXPECT_FALSE(layout_.Exists(left)) << left;
      // Bounds the loop in case the write never succeeds.
      ASSERT_LT(n, 200);
    }
    // Each kind of operation must have failed at least once, or nothing was tested.
    EXPECT_GT(failures, 0);
  }
}

// Where an index over text stores whether it folds letter case is not
// known: the order of its records shows it, or it stays unknown and the
// table is not written.
TEST_F(IndexedWriteTest, TheLetterCaseOfAnIndexOverTextIsReadFromItsRecords) {
  {
    // Byte order and letter-case-folded order of these three names differ, so the order of the
    // built index's records shows which one the index uses.
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable), te::OpenOptions{true, {}});
    t->Add({1, QDate(2024, 1, 1), QStringLiteral("Zeta"), 5});
    t->Add({2, QDate(2024, 1, 2), QStringLiteral("alfa"), 6});
    t->Add({3, QDate(2024, 1, 3), QStringLiteral("Beta"), 7});
    t->Close();
  }
  te::SecondaryIndexDef name;
  name.fileName = testsupport::WinFile(QStringLiteral("C:\\W.XG1"));
  name.composite = true;
  name.name = QStringLiteral("Name");
  name.fields = {2};
  // Reads the letter case of the third index, the one built here; with fewer than three indexes it
  // gives unknown.
  const auto letterCase = [] {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable));
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    return defs.size() == 3 ? defs[2].letterCase : te::LetterCase::kUnknown;
  };
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable));
    te::SecondaryIndexDef folding = name;
    folding.letterCase = te::LetterCase::kInsensitive;
    // A build that asks for folding is refused; only the default build goes ahead.
    EXPECT_EQ(ErrorOf([&] { te::BuildSecondaryIndex(*t, folding); }), te::kNotSupported);
    te::BuildSecondaryIndex(*t, name);  // byte order: "Beta", "Zeta", "alfa"
  }
  EXPECT_EQ(letterCase(), te::LetterCase::kSensitive);
  // With a known letter case, the write keeps all three indexes right: 5 records.
  Add({10, 11});
  ExpectIndexesRight(5, 3);

  // Out of byte order but in folded order: an index that folds.
  const QByteArray x = layout_.ReadFile("W.XG1");
  QByteArray swapped = x;
  // Records are 18 bytes and start 6 bytes into the block at 0x800.
  constexpr int kAt = 0x800 + 6, kSize = 12 + 4 + 2;  // Name, Id, Blk Num
  // Swaps the first and third records, at kAt and kAt + 36 (2 * 18).
  swapped.replace(kAt, kSize, x.mid(kAt + 2 * kSize, kSize));
  swapped.replace(kAt + 2 * kSize, kSize, x.mid(kAt, kSize));
  layout_.WriteFile("W.XG1", swapped);
  EXPECT_EQ(letterCase(), te::LetterCase::kInsensitive);
  // Even with the letter case known to fold, a write to the table is refused.
  EXPECT_EQ(ErrorOf([&] { Add({20}); }), te::kNotSupported);

  // No pair that tells: unknown.
  layout_.WriteFile("W.XG1", x);
  // Emptying leaves no pair of records, so the order can show nothing.
  te::Table::EmptyTable(testsupport::WinFile(kTable));  // W.XG1 emptied with the table
  EXPECT_EQ(letterCase(), te::LetterCase::kUnknown);
  EXPECT_EQ(ErrorOf([&] { Add({20}); }), te::kNotSupported);
}

// Text in other sort orders: whether an index over it can be built is not
// decided by its definition but by the records (sort_order_test.cpp).
TEST(SecondaryIndexOrderTest, IndexesOverTextInOtherSortOrdersAreDecidedByTheirRecords) {
  testsupport::TempLayout layout;
  te::TableDef def;
  def.fields = {Field("Id", te::FieldType::kLong), Field("Name", te::FieldType::kAlpha, 12)};
  def.keyFields = 1;
  def.codePage = 1252;
  def.sortOrder = 0x11;
  def.sortName = QStringLiteral("ANSII850");
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\N.DB")), def);
  te::SecondaryIndexDef name;
  name.fileName = testsupport::WinFile(QStringLiteral("C:\\N.X02"));
  name.fields = {1};
  // Each pass refills N.DB with exactly two names, "Berg" and the second one.
  for (const char* second : {"b", "Lind"}) {
    {
      std::unique_ptr<te::Table> t =
          te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\N.DB")), te::OpenOptions{true, {}});
      // Emptying first keeps the previous pass's records out.
      t->Empty();
      t->Add({1, QStringLiteral("Berg")});
      t->Add({2, QString::fromLatin1(second)});
      t->Close();
    }
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\N.DB")));
    // Passing true, the definition alone gives no reason to refuse. Only the records decide: the
    // build fails with "b" and succeeds with "Lind".
    EXPECT_TRUE(te::CannotBuildReason(*t, name, true).isEmpty());
    EXPECT_EQ(ErrorOf([&] { te::BuildSecondaryIndex(*t, name); }), second[0] == 'b' ? te::kNotSupported : 0) << second;
  }
}

}  // namespace
