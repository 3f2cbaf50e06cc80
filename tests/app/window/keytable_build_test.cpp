// "Skapa Tangenter" through the window: the statement in Memo2, the table
// rebuilt from the key text file, the closing message, the failures and the
// cursor; the stored records read back by our engine and by pxlib.
#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/executor.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"
#include "tests/app/window/keytable_fixture.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
using keytabletest::KeyTableWindow;

const QString kCreated = QStringLiteral("Tangent.DB skapad");
const QString kTablePath = QStringLiteral("C:\\Morvalla\\Tangenter.DB");

std::vector<te::Record> ReadThroughEngine() {
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(kTablePath), te::OpenOptions());
  std::vector<te::Record> out;
  std::unique_ptr<te::Cursor> cursor = table->Scan();
  te::Record r;
  while (cursor->Next(&r)) out.push_back(r);
  return out;
}

class KeyTableBuildWindow : public KeyTableWindow {
 protected:
  // "Skapa Tangenter" pressed, and only its one message shown.
  void BuildExpectingCreated() {
    messages_.clear();
    Click6();
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    EXPECT_EQ(messages_, QStringList{kCreated});
  }
};

TEST_F(KeyTableBuildWindow, BuildsTheTableTwiceTheSame) {
  WriteKeys("1,12,Kaffe\r\n1,13,Kaffe, stor\r\n2,$A,Te\r\n3,1,ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BuildExpectingCreated();
    EXPECT_EQ(form_->Memo2->toPlainText(),
              QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,\nTangent Integer, Vara Char(20)) "));
    EXPECT_EQ(form_->Query1.Text(),
              QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,\r\nTangent Integer, Vara Char(20)) \r\n\r\n"));
    EXPECT_TRUE(form_->Table1.Active());
    EXPECT_EQ(form_->Table1.TableName(), QStringLiteral("Tangenter.DB"));
    EXPECT_FALSE(form_->Query1.Active());

    const std::vector<te::Record> stored = ReadThroughEngine();
    const std::vector<te::Record> expected = {
        {std::int64_t{1}, std::int64_t{12}, QStringLiteral("Kaffe")},
        {std::int64_t{1}, std::int64_t{13}, QStringLiteral("Kaffe, stor")},
        {std::int64_t{2}, std::int64_t{10}, QStringLiteral("Te")},
        {std::int64_t{3}, std::int64_t{1}, QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
    };
    EXPECT_EQ(stored, expected);

    pxpeer::PeerTable peer;
    std::string error;
    ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Tangenter.DB"), &peer, &error)) << error;
    EXPECT_EQ(peer.names, (std::vector<std::string>{"Kassanr", "Tangent", "Vara"}));
    const std::vector<std::vector<std::string>> rows = {
        {"1", "12", "Kaffe"}, {"1", "13", "Kaffe, stor"}, {"2", "10", "Te"}, {"3", "1", "ABCDEFGHIJKLMNOPQRST"}};
    EXPECT_EQ(peer.rows, rows);
  }
}

TEST_F(KeyTableBuildWindow, WithoutKeyTextFileTheTableIsEmpty) {
  Click6();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(messages_, QStringList{kCreated});
  EXPECT_TRUE(layout_.Exists("Morvalla/Tangenter.DB"));
  EXPECT_TRUE(ReadThroughEngine().empty());
}

TEST_F(KeyTableBuildWindow, BadLineKeepsEarlierRecordsAndRestoresTheCursor) {
  WriteKeys("1,1,A\n2,2,B\n3 ,3,C\n4,4,D\n");
  QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  Click6();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(failures_, QStringList{QStringLiteral("''3 '' is not a valid integer value.")});
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(ReadThroughEngine().size(), 2u);
  // The key text file was closed: it can be written again.
  EXPECT_FALSE(platform::IsHeldAgainst(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Tangenter.txt")),
                                       platform::kAccessWrite));
}

// The records are stored in batches, the last one when the reading ends.
// When that store fails after a bad line has ended the reading, the storage
// failure is the one shown: it is the one that cost records.
TEST_F(KeyTableBuildWindow, AStoreThatFailsAfterABadLineIsTheFailureShown) {
  const QByteArray good = "1,1,A\r\n2,2,B\r\n";
  WriteKeys(good);
  Click6();  // Table1 open from an earlier build, as on every later press
  long writes = 0;  // of a press whose text ends well: the last one stores the records
  platform::FaultInjector::Observe([&](platform::FileOp op, long) { writes += op == platform::FileOp::kWrite; });
  Click6();
  platform::FaultInjector::Reset();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_EQ(ReadThroughEngine().size(), 2u);

  messages_.clear();
  WriteKeys(good + "x,3,C\r\n");
  platform::FaultInjector::FailNthOf(platform::FileOp::kWrite, writes, platform::kErrorDiskFull);
  Click6();
  platform::FaultInjector::Reset();
  ASSERT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("Write failure.\r\nFile: C:\\Morvalla\\Tangenter.DB")))
      << failures_[0].toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(ReadThroughEngine().empty());
}

// Table1 stays open after a build until the next one closes it, or the
// window closes. A network file system reports a failed write-back of the
// records when the file is closed: closing the window shows it.
TEST_F(KeyTableBuildWindow, AFailedCloseOfTheKeyTableIsShownWhenTheWindowCloses) {
  WriteKeys("1,1,A\r\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_TRUE(form_->Table1.Active());
  platform::FaultInjector::FailNthOf(platform::FileOp::kClose, 1, platform::kErrorWriteFault);
  form_->close();
  platform::FaultInjector::Reset();
  ASSERT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("Write failure.\r\nFile: C:\\Morvalla\\Tangenter.DB")))
      << failures_[0].toStdString();
  EXPECT_FALSE(form_->Table1.Active());
}

TEST_F(KeyTableBuildWindow, KeyTextFileHeldForWritingCannotBeRead) {
  WriteKeys("1,1,A\n");
  platform::File writer;
  ASSERT_EQ(platform::File::Open(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Tangenter.txt")),
                                 platform::kAccessWrite, platform::kShareRead,
                                 platform::Disposition::kOpenExisting, &writer),
            platform::kOk);
  Click6();
  EXPECT_EQ(failures_, QStringList{QStringLiteral("I/O error 32.")});
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(form_->Table1.Active());
  EXPECT_TRUE(ReadThroughEngine().empty());
}

TEST_F(KeyTableBuildWindow, WaitCursorWhileWorkingNotOverTheMessage) {
  WriteKeys("1,1,A\n");
  std::vector<bool> waitAtBox;
  messages::ScopedMessageBoxHook hook([&](const messages::BoxRequest&) {
    waitAtBox.push_back(QApplication::overrideCursor() != nullptr);
    return 1;
  });
  Click6();
  EXPECT_EQ(waitAtBox, std::vector<bool>{false});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every check that can refuse the build comes before anything changes.
TEST_F(KeyTableBuildWindow, OpenQueryUnderAnotherNameRefusesBeforeAnythingChanges) {
  layout_.MakeDir("Annan");
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Annan")),
              QStringLiteral("CREATE TABLE Tangenter ( Vara Char(20))"));
  WriteKeys("1,1,A\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty());
  const QByteArray built = layout_.ReadFile("Morvalla/Tangenter.DB");
  form_->Query1.SetDatabaseName(testsupport::WinFolder(QStringLiteral("C:\\Annan")));
  form_->Query1.SetSQL({QStringLiteral("select * from Tangenter")});
  form_->Query1.Open();
  messages_.clear();
  Click6();
  EXPECT_EQ(failures_, QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.DB"), built);
}

// The operator builds the key table, moves the data directory to another
// folder through the browser (the file list's double-click runs the
// activation, which leaves Table1 as it is) and builds again: the build's
// own cursor, still open on the first folder's table, is closed, and the
// table is built in the new folder; the first folder's table stays.
TEST_F(KeyTableBuildWindow, ABuildAfterMovingToAnotherFolderBuildsThere) {
  layout_.MakeDir("Annan");
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Annan")),
              QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer, Tangent Integer, Vara Char(20))"));
  layout_.WriteFile("Annan/Tangenter.txt", "5,5,Annan\r\n");
  layout_.WriteFile("Annan/Logo.jpg", fixtures::LogoJpeg());
  WriteKeys("1,1,Morvalla\r\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  const QByteArray morvalla = layout_.ReadFile("Morvalla/Tangenter.DB");

  form_->DirectoryListBox1->CreateHandle();
  form_->FileListBox1->CreateHandle();
  form_->DirectoryListBox1->OpenFolder(QStringLiteral("C:\\Annan"));
  form_->FileListBox1->DblClick();
  ASSERT_EQ(form_->DBDir, QStringLiteral("C:\\Annan"));
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_TRUE(form_->Table1.Active());

  BuildExpectingCreated();
  EXPECT_EQ(form_->Table1.DatabaseName(), QStringLiteral("C:\\Annan"));
  EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.DB"), morvalla);
  std::unique_ptr<te::Table> annan =
      te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Annan\\Tangenter.DB")));
  te::Record r;
  ASSERT_TRUE(annan->Scan()->Next(&r));
  EXPECT_EQ(r[2].As<QString>(), QStringLiteral("Annan"));
}

TEST_F(KeyTableBuildWindow, FailedStatementLeavesTable1AndTheOldTableAlone) {
  // A read-only old table cannot be replaced: refused before anything changes.
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Morvalla")),
              QStringLiteral("CREATE TABLE Tangenter ( Vara Char(20))"));
  ASSERT_EQ(platform::SetReadOnly(testsupport::WinFile(kTablePath), true), platform::kOk);
  const QByteArray old = layout_.ReadFile("Morvalla/Tangenter.DB");
  WriteKeys("1,1,A\n");
  Click6();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_.front().startsWith(QStringLiteral("Table is read only."))) << failures_.front().toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_FALSE(form_->Table1.Active());
  EXPECT_TRUE(form_->Table1.TableName().isEmpty());
  EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.DB"), old);
  platform::SetReadOnly(testsupport::WinFile(kTablePath), false);
}

// An old key table with a primary index, a secondary index and validity
// checks (as another tool may leave it) goes with all its files: the new
// table meets none of them.
TEST_F(KeyTableBuildWindow, TheOldTableGoesWithAllItsFiles) {
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Morvalla")),
              QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer, Tangent Integer, Vara Char(20), "
                             "Primary Key(Kassanr,Tangent))"));
  te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Morvalla")),
              QStringLiteral("INSERT INTO Tangenter (Kassanr,Tangent,Vara) VALUES (9, 9, 'Gammal')"));
  {
    std::unique_ptr<te::Table> old = te::Table::Open(testsupport::WinFile(kTablePath));
    te::SecondaryIndexDef vara;
    vara.fileName = testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Tangenter.X03"));
    vara.name = QStringLiteral("Vara");
    vara.fields = {2};
    te::BuildSecondaryIndex(*old, vara);
  }
  layout_.WriteFile("Morvalla/Tangenter.VAL", "validity checks of the old table");
  WriteKeys("1,1,Kaffe\r\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BuildExpectingCreated();
    for (const char* gone : {"PX", "X03", "Y03", "VAL"}) {
      EXPECT_FALSE(layout_.Exists(std::string("Morvalla/Tangenter.") + gone)) << gone;
    }
    EXPECT_EQ(ReadThroughEngine(), (std::vector<te::Record>{{std::int64_t{1}, std::int64_t{1}, QStringLiteral("Kaffe")}}));
  }
}

TEST_F(KeyTableBuildWindow, NamesThatDifferOnlyInLetterCaseAreRefused) {
  WriteKeys("1,1,Kaffe\r\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  form_->Table1.Close();
  layout_.WriteFile("Morvalla/TANGENTER.DB", layout_.ReadFile("Morvalla/Tangenter.DB"));
  const QByteArray mine = layout_.ReadFile("Morvalla/Tangenter.DB");
  messages_.clear();
  Click6();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_[0].contains(QStringLiteral("differ only in letter case"))) << failures_[0].toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.DB"), mine);
  EXPECT_TRUE(layout_.Exists("Morvalla/TANGENTER.DB"));
}

}  // namespace
