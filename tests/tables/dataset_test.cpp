// The data-access classes over real tables in C:\Morvalla.
#include "tables/dataset.h"

#include <gtest/gtest.h>

#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "tables/engine/engine_errors.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using namespace tablestest;

class DataSetTest : public TablesTest {
 protected:
  DataSetTest() {
    query_.SetDatabaseName(testsupport::WinFolder(kDir));
    table_.SetDatabaseName(testsupport::WinFolder(kDir));
  }

  void Exec(const QString& text) {
    query_.SetSQL({text});
    query_.ExecSQL();
  }

  void MakeKeys() {
    // As the window hands it over: one line holding two lines and a break.
    Exec(QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,\r\nTangent Integer, Vara Char(20)) \r\n"));
  }

  tables::TQuery query_{QStringLiteral("Query1")};
  tables::TTable table_{QStringLiteral("Table1")};
};

TEST_F(DataSetTest, DatabaseNameOnlyWhileClosed) {
  MakeKeys();
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  query_.Open();
  query_.SetDatabaseName(testsupport::WinFolder(kDir));  // the same name is always accepted
  EXPECT_EQ(FailureOf([&] { query_.SetDatabaseName(testsupport::WinFolder(QStringLiteral("C:\\Other"))); }),
            QStringLiteral("Query1: Cannot perform this operation on an open dataset"));
  EXPECT_EQ(query_.DatabaseName(), kDir);
  // Replacing the statement closes the result, and then the name is taken.
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  EXPECT_FALSE(query_.Active());
  query_.SetDatabaseName(testsupport::WinFolder(QStringLiteral("C:\\Other")));
  EXPECT_EQ(query_.DatabaseName(), QStringLiteral("C:\\Other"));

  table_.SetTableName(QStringLiteral("Tangenter.DB"));
  table_.Open();
  EXPECT_EQ(FailureOf([&] { table_.SetDatabaseName(testsupport::WinFolder(QStringLiteral("C:\\Other"))); }),
            QStringLiteral("Table1: Cannot perform this operation on an open dataset"));
  EXPECT_EQ(FailureOf([&] { table_.SetTableName(QStringLiteral("Kassa.DB")); }),
            QStringLiteral("Table1: Cannot perform this operation on an open dataset"));
}

// A data set works in the folder it was given, wherever the current
// directory moves afterwards; one never given a folder works in none, not in
// the current directory of the moment. A name that names no folder is taken
// and fails at the first operation, as the engine reports it.
TEST_F(DataSetTest, TheFolderIsTheOneGivenAndANameThatNamesNoneFailsWhenUsed) {
  layout_.MakeDir("Annan");
  ASSERT_EQ(testsupport::SetCurrentDir(kDir), platform::kOk);
  query_.SetDatabaseName(testsupport::WinFolder(QString()));
  tables::TQuery unnamed(QStringLiteral("Query2"));
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\Annan")), platform::kOk);
  MakeKeys();
  EXPECT_TRUE(platform::FileExists(testsupport::WinFile(Path("Tangenter.DB"))));
  unnamed.SetSQL({QStringLiteral("CREATE TABLE Egen (Nr Integer)")});
  EXPECT_EQ(FailureOf([&] { unnamed.ExecSQL(); }), QStringLiteral("Invalid database name."));
  EXPECT_FALSE(platform::FileExists(testsupport::WinFile(QStringLiteral("C:\\Annan\\Egen.DB"))));
  EXPECT_FALSE(platform::FileExists(testsupport::WinFile(Path("Egen.DB"))));

  query_.SetDatabaseName(testsupport::WinFolder(QStringLiteral("DBDEMOS")));
  EXPECT_EQ(query_.DatabaseName(), QStringLiteral("DBDEMOS"));
  EXPECT_EQ(FailureOf([&] { MakeKeys(); }), QStringLiteral("Invalid database name.\r\nDatabase: DBDEMOS"));
}

TEST_F(DataSetTest, QueryResultFieldsAndChecks) {
  EXPECT_EQ(FailureOf([&] { query_.ExecSQL(); }), QStringLiteral("Query1: No SQL statement available"));
  MakeKeys();
  Exec(QStringLiteral("insert into Tangenter (Kassanr, Tangent, Vara) values (1, 12, 'Kaffe')"));
  Exec(QStringLiteral("insert into Tangenter (Kassanr, Tangent) values (2, 13)"));
  EXPECT_FALSE(query_.Active()) << "ExecSQL leaves the query closed";

  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  query_.Open();
  ASSERT_TRUE(query_.Active());
  ASSERT_EQ(query_.FieldCount(), 3);
  EXPECT_EQ(query_.Fields(0).FieldName(), QStringLiteral("Kassanr"));
  EXPECT_EQ(query_.Fields(2).FieldName(), QStringLiteral("Vara"));
  tables::TField& vara = query_.FieldByName(QStringLiteral("VARA"));
  EXPECT_EQ(vara.Index(), 2);
  EXPECT_EQ(vara.Size(), 20);
  EXPECT_EQ(vara.DisplayWidth(), 20);
  EXPECT_EQ(query_.Fields(0).DisplayWidth(), 10);
  EXPECT_EQ(FailureOf([&] { query_.FieldByName(QStringLiteral("Pris")); }),
            QStringLiteral("Query1: Field 'Pris' not found"));
  EXPECT_EQ(FailureOf([&] { query_.ExecSQL(); }),
            QStringLiteral("Query1: Cannot perform this operation on an open dataset"));

  QStringList rows;
  for (query_.First(); !query_.Eof(); query_.Next()) {
    rows << query_.Fields(0).AsString() + u'/' + query_.Fields(1).AsString() + u'/' + vara.AsString();
  }
  EXPECT_EQ(rows, (QStringList{QStringLiteral("1/12/Kaffe"), QStringLiteral("2/13/")}));
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(query_.TextAt(1, 1), QStringLiteral("13"));
  EXPECT_EQ(query_.TextAt(1, 2), QString());

  // A view hears of each opening and closing, and sees the new state.
  QStringList heard;
  query_.AddStateListener(this, [&] {
    heard << (query_.Active() ? QStringLiteral("open %1").arg(query_.FieldCount()) : QStringLiteral("closed"));
  });
  query_.SetSQL({QStringLiteral("select Vara from Tangenter")});
  query_.Open();
  query_.Open();  // already open: nothing happens
  query_.RemoveStateListener(this);
  query_.Close();
  EXPECT_EQ(heard, (QStringList{QStringLiteral("closed"), QStringLiteral("open 1")}));

  // A statement that gives no rows cannot be opened.
  query_.SetSQL({QStringLiteral("insert into Tangenter (Kassanr) values (3)")});
  EXPECT_EQ(FailureOf([&] { query_.Open(); }), QStringLiteral("Query1: Error creating cursor handle"));
}

TEST_F(DataSetTest, DateFieldsShowTheShortDateAndWidth10) {
  Exec(QStringLiteral("create table Kassa (Kassanr Integer, Datum Date, Vara Char(20), Antal Integer, "
                      "Summa Integer, primary key (Kassanr, Datum, Vara))"));
  Exec(QStringLiteral("insert into Kassa (Kassanr, Datum, Vara) values (1, '2026-12-12', 'Te')"));
  query_.SetSQL({QStringLiteral("select * from Kassa")});
  query_.Open();
  std::vector<int> widths;
  for (int i = 0; i < query_.FieldCount(); ++i) widths.push_back(query_.Fields(i).DisplayWidth());
  EXPECT_EQ(widths, (std::vector<int>{10, 10, 20, 10, 10}));
  EXPECT_EQ(query_.Fields(1).AsString(), QLocale::system().toString(QDate(2026, 12, 12), QLocale::ShortFormat));
  EXPECT_EQ(query_.Fields(4).AsString(), QString());
}

TEST_F(DataSetTest, TableAppendPostEmptyAndDropUnposted) {
  MakeKeys();
  table_.SetTableName(QStringLiteral("Tangenter.DB"));
  table_.Close();
  table_.EmptyTable();
  table_.Open();
  table_.Append();
  table_.Fields(0).SetAsInteger(1);
  table_.Fields(1).SetAsInteger(12);
  table_.Fields(2).SetAsString(QStringLiteral("Kaffe med mjölk och socker"));  // 26 characters
  table_.Post();
  // Posted means stored: another open of the table sees it at once.
  EXPECT_EQ(ReadAll(Path("Tangenter.DB")),
            (std::vector<te::Record>{{1, 12, QStringLiteral("Kaffe med mjölk och ")}}));

  table_.Append();
  table_.Fields(0).SetAsInteger(2);
  table_.Close();  // appended, never posted: dropped
  EXPECT_EQ(ReadAll(Path("Tangenter.DB")).size(), 1u);
  EXPECT_EQ(FailureOf([&] { table_.Append(); }),
            QStringLiteral("Table1: Cannot perform this operation on a closed dataset"));

  // Emptying a table that is open (here: by our own query) is refused.
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  query_.Open();
  EXPECT_TRUE(FailureOf([&] { table_.EmptyTable(); })
                  .startsWith(QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\Tangenter.DB")));
  query_.Close();
  table_.EmptyTable();
  EXPECT_TRUE(ReadAll(Path("Tangenter.DB")).empty());
}

TEST_F(DataSetTest, KeyTableBuiltTwiceWhileTable1StaysOpen) {
  for (int run = 0; run < 2; ++run) {
    // The build's steps: delete the old file, create, close, empty, open.
    platform::DeleteFile(testsupport::WinFile(Path("Tangenter.DB")));
    MakeKeys();
    table_.SetTableName(QStringLiteral("Tangenter.DB"));
    table_.Close();
    table_.EmptyTable();
    table_.Open();
    table_.Append();
    table_.Fields(0).SetAsInteger(run);
    table_.Post();
  }
  EXPECT_EQ(ReadAll(Path("Tangenter.DB")), (std::vector<te::Record>{{1, te::Value(), te::Value()}}));
  // An open result holds its table: then the old file stays, and so the
  // table exists.
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  query_.Open();
  EXPECT_EQ(platform::DeleteFile(testsupport::WinFile(Path("Tangenter.DB"))),
            platform::kErrorSharingViolation);
  query_.Close();
  EXPECT_EQ(FailureOf([&] { MakeKeys(); }),
            QStringLiteral("Table already exists.\r\nFile: C:\\Morvalla\\Tangenter.DB"));
}

TEST_F(DataSetTest, KeyedTablePostsAndRefusesARepeatedKey) {
  Exec(QStringLiteral("create table K (a Integer, b Char(5), primary key (a))"));
  table_.SetTableName(QStringLiteral("K"));
  table_.Open();
  for (int a : {2, 1}) {
    table_.Append();
    table_.Fields(0).SetAsInteger(a);
    table_.Fields(1).SetAsString(QStringLiteral("x"));
    table_.Post();
  }
  table_.Append();
  table_.Fields(0).SetAsInteger(1);
  EXPECT_TRUE(FailureOf([&] { table_.Post(); }).startsWith(QStringLiteral("Key violation.")));
  EXPECT_TRUE(table_.Appending()) << "the refused record stays appended";
  table_.Fields(0).SetAsInteger(3);
  table_.Post();
  table_.Close();
  EXPECT_EQ(ReadAll(Path("K.DB")), (std::vector<te::Record>{{1, "x"}, {2, "x"}, {3, te::Value()}}));
}

// A post writes a keyed table's .PX anew; the hold moves to the new file of
// the table that is open, wherever its Windows name would now lead.
TEST_F(DataSetTest, APostHoldsTheNewIndexOfTheOpenTable) {
  Exec(QStringLiteral("create table K (a Integer, primary key (a))"));
  const platform::FilePath px = testsupport::WinFolder(kDir).File(QStringLiteral("K.PX"));
  table_.SetTableName(QStringLiteral("K"));
  table_.Open();
  {
    testsupport::TempLayout elsewhere;  // drive C: is now another folder
    elsewhere.MakeDir("Morvalla");
    table_.Append();
    table_.Fields(0).SetAsInteger(1);
    table_.Post();
  }
  platform::File exclusive;
  EXPECT_EQ(platform::File::Open(px, platform::kAccessRead, platform::kShareNone,
                                 platform::Disposition::kOpenExisting, &exclusive),
            platform::kErrorSharingViolation);
  table_.Close();
}

TEST_F(DataSetTest, EngineStartsOnceAtTheFirstTableOperation) {
  int starts = 0;
  std::uint16_t code = 0x2108;
  te::Session::Starter old = te::Session::Get().SetStarter([&] {
    ++starts;
    return code;
  });
  // Setting names touches no table.
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(FailureOf([&] { query_.Open(); }),
            QStringLiteral("An error occurred while attempting to initialize the Borland Database "
                           "Engine (error $2108)"));
  EXPECT_EQ(starts, 1);
  code = 0;
  MakeKeys();
  query_.SetSQL({QStringLiteral("select * from Tangenter")});
  query_.Open();
  query_.Close();
  table_.SetTableName(QStringLiteral("Tangenter"));
  table_.Open();
  EXPECT_EQ(starts, 2) << "started once, after the failed try";
  te::Session::Get().SetStarter(old);
}

TEST_F(DataSetTest, StatementTextPassesTheAnsiCodePage) {
  // A character outside the code page reaches the engine as its substitute,
  // and a name with one within it arrives whole.
  Exec(QStringLiteral("create table Lön (Belopp Integer)"));
  EXPECT_TRUE(layout_.Exists("Morvalla/Lön.DB"));
  Exec(QStringLiteral("create table \u0141\u00F3d\u017A (a Integer)"));
  EXPECT_FALSE(layout_.Exists("Morvalla/\u0141\u00F3d\u017A.DB"));
  EXPECT_TRUE(layout_.Exists("Morvalla/L\u00F3dz.DB")) << "the code page's best fit";
}

TEST_F(DataSetTest, LargeResultIsReadLazily) {
  {
    te::TableDef def;
    def.fields = {te::FieldDef{QStringLiteral("Nr"), te::FieldType::kLong, 0},
                   te::FieldDef{QStringLiteral("Vara"), te::FieldType::kAlpha, 20}};
    te::Table::Create(testsupport::WinFile(Path("Stor.DB")), def);
    te::OpenOptions options;
    options.write = true;
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(Path("Stor.DB")), options);
    for (int i = 0; i < 200000; ++i) t->Add({i, QStringLiteral("Vara")});
    t->Close();
  }
  query_.SetSQL({QStringLiteral("select * from Stor")});
  query_.Open();
  for (int i = 0; i < 50; ++i, query_.Next()) ASSERT_EQ(query_.Fields(0).AsString().toInt(), i);
  EXPECT_EQ(query_.RecordCount(), 200000);
  EXPECT_LE(query_.Result()->RowsRead(), te::ResultSet::kChunkRows);
  EXPECT_EQ((*query_.RowAt(199999))[0], te::Value(199999));
  EXPECT_EQ(query_.RowAt(200000), nullptr);
  EXPECT_EQ((*query_.RowAt(3))[0], te::Value(3)) << "rows read stay available";
}

}  // namespace
