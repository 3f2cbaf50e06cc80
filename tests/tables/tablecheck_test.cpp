// tablecheck, run as its own process, on damaged copies of a table with a
// secondary index: each finding named, --repair cleaning the index files
// where the data is intact and refusing where it is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/sort_orders.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"

namespace te = tables::engine;
namespace fs = std::filesystem;
using enginetest::BuildIndex;
using enginetest::ErrorOf;
using enginetest::Field;
using testsupport::ToolResult;

namespace {

ToolResult Check(const std::string& args) { return testsupport::RunTool(TABLECHECK_PATH, args); }

const QString kTable = QStringLiteral("C:\\T.DB");
constexpr int kXRecordSize = 10; // Day, Id, Blk Num

class TablecheckTest : public ::testing::Test {
 public:  // the damage cases use them
  void SetUp() override {
    te::Table::Create(kTable, enginetest::IdDayNameQtyDef());
    {
      std::unique_ptr<te::Table> t = te::Table::Open(kTable);
      BuildIndex(*t, QStringLiteral("C:\\T.X02"), QStringLiteral("Day"), {1});
    }
    Add(0, 300);  // four data blocks, two index blocks
  }
  void Add(int from, int to) {
    std::unique_ptr<te::Table> t = te::Table::Open(kTable, te::OpenOptions{true, {}});
    for (int i = from; i < to; ++i) t->Add({i, QDate(2024, 1, 1).addDays(i % 40), QStringLiteral("n%1").arg(i), i});
    t->Close();
  }
  // Changes byte `at` of `file` by `f`.
  void Patch(const char* file, int at, const std::function<void(QByteArray&)>& f) {
    QByteArray bytes = layout_.ReadFile(file);
    ASSERT_LT(at, bytes.size());
    f(bytes);
    layout_.WriteFile(file, bytes);
  }
  std::string Path() const { return layout_.Host("T.DB"); }

  testsupport::TempLayout layout_;
};

TEST_F(TablecheckTest, ACleanTableIsOkAndWrongUsageIsTwo) {
  ToolResult r = Check(Path());
  EXPECT_EQ(r.out, "ok\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Check("").status, 2);
  EXPECT_EQ(Check("--fix " + Path()).status, 2);
  r = Check(layout_.Host("Missing.DB"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Table does not exist."), std::string::npos) << r.out;
}

// The tool reaches the table's folder on the host itself: it needs no
// prefix and no drive, finds the companions in any letter case, and names
// the files by their host paths.
TEST_F(TablecheckTest, WorksInAHostFolderWithoutAnyDrive) {
  const std::string noPrefix = "env WINEPREFIX=" + layout_.Host("no-prefix") + " " + TABLECHECK_PATH;
  fs::rename(layout_.Host("T.X02"), layout_.Host("t.x02"));
  fs::rename(layout_.Host("T.Y02"), layout_.Host("t.y02"));
  EXPECT_EQ(testsupport::RunTool(noPrefix, Path()).out, "ok\n");
  layout_.WriteFile("t.x02", layout_.ReadFile("t.x02").left(0x800 + 100));
  ToolResult r = testsupport::RunTool(noPrefix, "--repair " + Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("t.x02: rebuilt\nok\n"), std::string::npos) << r.out;
  r = testsupport::RunTool(noPrefix, layout_.Host("Missing.DB"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("File: " + fs::canonical(layout_.DriveC()).string() + "/Missing.DB"), std::string::npos)
      << r.out;
}

struct Damage {
  const char* name;
  std::function<void(TablecheckTest&)> apply;
  const char* finding;  // a part of the one finding expected
};

TEST_F(TablecheckTest, DamagedIndexesAreNamedAndRepairedFromTheRecords) {
  const QByteArray db = layout_.ReadFile("T.DB");
  const QByteArray px = layout_.ReadFile("T.PX");
  const QByteArray x = layout_.ReadFile("T.X02");
  const QByteArray y = layout_.ReadFile("T.Y02");
  const Damage cases[] = {
      {"truncated index",
       [](TablecheckTest& t) { t.layout_.WriteFile("T.X02", t.layout_.ReadFile("T.X02").left(0x800 + 100)); },
       "T.X02: "},
      {"stale index after records were added",
       [&](TablecheckTest& t) {
         t.Add(300, 320);
         t.layout_.WriteFile("T.X02", x);
         t.layout_.WriteFile("T.Y02", y);
       },
       "T.X02: holds 300 records, the table 320"},
      {"wrong block number",
       [](TablecheckTest& t) {
         // Record 4 of the index: its Blk Num -> 9.
         t.Patch("T.X02", 0x800 + 6 + 3 * kXRecordSize + 9, [](QByteArray& b) { b[0x800 + 6 + 3 * kXRecordSize + 9] = 9; });
       },
       "T.X02: record 4 points to block 9"},
      {"index of the index",
       [](TablecheckTest& t) { t.Patch("T.Y02", 0x800 + 6 + 8, [](QByteArray& b) { b[0x800 + 6 + 8 + 1] = 7; }); },
       "T.Y02: "},
      {"primary index entry",
       [](TablecheckTest& t) { t.Patch("T.PX", 0x800 + 6 + 4 + 1, [](QByteArray& b) { b[0x800 + 6 + 4 + 1] = 3; }); },
       "T.PX: entry 1 points to block 3"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    layout_.WriteFile("T.DB", db);
    layout_.WriteFile("T.PX", px);
    layout_.WriteFile("T.X02", x);
    layout_.WriteFile("T.Y02", y);
    c.apply(*this);
    const QByteArray data = layout_.ReadFile("T.DB");
    ToolResult r = Check(Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.finding), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    r = Check("--repair " + Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("rebuilt\nok\n"), std::string::npos) << r.out;
    EXPECT_EQ(layout_.ReadFile("T.DB"), data);  // the records are not touched
    EXPECT_EQ(Check(Path()).out, "ok\n");
  }
}

TEST_F(TablecheckTest, DamagedDataIsReportedAndNotRepaired) {
  const struct {
    const char* name;
    int at;           // byte of T.DB
    std::uint8_t to;
    const char* finding;
  } cases[] = {
      {"chain leaves the file", 0x800, 9, "T.DB: The block chain leaves the file (block 9)"},
      {"broken back link", 0x800 + 2048 + 2, 3, "T.DB: Block 2 has a wrong back link."},
      {"record count", 0x06, 7, "T.DB: The blocks do not match the header's counts."},
      {"key order", 0x800 + 6 + 3, 0x50, "T.DB: records out of key order (record 2, block 1)"},
  };
  const QByteArray db = layout_.ReadFile("T.DB");
  const QByteArray x = layout_.ReadFile("T.X02");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layout_.WriteFile("T.DB", db);
    Patch("T.DB", c.at, [&](QByteArray& b) { b[c.at] = static_cast<char>(c.to); });
    const QByteArray damaged = layout_.ReadFile("T.DB");
    ToolResult r = Check(Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.finding), std::string::npos) << r.out;
    r = Check("--repair " + Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("T.DB: the data records are damaged; no index was rebuilt"), std::string::npos) << r.out;
    EXPECT_EQ(layout_.ReadFile("T.DB"), damaged);
    EXPECT_EQ(layout_.ReadFile("T.X02"), x);
  }
  // A header that promises more blocks than the file holds.
  layout_.WriteFile("T.DB", db.left(0x800 + 2 * 2048));
  const ToolResult r = Check(Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("T.DB: The file is shorter than its blocks."), std::string::npos) << r.out;
}

TEST_F(TablecheckTest, RepairWaitsForOtherHoldersOfTheTable) {
  layout_.WriteFile("T.X02", layout_.ReadFile("T.X02").left(0x800 + 100));
  const te::TableCheck found = te::CheckTable(kTable);
  ASSERT_EQ(found.staleIndexes, QStringList{QStringLiteral("C:\\T.X02")});
  for (const char* held : {"C:\\T.DB", "C:\\T.Y02"}) {
    SCOPED_TRACE(held);
    platform::File holder;
    ASSERT_EQ(platform::File::Open(QString::fromLatin1(held), platform::kAccessRead, platform::kShareRead,
                                   platform::Disposition::kOpenExisting, &holder),
              platform::kOk);
    EXPECT_EQ(ErrorOf([&] { te::RepairIndexes(kTable, QString(), found); }), te::kTableBusy);
    EXPECT_EQ(layout_.ReadFile("T.X02").size(), 0x800 + 100);
  }
  EXPECT_EQ(te::RepairIndexes(kTable, QString(), found), QStringList{QStringLiteral("C:\\T.X02")});
  EXPECT_TRUE(te::CheckTable(kTable).findings.isEmpty());
}

// A blob reference that leads outside the blob file is damaged data.
TEST(TablecheckBlobTest, ABlobReferenceOutsideTheBlobFileIsAFinding) {
  const fs::path dir = fs::path(PARADOX_SAMPLES_DIR) / "fields";
  if (!fs::is_directory(dir)) {
    if (std::getenv("CI") != nullptr) FAIL() << "sample folder missing: " << dir;
    GTEST_SKIP() << "sample folder missing: " << dir;
  }
  testsupport::TempLayout layout;
  for (const char* file : {"memo.db", "memo.px", "memo.mb"}) {
    const fs::path to = fs::path(layout.DriveC()) / file;
    fs::copy_file(dir / file, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  }
  const QString memo = QStringLiteral("C:\\memo.db");
  EXPECT_EQ(te::CheckTable(memo).findings, QStringList());
  // Record 1's descriptor (after Id and the 240-byte leader): block 0x1000 -> 0x7000.
  QByteArray bytes = layout.ReadFile("memo.db");
  bytes[0x800 + 6 + 4 + 240 + 1] = 0x70;
  layout.WriteFile("memo.db", bytes);
  const te::TableCheck check = te::CheckTable(memo);
  ASSERT_EQ(check.findings.size(), 1);
  EXPECT_TRUE(check.findings[0].startsWith(QStringLiteral("memo.mb: "), Qt::CaseInsensitive)) << check.findings[0].toStdString();
  EXPECT_TRUE(check.findings[0].endsWith(QStringLiteral("(record 1, field MEMO)"))) << check.findings[0].toStdString();
  EXPECT_FALSE(check.dataIntact);
}

// A table in a Windows sort order stored in an order that only some of its
// rules give, as the suite's engine may have written it: no finding where
// the rules differ, one where every rule puts two keys the other way; its
// .PX is rebuilt from the chain, and its index over text is not rebuilt by
// guessing: --repair names the two keys whose order is not known.
TEST(TablecheckSortOrderTest, AnOrderTheRulesLeaveOpenIsNoFindingAndNotGuessed) {
  testsupport::TempLayout layout;
  const QString table = QStringLiteral("C:\\W.DB");
  te::TableDef def;
  def.fields = {Field("Name", te::FieldType::kAlpha, 12), Field("City", te::FieldType::kAlpha, 12)};
  def.keyFields = 1;
  def.codePage = 1252;
  def.sortOrder = 0x4C;
  def.sortName = QStringLiteral("DBWINUS0");
  {
    // Written as an engine that folds letter case would write it.
    te::ScopedSortOrderRules folded(0x4C, {{te::TextOrder::kCaseFolded, true, true, false, false, ""}});
    te::Table::Create(table, def);
    std::unique_ptr<te::Table> t = te::Table::Open(table, te::OpenOptions{true, {}});
    t->Add({QStringLiteral("Banana"), QStringLiteral("Malmö")});
    t->Add({QStringLiteral("cherry"), QStringLiteral("Uppsala")});
    t->Add({QStringLiteral("apple"), QStringLiteral("lund")});
    t->Close();
    t = te::Table::Open(table);
    BuildIndex(*t, QStringLiteral("C:\\W.X02"), QStringLiteral("City"), {1});
  }
  EXPECT_EQ(enginetest::ReadAll(table).at(0).at(0), te::Value("apple"));
  EXPECT_EQ(te::CheckTable(table).findings, QStringList());

  // "cherry" before "Banana" is wrong under every rule.
  const QByteArray db = layout.ReadFile("W.DB");
  QByteArray swapped = db;
  constexpr int kRecord = 24, kSecond = 0x800 + 6 + kRecord;
  swapped.replace(kSecond, kRecord, db.mid(kSecond + kRecord, kRecord));
  swapped.replace(kSecond + kRecord, kRecord, db.mid(kSecond, kRecord));
  layout.WriteFile("W.DB", swapped);
  EXPECT_EQ(te::CheckTable(table).findings,
            QStringList{QStringLiteral("W.DB: records out of key order (record 3, block 1)")});
  layout.WriteFile("W.DB", db);

  // A damaged .PX is rebuilt from the chain, whatever order the rules give.
  QByteArray px = layout.ReadFile("W.PX");
  px[0x800 + 6 + 12 + 3] = 0x02;  // the count of the first entry
  layout.WriteFile("W.PX", px);
  te::TableCheck found = te::CheckTable(table);
  ASSERT_EQ(found.staleIndexes, QStringList{QStringLiteral("C:\\W.PX")});
  EXPECT_EQ(te::RepairIndexes(table, QString(), found), QStringList{QStringLiteral("C:\\W.PX")});
  EXPECT_EQ(te::CheckTable(table).findings, QStringList());

  // The index over City: in byte order "Uppsala" and "lund" are neighbours
  // that folding letter case would swap.
  const QByteArray x = layout.ReadFile("W.X02");
  const QByteArray y = layout.ReadFile("W.Y02");
  layout.WriteFile("W.Y02", y.left(0x800));
  const ToolResult r = Check("--repair " + layout.Host("W.DB"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("The order of Alpha values in sort order DBWINUS0 is not known for the keys "
                       "(\"Uppsala\", \"cherry\") and (\"lund\", \"apple\")."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(layout.ReadFile("W.X02"), x);
  EXPECT_EQ(layout.ReadFile("W.Y02"), y.left(0x800));
}

}  // namespace
