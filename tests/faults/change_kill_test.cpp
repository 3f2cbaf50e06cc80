// Every kind of change of a table's files, killed before each system call
// that changes a file (the process ends there, as on a power cut or a kill),
// and, in a second sweep, with that call failing instead.
//
// After a kill the next open of the table finishes or undoes the change;
// then the table holds exactly the old rows or exactly the new ones, every
// index agrees with them (by our check, and by pxlib reading each secondary
// index file), and the folder holds no file that was not there before or is
// not one of the finished run's. After a failed call the files are
// byte-identical to those before the run, or (when the failure came after
// the new files were in place) the run's own, and the next open leaves
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/folder.h"
#include "tables/dataset.h"
#include "tables/engine/executor.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tables/keytable/key_table_build.h"
#include "tests/faults/sweep.h"
#include "tests/support/kill_at_call.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
using faulttest::Snapshot;
using enginetest::ReadAll;

const QString kDir = QStringLiteral("C:\\Data");

platform::FilePath InData(const char* name) {
  return testsupport::WinFolder(kDir).File(QString::fromLatin1(name));
}

// Names whose byte order and letter-folded order differ between neighbours
// ("Te" < "bulle"), so that the index over Name shows its letter case.
te::Record Row(int id) {
  static const char* const kNames[] = {"Kaffe", "bulle", "Te", "kanel", "Mandel"};
  return {id, QDate(2024, 1, 1).addDays(id % 7), QString::fromLatin1(kNames[id % 5]), id * 3};
}

// The keyed table T (Id; Day, Name, Qty) with `ids`, an index on Day and
// one over Name and Day.
void WriteIndexedTable(const std::vector<int>& ids) {
  te::Table::Create(InData("T.DB"), enginetest::IdDayNameQtyDef());
  {
    std::unique_ptr<te::Table> t = te::Table::Open(InData("T.DB"), te::OpenOptions{true, {}});
    for (int id : ids) t->Add(Row(id));
    t->Close();
  }
  std::unique_ptr<te::Table> t = te::Table::Open(InData("T.DB"));
  enginetest::BuildIndex(*t, kDir + QStringLiteral("\\T.X02"), QStringLiteral("Day"), {1});
  enginetest::BuildIndex(*t, kDir + QStringLiteral("\\T.XG0"), QStringLiteral("NameDay"), {2, 1}, true);
}

QByteArray Bytes(const char* name) {
  QByteArray bytes;
  EXPECT_EQ(platform::ReadFileBytes(InData(name), platform::kShareRead, &bytes), platform::kOk);
  return bytes;
}

void Put(const char* name, const QByteArray& bytes) {
  platform::File file;
  ASSERT_EQ(platform::File::Open(InData(name), platform::kAccessWrite, platform::kShareNone,
                                 platform::Disposition::kCreateAlways, &file),
            platform::kOk);
  ASSERT_EQ(file.WriteAt(0, bytes.constData(), static_cast<std::size_t>(bytes.size())), platform::kOk);
  ASSERT_EQ(file.Close(), platform::kOk);
}

std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> out;
  for (int i = from; i < to; i += step) out.push_back(i);
  return out;
}

void Add(const std::vector<int>& ids) {
  std::unique_ptr<te::Table> t = te::Table::Open(InData("T.DB"), te::OpenOptions{true, {}});
  for (int id : ids) t->Add(Row(id));
  t->Close();
}

// The rows of `db`, read by the next open (which recovers); none when the
// table does not exist.
std::optional<std::vector<te::Record>> RowsOf(const platform::FilePath& db) {
  te::RecoverFileChange(db);
  if (!platform::FileExists(db)) return std::nullopt;
  return ReadAll(db);
}

// Our check finds nothing, and pxlib reads every secondary index file with
// a record for each of the table's, pointing at the blocks ours expects.
void ExpectIndexesAgree(const platform::FilePath& db, const std::string& hostFolder) {
  const te::TableCheck check = te::CheckTable(db);
  EXPECT_TRUE(check.findings.isEmpty()) << check.findings.join(u'|').toStdString();
  std::unique_ptr<te::Table> t = te::Table::Open(db);
  for (const te::SecondaryIndexDef& d : te::ListSecondaryIndexes(*t)) {
    SCOPED_TRACE(d.fileName.Leaf().toStdString());
    const std::vector<te::SecondaryRecord> expected = te::ExpectedSecondaryRecords(*t, d);
    pxpeer::PeerTable peer;
    std::string error;
    ASSERT_TRUE(pxpeer::Read(hostFolder + "/" + d.fileName.Leaf().toStdString(), &peer, &error)) << error;
    ASSERT_EQ(peer.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(peer.rows[i].back(), std::to_string(expected[i].block));
  }
}

bool IsChangeFile(const std::string& name) {
  return name.ends_with("~journal") || name.ends_with("~new") || name.ends_with("~old");
}

// The files with the time stamps in the headers of .DB and .X?? files
// cleared: runs a second apart differ there and nowhere else.
Snapshot Files(const std::string& folder) {
  Snapshot files = faulttest::TakeSnapshot(folder);
  for (auto& [name, bytes] : files) {
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const bool stamped = ext == "DB" || (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'x'));
    const int at = te::format::kModifiedTime;
    if (stamped && bytes.size() >= at + 4) bytes.replace(at, 4, QByteArray(4, '\0'));
  }
  return files;
}

struct Scenario {
  const char* name;
  const char* table;                   // whose files change ("T.DB")
  std::function<void()> prepare;       // the files before
  std::function<void()> operation;
  // The operation is several changes in a row (a build: the table replaced,
  // emptied, filled): the rows may also be those of a change between, and
  // the files those such a change leaves.
  std::vector<std::vector<te::Record>> between = {};
};

class ChangeKillTest : public ::testing::TestWithParam<int> {
 protected:
  std::string Folder() const { return layout_.Host("Data"); }

  // Runs the scenario once as it is, for the states before and after.
  void SetUpScenario(const Scenario& s) {
    layout_.MakeDir("Data");
    s.prepare();
    te::Session::Get().ResetForTest();
    before_ = faulttest::TakeSnapshot(Folder());
    stampedBefore_ = Files(Folder());
    oldRows_ = RowsOf(InData(s.table));
    oldHealthy_ = !oldRows_ || te::CheckTable(InData(s.table)).findings.isEmpty();
    s.operation();
    after_ = faulttest::TakeSnapshot(Folder());
    stampedAfter_ = Files(Folder());
    newRows_ = RowsOf(InData(s.table));
  }

  // Once the next open has set things right: the files of before or of
  // after (for several changes in a row, the rows of a state between), with
  // indexes that agree with the rows, nothing of a change left.
  void ExpectOldOrNew(const Scenario& s) {
    const std::optional<std::vector<te::Record>> rows = RowsOf(InData(s.table));
    const Snapshot now = Files(Folder());
    const bool old = now == stampedBefore_;
    if (s.between.empty()) {
      EXPECT_TRUE(old || now == stampedAfter_) << "from before:" << faulttest::DescribeDifference(stampedBefore_, now)
                                               << "\nfrom after:" << faulttest::DescribeDifference(stampedAfter_, now);
    } else {
      const bool known = rows == oldRows_ || rows == newRows_ ||
                         (rows && std::find(s.between.begin(), s.between.end(), *rows) != s.between.end());
      EXPECT_TRUE(known) << (rows ? rows->size() : 0) << " rows, neither the old nor the new ones";
    }
    if (rows && (!old || oldHealthy_)) ExpectIndexesAgree(InData(s.table), Folder());
    const Snapshot next = faulttest::TakeSnapshot(Folder());
    for (const auto& [name, bytes] : next) EXPECT_FALSE(IsChangeFile(name)) << name;
    ExpectOnlyKnownFiles(next);
  }

  // No file but those of before and of the finished run.
  void ExpectOnlyKnownFiles(const Snapshot& now) {
    for (const auto& [name, bytes] : now) {
      EXPECT_TRUE(before_.count(name) != 0 || after_.count(name) != 0) << "left over: " << name;
    }
  }

  testsupport::TempLayout layout_;
  Snapshot before_;
  Snapshot after_;
  Snapshot stampedBefore_;
  Snapshot stampedAfter_;
  std::optional<std::vector<te::Record>> oldRows_;
  std::optional<std::vector<te::Record>> newRows_;
  bool oldHealthy_ = true;
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"records added to an indexed table, splitting blocks", "T.DB",
       [] { WriteIndexedTable(Range(0, 240, 2)); }, [] { Add(Range(1, 120, 2)); }},
      {"records appended to a table without key in batches that spill into one change", "U.DB",
       [] {
         te::TableDef def;
         def.fields = {enginetest::Field("Id", te::FieldType::kLong), enginetest::Field("Text", te::FieldType::kAlpha, 200)};
         te::Table::Create(InData("U.DB"), def);
         std::unique_ptr<te::Table> t = te::Table::Open(InData("U.DB"), te::OpenOptions{true, {}});
         for (int id = 0; id < 50; ++id) t->Add({id, QStringLiteral("stored %1").arg(id)});
         t->Close();
       },
       [] {
         // Over twice the bytes at which records go to the file on the way.
         std::unique_ptr<te::Table> t = te::Table::Open(InData("U.DB"), te::OpenOptions{true, {}});
         for (int id = 50; id < 11000; ++id) t->Add({id, QStringLiteral("added %1").arg(id)});
         t->Close();
       }},
      {"one keyed insert", "T.DB", [] { WriteIndexedTable(Range(0, 240, 2)); },
       [] {
         std::unique_ptr<te::Table> t = te::Table::Open(InData("T.DB"), te::OpenOptions{true, {}});
         t->Insert(Row(57));
         t->Close();
       }},
      {"INSERT ... SELECT into an indexed table", "T.DB",
       [] {
         WriteIndexedTable(Range(0, 100, 2));
         te::Table::Create(InData("S.DB"), enginetest::IdDayNameQtyDef());
         std::unique_ptr<te::Table> s = te::Table::Open(InData("S.DB"), te::OpenOptions{true, {}});
         for (int id : Range(1, 100, 2)) s->Add(Row(id));
         s->Close();
       },
       [] {
         te::Execute(testsupport::WinFolder(kDir),
                     QStringLiteral("INSERT INTO T (Id, Day, Name, Qty) SELECT Id, Day, Name, Qty FROM S"));
       }},
      {"emptying", "T.DB", [] { WriteIndexedTable(Range(0, 100)); },
       [] { te::Table::EmptyTable(InData("T.DB")); }},
      {"a secondary index rebuilt", "T.DB", [] { WriteIndexedTable(Range(0, 100)); },
       [] {
         std::unique_ptr<te::Table> t = te::Table::Open(InData("T.DB"));
         enginetest::BuildIndex(*t, kDir + QStringLiteral("\\T.X04"), QStringLiteral("Qty"), {3});
       }},
      {"tablecheck --repair of a damaged index", "T.DB",
       [] {
         WriteIndexedTable(Range(0, 100));
         // The index as it was before the last records came: stale.
         const QByteArray stale = Bytes("T.X02");
         Add(Range(100, 160));
         Put("T.X02", stale);
       },
       [] { te::RepairIndexes(InData("T.DB"), QString(), te::CheckTable(InData("T.DB"))); }},
      {"DROP TABLE", "T.DB", [] { WriteIndexedTable(Range(0, 50)); },
       [] { te::Execute(testsupport::WinFolder(kDir), QStringLiteral("DROP TABLE T")); }},
      {"Skapa Tangenter over an old table with its own indexes",
       "Tangenter.DB",
       [] {
         te::TableDef def;
         def.fields = {enginetest::Field("Kassanr", te::FieldType::kLong), enginetest::Field("Tangent", te::FieldType::kLong),
                       enginetest::Field("Vara", te::FieldType::kAlpha, 20)};
         def.keyFields = 2;
         te::Table::Create(InData("Tangenter.DB"), def);
         std::unique_ptr<te::Table> t = te::Table::Open(InData("Tangenter.DB"), te::OpenOptions{true, {}});
         t->Add({1, 1, QStringLiteral("Gammal")});
         t->Add({1, 2, QStringLiteral("Gammalt")});
         t->Close();
         std::unique_ptr<te::Table> r = te::Table::Open(InData("Tangenter.DB"));
         enginetest::BuildIndex(*r, kDir + QStringLiteral("\\Tangenter.X03"), QStringLiteral("Vara"), {2});
         Put("Tangenter.txt", "1,1,Kaffe\r\n1,2,Te\r\n2,1,Bulle\r\n");
       },
       [] {
         tables::TQuery query(QStringLiteral("Query1"));
         tables::TTable table(QStringLiteral("Table1"));
         tables::keytable::BuildKeyTable(query, table, testsupport::WinFolder(kDir),
                                         [](const QStringList& lines) { return lines.join(u'\n'); });
         table.Close();
       },
       {std::vector<te::Record>{}}},
  };
  return scenarios;
}

// Killed before each changing call; the next open sets things right.
TEST_P(ChangeKillTest, KilledAtAnyCall) {
  const Scenario& s = Scenarios()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(s.name);
  SetUpScenario(s);
  long kills = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(::testing::Message() << "killed before changing call " << n);
    faulttest::RestoreSnapshot(Folder(), before_);
    const testsupport::KillOutcome outcome = testsupport::RunKilledBeforeCall(n, s.operation);
    ASSERT_NE(outcome, testsupport::KillOutcome::kFailed);
    if (outcome == testsupport::KillOutcome::kFinished) break;
    ++kills;
    ExpectOldOrNew(s);
  }
  EXPECT_GT(kills, 3);
  RecordProperty("kills", static_cast<int>(kills));
}

// Each changing call, and each sync, fails once in turn: the files are
// byte-identical to those before, or (a failure once the new files were in
// place) the new ones with what the next open removes.
TEST_P(ChangeKillTest, FailedAtAnyCall) {
  const Scenario& s = Scenarios()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(s.name);
  SetUpScenario(s);
  const auto counted = [](platform::SystemCall call) {
    return testsupport::ChangesFiles(call) || call == platform::SystemCall::kDataSync || call == platform::SystemCall::kSync;
  };
  long failures = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(::testing::Message() << "changing call " << n << " failed");
    faulttest::RestoreSnapshot(Folder(), before_);
    te::Session::Get().ResetForTest();
    long seen = 0;
    bool failed = false;
    bool reported = false;
    {
      platform::ScopedFaultReset reset;
      platform::FaultInjector::FailCalls([&](platform::SystemCall call, long) {
        if (!counted(call) || ++seen != n) return 0;
        failed = true;
        return call == platform::SystemCall::kWrite || call == platform::SystemCall::kPwrite ? ENOSPC : EIO;
      });
      try {
        s.operation();
      } catch (const platform::Exception&) {
        reported = true;
      }
    }
    if (!failed) break;
    ++failures;
    const Snapshot now = faulttest::TakeSnapshot(Folder());
    if (reported && s.between.empty()) {
      EXPECT_EQ(now, before_) << faulttest::DescribeDifference(before_, now);
    }
    ExpectOldOrNew(s);
    if (!reported) {
      // A run that says it succeeded did: the next open keeps all of it.
      EXPECT_EQ(RowsOf(InData(s.table)), newRows_);
      EXPECT_EQ(Files(Folder()), stampedAfter_);
    }
  }
  EXPECT_GT(failures, 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeKillTest, ::testing::Range(0, static_cast<int>(Scenarios().size())),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(Scenarios()[static_cast<std::size_t>(info.param)].name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
