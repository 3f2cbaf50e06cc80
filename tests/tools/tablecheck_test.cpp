// morvalla-tablecheck, run as its own process, on damaged copies of a table
// with a secondary index: each finding named, --repair cleaning the index
// files where the data is intact and refusing where it is not; and on
// folders of such tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/sort_orders.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/support/kill_at_call.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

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
    te::Table::Create(testsupport::WinFile(kTable), enginetest::IdDayNameQtyDef());
    {
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable));
      BuildIndex(*t, QStringLiteral("C:\\T.X02"), QStringLiteral("Day"), {1});
    }
    Add(0, 300);  // four data blocks, two index blocks
  }
  void Add(int from, int to) {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kTable), te::OpenOptions{true, {}});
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
      {"primary index cut short inside the padding of its last block",
       [](TablecheckTest& t) { t.layout_.WriteFile("T.PX", t.layout_.ReadFile("T.PX").chopped(10)); },
       "T.PX: The file is shorter than its header says."},
      {"index of the index cut short inside the padding of its last block",
       [](TablecheckTest& t) { t.layout_.WriteFile("T.Y02", t.layout_.ReadFile("T.Y02").chopped(10)); },
       "T.Y02: The file is shorter than its header says."},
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

// A change of the table's files that a killed process left: the check
// names it and changes nothing; --repair finishes it.
TEST_F(TablecheckTest, AnUnfinishedChangeIsAFindingThatRepairFinishes) {
  // Killed at its first rename: the records are in, the new indexes wait.
  ASSERT_EQ(testsupport::RunKilledBeforeCall(
                1, [this] { Add(300, 400); },
                [](platform::SystemCall call) { return call == platform::SystemCall::kRenameNoReplace; }),
            testsupport::KillOutcome::kKilled);
  std::map<std::string, QByteArray> before;
  for (const auto& e : fs::directory_iterator(layout_.DriveC())) {
    if (e.is_regular_file()) before[e.path().filename().string()] = layout_.ReadFile(e.path().filename().string());
  }
  ASSERT_EQ(before.count("T.DB~journal"), 1u);
  ToolResult r = Check(Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "T.DB~journal: an interrupted change of the table's files is not finished\n");
  for (const auto& [name, bytes] : before) EXPECT_EQ(layout_.ReadFile(name), bytes) << name;

  r = Check("--repair " + Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nok\n"), std::string::npos) << r.out;
  EXPECT_FALSE(layout_.Exists("T.DB~journal"));
  EXPECT_EQ(enginetest::ReadAll(testsupport::WinFile(kTable)).size(), 400u);
}

// An index file whose partner is gone: an .X without its .Y is rebuilt from
// its own definition. An .X lost between the two renames of an earlier
// version's rebuild (its old copy "T.X02-" and its new one "T.X02~" beside)
// is found through its .Y and rebuilt from a copy's definition, and the
// copies go; without any copy what it was over is lost, which is said.
TEST_F(TablecheckTest, AnIndexFileWithoutItsPartnerIsFoundAndRebuilt) {
  const QByteArray x = layout_.ReadFile("T.X02");
  const QByteArray y = layout_.ReadFile("T.Y02");
  struct Case {
    const char* name;
    std::function<void(TablecheckTest&)> apply;
    std::vector<std::string> findings;  // a part of each line, in order
    bool repairs;
  };
  const Case cases[] = {
      {"no .Y", [](TablecheckTest& t) { fs::remove(t.layout_.Host("T.Y02")); }, {"T.Y02: The index is missing."}, true},
      {"no .X, the copies of an interrupted rebuild beside",
       [&](TablecheckTest& t) {
         fs::rename(t.layout_.Host("T.X02"), t.layout_.Host("T.X02-"));
         t.layout_.WriteFile("T.X02~", x);
         t.layout_.WriteFile("T.Y02~", y);
       },
       {"T.X02: missing while T.Y02 is there", "T.X02-: left over", "T.X02~: left over", "T.Y02~: left over"},

       true},
      {"no .X and nothing to rebuild it from", [](TablecheckTest& t) { fs::remove(t.layout_.Host("T.X02")); },
       {"T.Y02: its index file T.X02 is missing"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(layout_.DriveC())) {
      if (e.path().filename().string().rfind("T.", 0) == 0 && e.path().filename() != "T.DB" && e.path().filename() != "T.PX") {
        fs::remove(e.path());
      }
    }
    layout_.WriteFile("T.X02", x);
    layout_.WriteFile("T.Y02", y);
    c.apply(*this);
    ToolResult r = Check(Path());
    EXPECT_EQ(r.status, 1);
    std::size_t at = 0;
    for (const std::string& finding : c.findings) {
      at = r.out.find(finding, at);
      EXPECT_NE(at, std::string::npos) << finding << " in\n" << r.out;
    }
    r = Check("--repair " + Path());
    EXPECT_EQ(r.status, c.repairs ? 0 : 1) << r.out;
    if (c.repairs) {
      EXPECT_EQ(Check(Path()).out, "ok\n");
      EXPECT_TRUE(layout_.Exists("T.X02") && layout_.Exists("T.Y02"));
      for (const char* left : {"T.X02-", "T.X02~", "T.Y02~"}) EXPECT_FALSE(layout_.Exists(left)) << left;
    }
  }
}

// Block numbers run to 65,535: index entries and the records of a
// secondary index name blocks past 32,767 as the writer stored them, and a
// table that would need a block more is refused before anything is written.
// One record per 1 KB block keeps the table of 65,535 blocks quick to write.
TEST(TablecheckLargeTest, BlocksPast32767AreReadAsWrittenAndTheLastBlockIsTheLimit) {
  testsupport::TempLayout layout;
  const QString big = QStringLiteral("C:\\Big.DB");
  te::TableDef def;
  def.fields = {Field("Id", te::FieldType::kLong), Field("Grp", te::FieldType::kLong),
                Field("Text", te::FieldType::kAlpha, 255), Field("More", te::FieldType::kAlpha, 255)};
  def.keyFields = 1;
  def.blockSizeCode = 1;
  te::Table::Create(testsupport::WinFile(big), def);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(big));
    ASSERT_EQ(t->Header().Capacity(), 1);
    BuildIndex(*t, QStringLiteral("C:\\Big.X02"), QStringLiteral("Grp"), {1});
  }
  constexpr int kBlocks = te::format::kMaxBlocks;
  {
    // Keys 2, 4, 6, ...: a key between two goes into the middle.
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(big), te::OpenOptions{true, {}});
    for (int i = 1; i <= kBlocks; ++i) {
      t->Add({2 * i, i % 7, QStringLiteral("rad %1").arg(i)});
      if (i % 8192 == 0) t->Flush();
    }
    t->Close();
  }
  const te::TableCheck check = te::CheckTable(testsupport::WinFile(big));
  EXPECT_EQ(check.findings, QStringList());
  EXPECT_TRUE(check.staleIndexes.isEmpty());

  const QByteArray before = layout.ReadFile("Big.DB");
  const QByteArray pxBefore = layout.ReadFile("Big.PX");
  for (int id : {3, 2 * kBlocks + 2}) {
    SCOPED_TRACE(id);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(big), te::OpenOptions{true, {}});
    EXPECT_EQ(ErrorOf([&] { t->Insert({id, 0, QStringLiteral("eine mehr")}); }), te::kTableFull);
    t->Close();
    EXPECT_TRUE(layout.ReadFile("Big.DB") == before);
    EXPECT_TRUE(layout.ReadFile("Big.PX") == pxBefore);
  }

  // The index's last record (Grp 6, the highest Id) names block 65,533; told
  // 65,532 instead, the finding names both as they are.
  QByteArray x = layout.ReadFile("Big.X02");
  const auto* h = reinterpret_cast<const std::uint8_t*>(x.constData());
  const int lastBlock = te::format::U16(h + te::format::kLastBlock);
  const qsizetype block = te::format::U16(h + te::format::kHeaderSize) + qsizetype{lastBlock - 1} * 1024;
  const qsizetype blkNum = block + te::format::kBlockHeaderSize +
                           te::format::U16(h + block + te::format::kBlockLastOffset) + 8;
  ASSERT_EQ(te::format::FlippedBlockNumber(h + blkNum), kBlocks - 2);
  x[blkNum + 1] = static_cast<char>(x[blkNum + 1] - 1);
  layout.WriteFile("Big.X02", x);
  const QStringList findings = te::CheckTable(testsupport::WinFile(big)).findings;
  ASSERT_EQ(findings.size(), 1);
  EXPECT_TRUE(findings[0].endsWith(QStringLiteral("points to block 65532, its record is in block 65533")))
      << findings[0].toStdString();
}

TEST_F(TablecheckTest, RepairWaitsForOtherHoldersOfTheTable) {
  layout_.WriteFile("T.X02", layout_.ReadFile("T.X02").left(0x800 + 100));
  const te::TableCheck found = te::CheckTable(testsupport::WinFile(kTable));
  ASSERT_EQ(found.staleIndexes, QStringList{QStringLiteral("C:\\T.X02")});
  for (const char* held : {"C:\\T.DB", "C:\\T.Y02"}) {
    SCOPED_TRACE(held);
    platform::File holder;
    ASSERT_EQ(platform::File::Open(testsupport::WinFile(QString::fromLatin1(held)), platform::kAccessRead,
                                   platform::kShareRead, platform::Disposition::kOpenExisting, &holder),
              platform::kOk);
    EXPECT_EQ(ErrorOf([&] { te::RepairIndexes(testsupport::WinFile(kTable), QString(), found); }),
              te::kTableBusy);
    EXPECT_EQ(layout_.ReadFile("T.X02").size(), 0x800 + 100);
  }
  EXPECT_EQ(te::RepairIndexes(testsupport::WinFile(kTable), QString(), found).rebuilt,
            QStringList{QStringLiteral("C:\\T.X02")});
  EXPECT_TRUE(te::CheckTable(testsupport::WinFile(kTable)).findings.isEmpty());
}

// The tables that the folder cases put together, each in its own way.
enum class Kind {
  kClean,         // Kassa.DB: a keyed table with a secondary index
  kLowerCase,     // arkiv.db, its companions in lower case too
  kBrokenIndex,   // Broken.Db: its .X02 cut short
  kBadHeader,     // Bad.DB: no table at all
  kHeldBroken,    // Held.DB: its .X02 cut short, its .DB open in this process
  kNotTables,     // notes.txt, Kassa.DB.bak and a folder Sub.DB
};

struct FolderCase {
  const char* name;
  std::vector<Kind> kinds;
  const char* options;
  std::vector<std::string> lines;  // the start of each line of standard output
  const char* error;               // a part of standard error, or "" for none
  int status;
};

// Writes the table `leaf` with its index .X02 into `folder` (below C:).
void WriteIndexedTable(const std::string& folder, const std::string& leaf) {
  const QString db = QString::fromStdString("C:\\" + folder + "\\" + leaf);
  te::Table::Create(testsupport::WinFile(db), enginetest::IdDayNameQtyDef());
  BuildIndex(*te::Table::Open(testsupport::WinFile(db)), db.left(db.size() - 2) + QStringLiteral("X02"),
             QStringLiteral("Day"), {1});
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(db), te::OpenOptions{true, {}});
  for (int i = 0; i < 200; ++i) t->Add({i, QDate(2024, 1, 1).addDays(i % 40), QStringLiteral("n%1").arg(i), i});
  t->Close();
}

TEST(TablecheckFolderTest, ChecksAndRepairsEveryTableOfAFolder) {
  const FolderCase cases[] = {
      {"tables in any letter case, other files passed over",
       {Kind::kClean, Kind::kLowerCase, Kind::kNotTables}, "",
       {"arkiv.db: ok", "Kassa.DB: ok"}, "", 0},
      {"a damaged index is a finding of its table", {Kind::kClean, Kind::kBrokenIndex}, "",
       {"Broken.X02: ", "Kassa.DB: ok"}, "", 1},
      {"repair, table by table", {Kind::kClean, Kind::kBrokenIndex}, "--repair ",
       {"Broken.X02: ", "Broken.X02: rebuilt", "Broken.Db: ok", "Kassa.DB: ok"}, "", 0},
      {"damaged data is reported and the next table follows", {Kind::kBadHeader, Kind::kClean}, "--repair ",
       {"Bad.DB: ", "Bad.DB: the data records are damaged; no index was rebuilt",
        "Kassa.DB: ok"},
       "", 1},
      {"a held table is left alone, the others are repaired", {Kind::kHeldBroken, Kind::kBrokenIndex},
       "--repair ", {"Broken.X02: ", "Broken.X02: rebuilt", "Broken.Db: ok", "Held.X02: "},
       "Held.DB: Table is busy.", 1},
      {"a folder without tables", {Kind::kNotTables}, "", {}, "no tables (*.DB) in the folder", 1},
  };
  testsupport::TempLayout layout;
  int number = 0;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(++number);
    layout.MakeDir(folder);
    platform::File holder;
    for (const Kind kind : c.kinds) {
      switch (kind) {
        case Kind::kClean: WriteIndexedTable(folder, "Kassa.DB"); break;
        case Kind::kLowerCase:
          WriteIndexedTable(folder, "arkiv.db");
          for (const char* ext : {"PX", "X02", "Y02"}) {
            fs::rename(layout.Host(folder + "/arkiv." + ext),
                       layout.Host(folder + "/arkiv." + QString::fromLatin1(ext).toLower().toStdString()));
          }
          break;
        case Kind::kBrokenIndex:
        case Kind::kHeldBroken: {
          const std::string stem = folder + (kind == Kind::kHeldBroken ? "/Held." : "/Broken.");
          WriteIndexedTable(folder, kind == Kind::kHeldBroken ? "Held.DB" : "Broken.Db");
          layout.WriteFile(stem + "X02", layout.ReadFile(stem + "X02").left(0x800 + 100));
          if (kind == Kind::kHeldBroken) {
            ASSERT_EQ(platform::File::Open(
                          testsupport::WinFile(QString::fromStdString("C:\\" + folder + "\\Held.DB")),
                          platform::kAccessRead, platform::kShareRead, platform::Disposition::kOpenExisting,
                          &holder),
                      platform::kOk);
          }
          break;
        }
        case Kind::kBadHeader: layout.WriteFile(folder + "/Bad.DB", QByteArray(100, '\x01')); break;
        case Kind::kNotTables:
          layout.WriteFile(folder + "/notes.txt", "Kassa.DB\n");
          layout.WriteFile(folder + "/Kassa.DB.bak", QByteArray(100, '\x01'));
          layout.MakeDir(folder + "/Sub.DB");
          break;
      }
    }
    const testsupport::ToolStreams r = testsupport::RunToolApart(TABLECHECK_PATH, c.options + layout.Host(folder));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::vector<std::string> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0U) << "line " << i + 1 << ": " << lines[i];
    }
    if (*c.error == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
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
  EXPECT_EQ(te::CheckTable(testsupport::WinFile(memo)).findings, QStringList());
  // Record 1's descriptor (after Id and the 240-byte leader): block 0x1000 -> 0x7000.
  QByteArray bytes = layout.ReadFile("memo.db");
  bytes[0x800 + 6 + 4 + 240 + 1] = 0x70;
  layout.WriteFile("memo.db", bytes);
  const te::TableCheck check = te::CheckTable(testsupport::WinFile(memo));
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
    te::Table::Create(testsupport::WinFile(table), def);
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(table), te::OpenOptions{true, {}});
    t->Add({QStringLiteral("Banana"), QStringLiteral("Malmö")});
    t->Add({QStringLiteral("cherry"), QStringLiteral("Uppsala")});
    t->Add({QStringLiteral("apple"), QStringLiteral("lund")});
    t->Close();
    t = te::Table::Open(testsupport::WinFile(table));
    BuildIndex(*t, QStringLiteral("C:\\W.X02"), QStringLiteral("City"), {1});
  }
  EXPECT_EQ(enginetest::ReadAll(testsupport::WinFile(table)).at(0).at(0), te::Value("apple"));
  EXPECT_EQ(te::CheckTable(testsupport::WinFile(table)).findings, QStringList());

  // "cherry" before "Banana" is wrong under every rule.
  const QByteArray db = layout.ReadFile("W.DB");
  QByteArray swapped = db;
  constexpr int kRecord = 24, kSecond = 0x800 + 6 + kRecord;
  swapped.replace(kSecond, kRecord, db.mid(kSecond + kRecord, kRecord));
  swapped.replace(kSecond + kRecord, kRecord, db.mid(kSecond, kRecord));
  layout.WriteFile("W.DB", swapped);
  EXPECT_EQ(te::CheckTable(testsupport::WinFile(table)).findings,
            QStringList{QStringLiteral("W.DB: records out of key order (record 3, block 1)")});
  layout.WriteFile("W.DB", db);

  // A damaged .PX is rebuilt from the chain, whatever order the rules give.
  QByteArray px = layout.ReadFile("W.PX");
  px[0x800 + 6 + 12 + 3] = 0x02;  // the count of the first entry
  layout.WriteFile("W.PX", px);
  te::TableCheck found = te::CheckTable(testsupport::WinFile(table));
  ASSERT_EQ(found.staleIndexes, QStringList{QStringLiteral("C:\\W.PX")});
  EXPECT_EQ(te::RepairIndexes(testsupport::WinFile(table), QString(), found).rebuilt,
            QStringList{QStringLiteral("C:\\W.PX")});
  EXPECT_EQ(te::CheckTable(testsupport::WinFile(table)).findings, QStringList());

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
