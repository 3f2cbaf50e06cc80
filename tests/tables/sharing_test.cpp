// Tables held by another process: a second process of ours holds a table
// open (or holds the table's .LCK), and this one may not empty, drop or
// delete it meanwhile.
#include <gtest/gtest.h>

#include <functional>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "tables/dataset.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using namespace tablestest;

// A child process that runs `hold`, reports, and keeps what it holds until
// Release().
class Holder {
 public:
  // The ready pipe carries one byte from the child after hold(): 1 on success, 0 if it threw. The
  // done pipe is never written; the parent closes its end in Release, the child's read then sees
  // end of file, and the child exits. The constructor blocks until the child has reported, so the
  // test's checks run only while the child holds.
  explicit Holder(const std::function<void()>& hold) {
    int ready[2], done[2];
    // A failed pipe only records a test failure; construction goes on.
    if (pipe(ready) != 0 || pipe(done) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must close its copy of done's write end, or its read would never see end of file
      // when the parent closes done_.
      close(done[1]);
      char ok = 1;
      try {
        // _exit below skips the destructors and exit handlers of the forked copy of the test
        // process.
        hold();
      } catch (...) {
        ok = 0;
      }
      // Exit codes 2 and 3 mark a failed write or read in the child.
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      if (read(done[0], &c, 1) < 0) _exit(3);
      _exit(0);
    }
    // With its own write end of ready closed, the parent's read returns 0 instead of blocking if
    // the child dies before writing.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char ok = 0;
    // Anything but the single byte 1 means hold() threw or the child never reported.
    if (read(ready[0], &ok, 1) != 1 || ok != 1) ADD_FAILURE() << "the holder failed";
    close(ready[0]);
  }
  ~Holder() { Release(); }

  // Release returns at once when there is no child, so a second call (from the destructor) does
  // nothing. Closing done_ lets the child exit, and waitpid blocks until it has, so anything the
  // child held open is closed when Release returns.
  void Release() {
    if (pid_ <= 0) return;
    close(done_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  // -1 means no child to release; the parent never stores 0.
  pid_t pid_ = -1;
  int done_ = -1;
};

// Before each test, Kassa exists in C:\Morvalla with the single record (1, 'Kaffe'), and table_ is
// pointed at it but not opened.
class SharingTest : public TablesTest {
 protected:
  SharingTest() {
    Sql(QStringLiteral("create table Kassa (Kassanr Integer, Vara Char(20), primary key (Kassanr))"));
    Sql(QStringLiteral("insert into Kassa (Kassanr, Vara) values (1, 'Kaffe')"));
    table_.SetDatabaseName(testsupport::WinFolder(kDir));
    table_.SetTableName(QStringLiteral("Kassa.DB"));
  }

  // The message expected from each action refused because another process holds the table.
  QString Busy() const { return QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\Kassa.DB"); }

  tables::TTable table_{QStringLiteral("Table1")};
};

TEST_F(SharingTest, AnOpenResultInAnotherProcessKeepsTheTableWhole) {
  Holder holder([] {
    // static keeps the query, and its open result, alive in the child after the lambda returns,
    // until the child exits.
    static tables::TQuery other(QStringLiteral("Query1"));
    other.SetDatabaseName(testsupport::WinFolder(kDir));
    other.SetSQL({QStringLiteral("select * from Kassa")});
    other.Open();
  });
  EXPECT_EQ(FailureOf([&] { table_.EmptyTable(); }), Busy());
  EXPECT_EQ(FailureOf([] { Sql(QStringLiteral("drop table Kassa")); }), Busy());
  // Neither file of the table can be deleted or renamed meanwhile.
  EXPECT_EQ(platform::DeleteFile(testsupport::WinFile(Path("Kassa.DB"))), platform::kErrorSharingViolation);
  EXPECT_EQ(platform::DeleteFile(testsupport::WinFile(Path("Kassa.PX"))), platform::kErrorSharingViolation);
  EXPECT_EQ(
      platform::MoveFile(testsupport::WinFile(Path("Kassa.PX")), testsupport::WinFile(Path("Kassa1.PX"))),
      platform::kErrorSharingViolation);
  // Reading is shared.
  EXPECT_EQ(ReadAll(Path("Kassa.DB")).size(), 1u);

  holder.Release();
  // Once the holder has exited, emptying and dropping succeed; the drop also removes the .PX.
  table_.EmptyTable();
  EXPECT_TRUE(ReadAll(Path("Kassa.DB")).empty());
  Sql(QStringLiteral("drop table Kassa"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.PX"));
}

TEST_F(SharingTest, AnOpenTableInAnotherProcessIsNeitherEmptiedNorDropped) {
  Holder holder([] {
    static tables::TTable other(QStringLiteral("Table1"));
    other.SetDatabaseName(testsupport::WinFolder(kDir));
    other.SetTableName(QStringLiteral("Kassa.DB"));
    other.Open();
  });
  EXPECT_EQ(FailureOf([&] { table_.EmptyTable(); }), Busy());
  EXPECT_EQ(FailureOf([] { Sql(QStringLiteral("drop table Kassa")); }), Busy());
  // Adding records is shared.
  table_.Open();
  table_.Append();
  table_.Fields(0).SetAsInteger(2);
  table_.Post();
  table_.Close();
  EXPECT_EQ(ReadAll(Path("Kassa.DB")).size(), 2u);
}

// The child posts records 5 and 3, starts record 4 without posting it, and is killed. The posted
// records must be on disk, read back in key order after the original record 1, and record 4 must
// be absent.
TEST_F(SharingTest, PostedRecordsSurviveAKilledProgram) {
  const pid_t pid = fork();
  if (pid == 0) {
    tables::TTable table(QStringLiteral("Table1"));
    table.SetDatabaseName(testsupport::WinFolder(kDir));
    table.SetTableName(QStringLiteral("Kassa.DB"));
    table.Open();
    for (int nr : {5, 3}) {
      table.Append();
      table.Fields(0).SetAsInteger(nr);
      table.Fields(1).SetAsString(QStringLiteral("Posted"));
      table.Post();
    }
    table.Append();
    table.Fields(0).SetAsInteger(4);
    raise(SIGKILL);  // no Close, no return to any event loop
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Checks that the child ended by the signal and not by failing before it.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadAll(Path("Kassa.DB")),
            (std::vector<te::Record>{{1, "Kaffe"}, {3, "Posted"}, {5, "Posted"}}));
}

TEST_F(SharingTest, AHeldLockFileMarksTheTableInUse) {
  // The lock file must exist beforehand, because the holder opens it with kOpenExisting; throw 1
  // makes the holder report failure.
  layout_.WriteFile("Morvalla/Kassa.LCK", QByteArray(16, '\0'));
  {
    Holder holder([] {
      static platform::File lock;
      platform::File::Open(testsupport::WinFile(Path("Kassa.LCK")), platform::kAccessReadWrite,
                           platform::kShareRead | platform::kShareWrite, platform::Disposition::kOpenExisting,
                           &lock);
      if (!lock.IsOpen()) throw 1;
    });
    EXPECT_EQ(FailureOf([&] { table_.EmptyTable(); }), Busy());
    EXPECT_EQ(FailureOf([] { Sql(QStringLiteral("drop table Kassa")); }), Busy());
    EXPECT_EQ(ReadAll(Path("Kassa.DB")).size(), 1u);
  }
  // A lock file nobody holds is a leftover and stops nothing.
  table_.EmptyTable();
  EXPECT_TRUE(ReadAll(Path("Kassa.DB")).empty());
}

TEST_F(SharingTest, ATableBeingEmptiedIsBusyForOthers) {
  // The emptying process holds the .DB alone; here it is another process
  // that holds it exclusively, as while emptying.
  Holder holder([] {
    // The static pointer keeps the exclusive, writable handle open in the child until it exits.
    static std::unique_ptr<te::Table> held;
    te::OpenOptions options;
    options.write = true;
    options.exclusive = true;
    held = te::Table::Open(testsupport::WinFile(Path("Kassa.DB")), options);
  });
  // Both opening the table and selecting from it are refused while another process has it
  // exclusively.
  EXPECT_EQ(FailureOf([&] { table_.Open(); }), Busy());
  EXPECT_EQ(FailureOf([] { Sql(QStringLiteral("select * from Kassa")); }), Busy());
}

}  // namespace
