// Kassa's files replaced as one step: a table in use or read-only is refused
// before anything moves; a failed or killed step leaves Kassa as the complete
// old or the complete new table, and the next run finishes the work.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/faults.h"
#include "tables/engine/holds.h"
#include "tables/engine/other_holders.h"
#include "tables/kassa/carry_over.h"
#include "tables/kassa/replace_table.h"
#include "tests/support/kill_at_call.h"
#include "tests/support/wine_peer.h"
#include "tables/engine/file_change.h"
#include "tests/tables/kassa/kassa_fixture.h"
#include "tests/support/win_names.h"

namespace tablestest {
namespace {

class KassaReplaceTest : public KassaTest {
 protected:
  // An old Kassa and its complete copy in Kassa0, as the copying step leaves
  // them; with `companions`, the old table has indexes and validity checks,
  // carried over to Kassa0.
  void SetUpTables(bool companions = false) {
    sales_ = companions ? IndexedSales() : SomeSales();
    tk::WriteOldKassa(testsupport::WinFile(KassaDb()), sales_);
    if (companions) AddIndexesAndChecks();
    oldFiles_ = OldKassaFiles();
    tables::TQuery query(QStringLiteral("Query1"));
    const auto edit = [](const QStringList& lines) { return lines.join(u'\n'); };
    EXPECT_TRUE(tk::MakeKassa0(query, testsupport::WinFolder(kDir), edit,
                               te::TableFiles(testsupport::WinFile(Path("Kassa.DB"))))
                    .isEmpty());
    newFiles_.clear();
    for (const auto& [name, bytes] : Snapshot()) {
      if (name.rfind("Kassa0.", 0) == 0) newFiles_["Kassa." + name.substr(7)] = bytes;
    }
  }
  // The files of a table with its companions.
  static int TableFiles(bool companions) { return companions ? 7 : 2; }
  void ResetDirectory() {
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    te::Session::Get().ResetForTest();
  }

  bool IsCompleteOld() const { return OldKassaFiles() == oldFiles_; }
  // The new table with every record; after SetUpTables exactly the files
  // Kassa0 had, under Kassa's names.
  bool IsCompleteNew() const {
    std::map<std::string, QByteArray> files = OldKassaFiles();
    std::erase_if(files, [](const auto& file) { return file.first.ends_with("~old"); });
    if (!newFiles_.empty() && files != newFiles_) return false;
    try {
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
      if (t->Fields().size() != 5 || t->Fields()[2].size != 20 || t->KeyFieldCount() != 3) {
        return false;
      }
      std::set<SaleKey> keys;
      std::unique_ptr<te::Cursor> c = t->Scan();
      te::Record r;
      while (c->Next(&r)) keys.insert({r[0].As<std::int64_t>(), r[1].As<QDate>(), r[2].As<QString>()});
      return keys == KeysOf(sales_);
    } catch (const platform::Exception&) {
      return false;
    }
  }

  // After a whole run on an old Kassa with companions: the indexes are
  // right for the new records and the validity checks kept.
  bool CompanionsCarried() const {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    bool right = defs.size() == 2 && layout_.ReadFile("Morvalla/Kassa.VAL") == kValidityChecks;
    for (const te::SecondaryIndexDef& d : defs) right = right && te::CheckSecondaryIndex(*t, d).isEmpty();
    return right;
  }

  // No journal, scratch or aside file of a change is in the folder.
  void ExpectNoLeftOvers() const {
    for (const auto& [name, bytes] : Snapshot()) {
      EXPECT_FALSE(name.ends_with("~old") || name.ends_with("~new") || name.ends_with("~journal")) << name;
    }
  }

  std::map<std::string, QByteArray> oldFiles_;
  std::map<std::string, QByteArray> newFiles_;
  std::vector<tk::Sale> sales_ = SomeSales();
};

// A second process that holds Kassa the way `hold` does until the test
// lets it go.
class Holder {
 public:
  explicit Holder(const std::function<void()>& hold) {
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      hold();
      char c = 1;
      if (write(up[1], &c, 1) != 1) _exit(2);
      while (read(down[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    release_ = down[1];
    char c = 0;
    EXPECT_EQ(read(up[0], &c, 1), 1);
    close(up[0]);
  }
  ~Holder() { Release(); }
  void Release() {
    if (pid_ <= 0) return;
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

TEST_F(KassaReplaceTest, KassaInUseByAnotherProgramIsRefusedBeforeAnythingMoves) {
  struct Case {
    const char* what;
    std::function<void()> hold;
  };
  static std::unique_ptr<tables::TQuery> query;
  static std::unique_ptr<tables::TTable> table;
  const Case cases[] = {
      {"a query result",
       [] {
         query = std::make_unique<tables::TQuery>(QStringLiteral("Query1"));
         query->SetDatabaseName(testsupport::WinFolder(kDir));
         query->SetSQL({QStringLiteral("select * from Kassa")});
         query->Open();
       }},
      {"a table open for appending (lets its .DB be deleted)",
       [] {
         table = std::make_unique<tables::TTable>(QStringLiteral("Table1"));
         table->SetDatabaseName(testsupport::WinFolder(kDir));
         table->SetTableName(QStringLiteral("Kassa.DB"));
         table->Open();
       }},
      {"the table's lock file",
       [] {
         static platform::File lock;
         platform::File::Open(testsupport::WinFile(Path("Kassa.LCK")), platform::kAccessReadWrite,
                              platform::kShareNone, platform::Disposition::kCreateAlways, &lock);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDirectory();
    tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
    {
      Holder holder(c.hold);
      oldFiles_ = OldKassaFiles();
      const QString failure = FailureOf([] { Run(); });
      EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy."))) << failure.toStdString();
      EXPECT_TRUE(failure.contains(QStringLiteral("Kassa."))) << failure.toStdString();
      EXPECT_TRUE(IsCompleteOld());
      EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
    }
    std::filesystem::remove(layout_.Host("Morvalla/Kassa.LCK"));
    Run();
    EXPECT_TRUE(IsCompleteNew());
    EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));
  }
}

TEST_F(KassaReplaceTest, ReadOnlyKassaIsRefusedBeforeAnythingMoves) {
  for (const char* file : {"Kassa.DB", "Kassa.PX"}) {
    SCOPED_TRACE(file);
    ResetDirectory();
    tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
    ASSERT_EQ(platform::SetReadOnly(testsupport::WinFile(Path(file)), true), platform::kOk);
    oldFiles_ = OldKassaFiles();
    const QString failure = FailureOf([] { Run(); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is read only.")));
    EXPECT_TRUE(failure.contains(Path(file))) << failure.toStdString();
    EXPECT_TRUE(IsCompleteOld());
    ASSERT_EQ(platform::SetReadOnly(testsupport::WinFile(Path(file)), false), platform::kOk);
    Run();
    EXPECT_TRUE(IsCompleteNew());
  }
}

// Each rename and each removal of the replacement fails once in turn, for a
// table alone and for one with indexes and validity checks. A failed move
// puts everything back; a removal that fails after the new table is in place
// leaves the change standing, and the next open of Kassa removes what is left.
TEST_F(KassaReplaceTest, AFailedStepLeavesTheOldOrTheNewTableAndTheNextRunFinishes) {
  for (const bool companions : {false, true}) {
    for (platform::FileOp op : {platform::FileOp::kRename, platform::FileOp::kDelete}) {
      int steps = 0;
      for (long n = 1;; ++n) {
        SCOPED_TRACE(::testing::Message() << (companions ? "with companions, " : "")
                                          << (op == platform::FileOp::kRename ? "rename " : "delete ") << n);
        ResetDirectory();
        SetUpTables(companions);
        QString failure;
        long counted = 0;
        {
          platform::ScopedFaultReset reset;
          platform::FaultInjector::FailNthOf(op, n, platform::kErrorAccessDenied);
          failure = FailureOf([this] {
            tk::ReplaceTable(testsupport::WinFile(KassaDb()), testsupport::WinFile(Path("Kassa0.DB")));
          });
          counted = platform::FaultInjector::Counted();
        }
        if (counted < n) break;
        ++steps;
        if (op == platform::FileOp::kRename) {
          EXPECT_TRUE(failure.startsWith(QStringLiteral("Table files could not be replaced.")))
              << failure.toStdString();
          EXPECT_TRUE(failure.contains(QStringLiteral("File: C:\\Morvalla\\Kassa")));
          EXPECT_TRUE(IsCompleteOld()) << failure.toStdString();
          EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
          ExpectNoLeftOvers();
          Run();
        } else {
          EXPECT_EQ(failure, QStringLiteral("(no failure)"));
          te::Table::Open(testsupport::WinFile(KassaDb()));  // the next open removes what is left
          ExpectNoLeftOvers();
        }
        newFiles_.clear();
        EXPECT_TRUE(IsCompleteNew());
        if (companions) {
          EXPECT_TRUE(CompanionsCarried());
        }
      }
      // The old files aside and the new ones in; the old ones and the journal removed.
      EXPECT_EQ(steps, op == platform::FileOp::kRename ? 2 * TableFiles(companions) : TableFiles(companions) + 1);
    }
  }
}

// The replacement killed before each of its changing system calls, and then
// the recovery killed before each of its own: the next open finds exactly
// the old Kassa (and the copy in Kassa0) or exactly the new one.
TEST_F(KassaReplaceTest, AReplacementAndItsRecoveryKilledAtAnyCallLeaveOldOrNew) {
  for (const bool companions : {false, true}) {
    long kills = 0;
    for (long n = 1;; ++n) {
      ResetDirectory();
      SetUpTables(companions);
      const auto replace = [this] {
        tk::ReplaceTable(testsupport::WinFile(KassaDb()), testsupport::WinFile(Path("Kassa0.DB")));
      };
      if (testsupport::RunKilledBeforeCall(n, replace) != testsupport::KillOutcome::kKilled) break;
      ++kills;
      const std::map<std::string, QByteArray> killed = Snapshot();
      for (long k = 1;; ++k) {
        SCOPED_TRACE(::testing::Message() << (companions ? "with companions, " : "") << "killed before call " << n
                                          << ", recovery killed before call " << k);
        Restore(killed);
        const auto recover = [this] { te::RecoverFileChange(testsupport::WinFile(KassaDb())); };
        const bool recoveryKilled = testsupport::RunKilledBeforeCall(k, recover) == testsupport::KillOutcome::kKilled;
        te::RecoverFileChange(testsupport::WinFile(KassaDb()));
        ExpectNoLeftOvers();
        const bool old = IsCompleteOld();
        EXPECT_TRUE(old || IsCompleteNew());
        if (old) {
          EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));  // the copy, for the next run
        }
        if (!recoveryKilled) break;
      }
    }
    EXPECT_GT(kills, 2 * TableFiles(companions));
  }
}

}  // namespace
}  // namespace tablestest

namespace tablestest {
namespace {

// Kassa0 is made once, in its final form: a run killed before any of its
// changing calls leaves either no Kassa0 or one that already has the old
// table's level, block size, code page, password and validity checks, never
// one in the engine's default format.
TEST_F(KassaReplaceTest, AKassa0LeftByAKilledRunIsAlreadyLikeTheOldTable) {
  te::TableDef def = tk::OldKassaDef();
  def.blockSizeCode = 4;
  def.minVersion = 12;
  def.codePage = 850;
  def.password = QStringLiteral("123");
  te::Table::Create(testsupport::WinFile(KassaDb()), def);
  {
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(KassaDb()), te::OpenOptions{true, def.password});
    for (const tk::Sale& s : SomeSales()) t->Add({s.kassanr, s.datum, s.vara, s.antal, s.summa});
    t->Close();
  }
  layout_.WriteFile("Morvalla/Kassa.VAL", kValidityChecks);
  te::Session::Get().AddPassword(def.password);  // the child processes know it too
  const std::map<std::string, QByteArray> before = Snapshot();

  long made = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(::testing::Message() << "killed before call " << n);
    Restore(before);
    if (testsupport::RunKilledBeforeCall(n, [] { Run(); }) != testsupport::KillOutcome::kKilled) break;
    te::RecoverFileChange(testsupport::WinFile(KassaDb()));
    te::RecoverFileChange(testsupport::WinFile(Path("Kassa0.DB")));
    if (!layout_.Exists("Morvalla/Kassa0.DB")) continue;
    ++made;
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(Path("Kassa0.DB")), te::OpenOptions{false, def.password});
    const te::TableHeader& h = t->Header();
    EXPECT_EQ(h.fields.size(), 5u);
    EXPECT_EQ(h.version, 12);
    EXPECT_EQ(h.blockSizeCode, 4);
    EXPECT_EQ(h.codePage, 850u);
    EXPECT_NE(h.cryptKey, 0u);
    EXPECT_EQ(layout_.ReadFile("Morvalla/Kassa0.VAL"), kValidityChecks);
  }
  EXPECT_GT(made, 5);
}

// An unfinished replacement is not finished while another process holds a
// file of the table: nothing moves until the holder has gone.
TEST_F(KassaReplaceTest, RecoveryWaitsForAnotherProcessHoldingTheTable) {
  SetUpTables();
  // Killed at its first move into place: the change is committed, the old
  // .DB is aside and the new one waits under Kassa0's name.
  const auto replace = [this] {
    tk::ReplaceTable(testsupport::WinFile(KassaDb()), testsupport::WinFile(Path("Kassa0.DB")));
  };
  ASSERT_EQ(testsupport::RunKilledBeforeCall(
                2, replace, [](platform::SystemCall call) { return call == platform::SystemCall::kRenameNoReplace; }),
            testsupport::KillOutcome::kKilled);
  ASSERT_TRUE(layout_.Exists("Morvalla/Kassa.DB~journal"));
  const std::map<std::string, QByteArray> before = Snapshot();

  auto holder = testsupport::ChildProcess::Start(
      {"sh", "-c", "exec 3<\"$0\"; echo holding; exec cat", layout_.Host("Morvalla/Kassa0.DB")});
  ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
  const QString failure = FailureOf([] { te::Table::Open(testsupport::WinFile(KassaDb())); });
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\Kassa0.DB"))) << failure.toStdString();
  EXPECT_EQ(before, Snapshot());

  holder.reset();
  te::Table::Open(testsupport::WinFile(KassaDb()));
  newFiles_.clear();
  EXPECT_TRUE(IsCompleteNew());
  ExpectNoLeftOvers();
}

}  // namespace
}  // namespace tablestest
