// Kassa's files replaced as one step: a table in use or read-only is refused
// before anything moves; a failed or killed step leaves Kassa as the complete
// old or the complete new table, and the next run finishes the work.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/faults.h"
#include "tables/engine/holds.h"
#include "tables/kassa/carry_over.h"
#include "tables/kassa/replace_table.h"
#include "tests/support/wine_peer.h"
#include "tests/tables/kassa_fixture.h"

namespace tablestest {
namespace {

class KassaReplaceTest : public KassaTest {
 protected:
  // An old Kassa and its complete copy in Kassa0, as the copying step leaves
  // them; with `companions`, the old table has indexes and validity checks,
  // carried over to Kassa0.
  void SetUpTables(bool companions = false) {
    sales_ = companions ? IndexedSales() : SomeSales();
    tk::WriteOldKassa(KassaDb(), sales_);
    if (companions) AddIndexesAndChecks();
    oldFiles_ = OldKassaFiles();
    Sql(tables::EditText(tk::CreateLines().join(u'\n')));
    Sql(tk::kInsertStatement);
    if (companions) {
      EXPECT_TRUE(tk::CarryCompanions(tk::InspectOldKassa(KassaDb()), Path("Kassa0.DB")).isEmpty());
    }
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
      std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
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
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    bool right = defs.size() == 2 && layout_.ReadFile("Morvalla/Kassa.VAL") == kValidityChecks;
    for (const te::SecondaryIndexDef& d : defs) right = right && te::CheckSecondaryIndex(*t, d).isEmpty();
    return right;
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
         query->SetDatabaseName(platform::Folder::Resolve(kDir));
         query->SetSQL({QStringLiteral("select * from Kassa")});
         query->Open();
       }},
      {"a table open for appending (lets its .DB be deleted)",
       [] {
         table = std::make_unique<tables::TTable>(QStringLiteral("Table1"));
         table->SetDatabaseName(platform::Folder::Resolve(kDir));
         table->SetTableName(QStringLiteral("Kassa.DB"));
         table->Open();
       }},
      {"the table's lock file",
       [] {
         static platform::File lock;
         platform::File::Open(Path("Kassa.LCK"), platform::kAccessReadWrite, platform::kShareNone,
                              platform::Disposition::kCreateAlways, &lock);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDirectory();
    tk::WriteOldKassa(KassaDb(), SomeSales());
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
    tk::WriteOldKassa(KassaDb(), SomeSales());
    ASSERT_EQ(platform::SetReadOnly(Path(file), true), platform::kOk);
    oldFiles_ = OldKassaFiles();
    const QString failure = FailureOf([] { Run(); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is read only.")));
    EXPECT_TRUE(failure.contains(Path(file))) << failure.toStdString();
    EXPECT_TRUE(IsCompleteOld());
    ASSERT_EQ(platform::SetReadOnly(Path(file), false), platform::kOk);
    Run();
    EXPECT_TRUE(IsCompleteNew());
  }
}

// Each rename and each removal of the replacement fails once in turn, for a
// table alone and for one with indexes and validity checks.
TEST_F(KassaReplaceTest, AFailedStepLeavesTheOldOrTheNewTableAndTheNextRunFinishes) {
  for (const bool companions : {false, true}) {
    for (platform::FileOp op : {platform::FileOp::kRename, platform::FileOp::kDelete}) {
      int failed = 0;
      for (long n = 1;; ++n) {
        SCOPED_TRACE(::testing::Message() << (companions ? "with companions, " : "")
                                          << (op == platform::FileOp::kRename ? "rename " : "delete ") << n);
        ResetDirectory();
        SetUpTables(companions);
        QString failure;
        {
          platform::ScopedFaultReset reset;
          platform::FaultInjector::FailNthOf(op, n, platform::kErrorAccessDenied);
          failure = FailureOf([this] { tk::ReplaceTable(KassaDb(), Path("Kassa0.DB")); });
        }
        if (failure == QStringLiteral("(no failure)")) break;
        ++failed;
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Table files could not be replaced.")))
            << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("File: C:\\Morvalla\\Kassa")));
        const bool old = IsCompleteOld();
        EXPECT_TRUE(old || IsCompleteNew()) << failure.toStdString();
        if (old) {
          EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
        }
        Run();
        newFiles_.clear();
        EXPECT_TRUE(IsCompleteNew());
        if (companions) {
          EXPECT_TRUE(CompanionsCarried());
        }
        for (const auto& [name, bytes] : Snapshot()) EXPECT_FALSE(name.ends_with("~old")) << name;
      }
      // The old files aside, the new ones in; the old ones removed.
      EXPECT_EQ(failed, op == platform::FileOp::kRename ? 2 * TableFiles(companions) : TableFiles(companions));
    }
  }
}

// A run killed before each file step of the replacement.
TEST_F(KassaReplaceTest, ARunKilledAtAnyStepIsFinishedByTheNextRun) {
  auto runKilledAt = [](int step) {
    const pid_t pid = fork();
    if (pid == 0) {
      tk::SetStepHookForTest([step](int s) {
        if (s == step) kill(getpid(), SIGKILL);
      });
      try {
        Run();
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  };
  for (const bool companions : {false, true}) {
    int kills = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(::testing::Message() << (companions ? "with companions, " : "") << "killed before step " << n);
      ResetDirectory();
      sales_ = companions ? IndexedSales() : SomeSales();
      tk::WriteOldKassa(KassaDb(), sales_);
      if (companions) AddIndexesAndChecks();
      oldFiles_ = OldKassaFiles();
      newFiles_.clear();
      if (!runKilledAt(n)) break;
      ++kills;
      // Recovering alone leaves one of the two complete tables.
      tk::PrepareRun(platform::Folder::Resolve(kDir));
      EXPECT_TRUE(IsCompleteOld() || IsCompleteNew());
      Run();
      EXPECT_TRUE(IsCompleteNew());
      if (companions) {
        EXPECT_TRUE(CompanionsCarried());
      }
      for (const auto& [name, bytes] : Snapshot()) {
        EXPECT_FALSE(name.rfind("Kassa0.", 0) == 0 || name.ends_with("~old")) << name;
      }
    }
    EXPECT_EQ(kills, 3 * TableFiles(companions));
  }
}

// With no new table anywhere (its files removed by hand), the aside files
// are the only copy: recovery puts them back.
TEST_F(KassaReplaceTest, RecoveryPutsTheOldFilesBackWhenNoNewTableIsLeft) {
  for (const bool companions : {false, true}) {
    SCOPED_TRACE(companions ? "with companions" : "alone");
    ResetDirectory();
    SetUpTables(companions);
    const int allAside = TableFiles(companions);
    const pid_t pid = fork();
    if (pid == 0) {
      tk::SetStepHookForTest([allAside](int s) {
        if (s == allAside + 1) _exit(0);
      });
      tk::ReplaceTable(KassaDb(), Path("Kassa0.DB"));
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(layout_.Exists("Morvalla/Kassa.DB~old"));
    for (const auto& [name, bytes] : Snapshot()) {
      if (name.rfind("Kassa0.", 0) == 0) std::filesystem::remove(layout_.Host("Morvalla/" + name));
    }
    tk::RecoverReplacement(KassaDb(), Path("Kassa0.DB"));
    EXPECT_TRUE(IsCompleteOld());
    for (const auto& [name, bytes] : Snapshot()) EXPECT_FALSE(name.ends_with("~old")) << name;
  }
}

TEST_F(KassaReplaceTest, RecoveryFinishesFromEveryStateTheStepsCanLeave) {
  // Each state is the replacement stopped after `done` file steps; the
  // recovery's own steps are killed in turn as well.
  for (const bool companions : {false, true}) {
    const int files = TableFiles(companions);
    for (int done = 1; done < 3 * files; ++done) {
      for (int killAt = 1; killAt <= 2 * files; ++killAt) {
        SCOPED_TRACE(::testing::Message() << (companions ? "with companions, " : "") << "after " << done
                                          << " steps, recovery killed at " << killAt);
        ResetDirectory();
        SetUpTables(companions);
        const pid_t pid = fork();
        if (pid == 0) {
          tk::SetStepHookForTest([done](int s) {
            if (s == done + 1) _exit(0);
          });
          tk::ReplaceTable(KassaDb(), Path("Kassa0.DB"));
          _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const pid_t pid2 = fork();
        if (pid2 == 0) {
          tk::SetStepHookForTest([killAt](int s) {
            if (s == killAt) _exit(0);
          });
          tk::RecoverReplacement(KassaDb(), Path("Kassa0.DB"));
          _exit(0);
        }
        waitpid(pid2, &status, 0);
        tk::RecoverReplacement(KassaDb(), Path("Kassa0.DB"));
        EXPECT_TRUE(IsCompleteNew());
      }
    }
  }
}

}  // namespace
}  // namespace tablestest

namespace tablestest {
namespace {

// An unfinished replacement is not finished while another process holds a
// file of the table: nothing moves until the holder has gone.
TEST_F(KassaReplaceTest, RecoveryWaitsForAnotherProcessHoldingTheTable) {
  SetUpTables();
  const pid_t pid = fork();
  if (pid == 0) {
    tk::SetStepHookForTest([](int s) {
      if (s == 4) _exit(0);  // the new .DB in place, the new .PX still waiting
    });
    tk::ReplaceTable(KassaDb(), Path("Kassa0.DB"));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(layout_.Exists("Morvalla/Kassa.DB~old"));
  auto folder = [this] {
    std::map<std::string, QByteArray> files;
    for (const auto& e : std::filesystem::directory_iterator(layout_.Host("Morvalla"))) {
      files[e.path().filename().string()] = layout_.ReadFile("Morvalla/" + e.path().filename().string());
    }
    return files;
  };
  const std::map<std::string, QByteArray> before = folder();

  auto holder = testsupport::ChildProcess::Start(
      {"sh", "-c", "exec 3<\"$0\"; echo holding; exec cat", layout_.Host("Morvalla/Kassa.DB")});
  ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
  const QString failure = FailureOf([this] { tk::RecoverReplacement(KassaDb(), Path("Kassa0.DB")); });
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\Kassa.DB"))) << failure.toStdString();
  EXPECT_EQ(before, folder());

  holder.reset();
  tk::RecoverReplacement(KassaDb(), Path("Kassa0.DB"));
  EXPECT_TRUE(IsCompleteNew());
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.DB~old"));
}

}  // namespace
}  // namespace tablestest
