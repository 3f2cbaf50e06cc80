// Statements through the executor: what each accepted form does to the
// tables of the directory, and each error with its text and context.
#include "tables/engine/executor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/current_dir.h"
#include "platform/environment.h"
#include "tables/dataset.h"
#include "tables/engine/engine_errors.h"
#include "tests/support/odd_files.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using namespace tablestest;

// Runs CREATE, INSERT, SELECT and DROP statements through the executor against the Morvalla folder
// of a temporary layout, then checks the files and records they leave and the exact text of each
// refused statement. The fixture helpers carry the flow: Sql runs one statement, FailureOf runs a
// block and returns the failure's message or "(no failure)", ReadAll reads a table's records, and
// layout_ checks the host files behind the Windows paths. Tests that expect a refusal snapshot the
// target's bytes or records first, so a failed statement must leave the target unchanged. Tests
// that reuse a table name drop or remove its files before creating it again.
class SqlExecutorTest : public TablesTest {};

// No primary key, so the table gets a .DB and no .PX; the CRLF breaks and trailing blank lines are
// accepted as part of the statement.
const QString kKeys = QStringLiteral(
    "CREATE TABLE Tangenter ( Kassanr Integer,\r\nTangent Integer, Vara Char(20)) \r\n\r\n");
// The key is the first three fields in order, so INSERT SELECT results below come back sorted by
// Kassanr, then Datum, then Vara.
const QString kKassa0 = QStringLiteral(
    "CREATE TABLE Kassa0 ( Kassanr Integer,\r\nDatum Date, Vara Char(20), \r\n"
    " Antal Integer, Summa Integer, \r\n Primary Key(Kassanr,Datum,Vara))\r\n\r\n");

TEST_F(SqlExecutorTest, CreateMapsTypesAndMakesTheFiles) {
  Sql(kKeys);
  EXPECT_TRUE(layout_.Exists("Morvalla/Tangenter.DB"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Tangenter.PX")) << "a table without key is its .DB alone";
  Sql(kKassa0);
  EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
  EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.PX"));

  // The quoted name carries its extension, and the file is opened below as ALLA.DB, so the name
  // reaches the same file whatever its letter case.
  Sql(QStringLiteral("create table \"Alla.DB\" (a Integer, b SmallInt, c Float, d Money, "
                     "e Boolean, f Date, g Time, h Timestamp, i Char(5), j VarChar(30))"));
  std::unique_ptr<te::Table> all = te::Table::Open(testsupport::WinFile(Path("ALLA.DB")));
  // Type mapping checked here: Integer to Long, SmallInt to Short, Float to Number, Boolean to
  // Logical, and both Char and VarChar to Alpha, each keeping its declared size.
  const std::vector<te::FieldType> expected = {
      te::FieldType::kLong, te::FieldType::kShort,  te::FieldType::kNumber,    te::FieldType::kMoney,
      te::FieldType::kLogical, te::FieldType::kDate, te::FieldType::kTime, te::FieldType::kTimestamp,
      te::FieldType::kAlpha, te::FieldType::kAlpha};
  ASSERT_EQ(all->Fields().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(all->Fields()[i].type, expected[i]) << i;
  EXPECT_EQ(all->Fields()[8].size, 5);
  EXPECT_EQ(all->Fields()[9].size, 30);
  // A name without extension opens Kassa0.DB; its three key fields come from the Primary Key
  // clause.
  std::unique_ptr<te::Table> kassa = te::Table::Open(testsupport::WinFile(Path("Kassa0")));
  EXPECT_EQ(kassa->KeyFieldCount(), 3);
}

TEST_F(SqlExecutorTest, InsertValuesSelectAndDrop) {
  Sql(kKeys);
  // The columns are listed out of table order and Tangent is left out, so Tangent reads back as a
  // null Value.
  Sql(QStringLiteral("insert into Tangenter (Vara, Kassanr) values ('Kaffe', 1)"));
  // Values are converted to the field types: '2' becomes the Long 2, 12.0 becomes 12, and 34
  // becomes the text "34".
  Sql(QStringLiteral("INSERT INTO \"Tangenter.DB\" (Kassanr, Tangent, Vara)\r\nVALUES ('2', 12.0, 34)"));
  EXPECT_EQ(ReadAll(Path("Tangenter.DB")),
            (std::vector<te::Record>{{1, te::Value(), "Kaffe"}, {2, 12, "34"}}));

  // SELECT returns a result set whose columns follow the select list; the names match the table's
  // fields regardless of letter case.
  std::unique_ptr<te::ResultSet> result =
      te::Execute(testsupport::WinFolder(kDir), QStringLiteral("SELECT vara, KASSANR FROM tangenter"));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Fields().size(), 2u);
  EXPECT_EQ(result->Fields()[0].name, QStringLiteral("Vara")) << "named as in the table";
  EXPECT_EQ(result->Fields()[1].name, QStringLiteral("Kassanr"));
  // Rows count from zero: Row(1) is the second inserted record, and Row(2), past the last row, is
  // null.
  EXPECT_EQ(*result->Row(1), (te::Record{"34", 2}));
  EXPECT_EQ(result->Row(2), nullptr);
  // The result set is released before the DROP below removes the table's files.
  result.reset();

  // A statement that yields no rows returns no result set.
  EXPECT_EQ(te::Execute(testsupport::WinFolder(kDir), QStringLiteral("drop table Tangenter")), nullptr);
  EXPECT_FALSE(layout_.Exists("Morvalla/Tangenter.DB"));
  Sql(kKassa0);
  // Every companion goes with the table, so that none is taken for one of a
  // later table of the same name; other tables' files stay.
  const char* companions[] = {"Kassa0.X02", "Kassa0.Y02", "kassa0.xg0", "Kassa0.YG0", "Kassa0.VAL"};
  for (const char* file : companions) layout_.WriteFile(std::string("Morvalla/") + file, "old");
  layout_.WriteFile("Morvalla/Kassa.X02", "another table's");
  Sql(QStringLiteral("DROP TABLE Kassa0"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.PX"));
  for (const char* file : companions) EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + file)) << file;
  EXPECT_TRUE(layout_.Exists("Morvalla/Kassa.X02"));
}

TEST_F(SqlExecutorTest, InsertSelectConvertsAndLeavesOtherFieldsNull) {
  Sql(QStringLiteral("create table Kassa (Kassanr SmallInt, Datum Timestamp, Vara Char(15), Antal Integer)"));
  Sql(QStringLiteral("insert into Kassa (Kassanr, Datum, Vara, Antal) values (2, '2026-12-12T10:30:00', 'Te', 5)"));
  Sql(QStringLiteral("insert into Kassa (Kassanr, Datum, Vara, Antal) values (1, '2026-12-11', 'Kaffe', 7)"));
  Sql(kKassa0);
  Sql(QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa"));
  EXPECT_EQ(ReadAll(Path("Kassa0.DB")),
            (std::vector<te::Record>{{1, QDate(2026, 12, 11), "Kaffe", te::Value(), te::Value()},
                                     {2, QDate(2026, 12, 12), "Te", te::Value(), te::Value()}}))
      << "in key order, the time of day dropped, Antal and Summa null";
}

// The target already holds a row with Kassanr 9 that the copy must not disturb.
TEST_F(SqlExecutorTest, RepeatedKeyLeavesTheTargetAsItWas) {
  Sql(QStringLiteral("create table Kassa (Kassanr Integer, Datum Date, Vara Char(15))"));
  Sql(kKassa0);
  Sql(QStringLiteral("insert into Kassa0 (Kassanr, Datum, Vara) values (9, '2026-01-01', 'Gammal')"));
  // Row 2999 gets Kassanr 17, the same date and Vara as row 17, so the three-field key repeats
  // only at the very end of the copy.
  for (int i = 0; i < 3000; ++i) {
    // Enough rows for several blocks, and one pair with the same key.
    Sql(QStringLiteral("insert into Kassa (Kassanr, Datum, Vara) values (%1, '2026-12-12', 'V')")
            .arg(i == 2999 ? 17 : i));
  }
  // The bytes are compared as hex so that a mismatch prints readably.
  const QString before = QString::fromLatin1(layout_.ReadFile("Morvalla/Kassa0.DB").toHex());
  const QString message = FailureOf([] {
    Sql(QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa"));
  });
  EXPECT_TRUE(message.startsWith(QStringLiteral("Key violation."))) << message.toStdString();
  EXPECT_EQ(QString::fromLatin1(layout_.ReadFile("Morvalla/Kassa0.DB").toHex()), before);
  EXPECT_EQ(ReadAll(Path("Kassa0.DB")).size(), 1u);
}

// Text copied into a table of another code page: a character the target's
// code page lacks stops the copy (naming the source row and the character)
// and leaves the target as it was, instead of becoming "?". A character past
// the target field's size is cut away with the rest, as any text is.
TEST_F(SqlExecutorTest, InsertSelectStopsAtACharacterTheTargetsCodePageLacks) {
  // Kassa0 as created by SQL is in code page 437, as the expected message shows, while the source
  // below is in 1252.
  struct Case {
    std::vector<const char*> texts;
    const char* failure;  // nullptr: copied
  };
  // The first case holds only characters 437 can encode; the second fails at row 3 and never
  // reaches "™" in row 4; in the third, "€" is the 24th character, past Vara's 20, so it is cut
  // away before encoding and the copy succeeds.
  const Case cases[] = {
      {{"Kaffe", "Räkmacka", "Crème brûlée"}, nullptr},
      {{"Kaffe", "Räkmacka", "Kaffe €", "Te ™"},
       "Row 3 of C:\\Morvalla\\S.DB, field Vara: the character \"€\" (U+20AC) is not in code page 437."},
      {{"Kaffe med grädde, 2 st €"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.back());
    // Each case starts with neither source nor target on disk.
    for (const char* file : {"S.DB", "Kassa0.DB", "Kassa0.PX"}) {
      std::filesystem::remove(layout_.Host(std::string("Morvalla/") + file));
    }
    te::TableDef def;
    def.fields = {{QStringLiteral("Kassanr"), te::FieldType::kLong, 0},
                  {QStringLiteral("Datum"), te::FieldType::kDate, 0},
                  {QStringLiteral("Vara"), te::FieldType::kAlpha, 30}};
    // Code page 1252 lets the source hold "€" and "™".
    def.codePage = 1252;
    def.sortOrder = 0x4C;
    def.sortName = QStringLiteral("DBWINUS0");
    te::Table::Create(testsupport::WinFile(Path("S.DB")), def);
    {
      std::unique_ptr<te::Table> s =
          te::Table::Open(testsupport::WinFile(Path("S.DB")), te::OpenOptions{true, {}});
      int n = 0;
      for (const char* text : c.texts) s->Add({++n, QDate(2024, 3, 1), QString::fromUtf8(text)});
      s->Close();
    }
    Sql(kKassa0);
    const QString failure = FailureOf([] {
      Sql(QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM S"));
    });
    if (c.failure == nullptr) {
      EXPECT_EQ(failure, QStringLiteral("(no failure)"));
      QStringList copied;
      for (const te::Record& r : ReadAll(Path("Kassa0.DB"))) copied << r[2].As<QString>();
      QStringList expected;
      // The expected text is cut to 20 characters, the size of Kassa0's Vara.
      for (const char* text : c.texts) expected << QString::fromUtf8(text).left(20);
      EXPECT_EQ(copied, expected);
      continue;
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Invalid field value."))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QString::fromUtf8(c.failure))) << failure.toStdString();
    // A failed copy leaves no row at all, not the rows read before the failing one.
    EXPECT_TRUE(ReadAll(Path("Kassa0.DB")).empty());
  }
}

// Fields stored alike in both tables are copied as bytes, the others
// converted; both ways give the values of the source, nulls included.
TEST_F(SqlExecutorTest, InsertSelectGivesTheSourceValuesCopiedOrConverted) {
  // One field of each type, so every type is checked both for the byte copy and for conversion.
  Sql(QStringLiteral("create table S (A Integer, B Date, C Char(15), D Float, E Boolean, F SmallInt, "
                     "G Time, H Timestamp, I Money)"));
  const QString columns = QStringLiteral("(A, B, C, D, E, F, G, H, I)");
  // Integer and SmallInt values near the ends of their ranges, with a fraction in Float and Money.
  Sql(QStringLiteral("insert into S %1 values (-2147483647, '1999-12-31', 'Smörgåstårta 8p', -0.5, "
                     "1, -32767, '23:59:58', '2026-12-12T10:30:00', 12.25)").arg(columns));
  // The second and third rows are mostly null, so nulls are checked in both copying modes.
  Sql(QStringLiteral("insert into S (A) values (7)"));
  Sql(QStringLiteral("insert into S (C, F) values ('Ä', 0)"));
  struct Case {
    const char* target;
    const char* why;
  } const cases[] = {
      {"create table T (A Integer, B Date, C Char(20), D Float, E Boolean, F SmallInt, G Time, "
       "H Timestamp, I Money)", "every field stored alike: copied as bytes"},
      {"create table T (A Float, B Date, C Char(20), D Float, E Boolean, F SmallInt, G Time, "
       "H Timestamp, I Money)", "A converted from Integer to Float: every value converted"},
  };
  // The source is read once and compared against each target in turn.
  const std::vector<te::Record> source = ReadAll(Path("S.DB"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Sql(QString::fromUtf8(c.target));
    Sql(QStringLiteral("INSERT INTO T %1 SELECT A, B, C, D, E, F, G, H, I FROM S").arg(columns));
    const std::vector<te::Record> copied = ReadAll(Path("T.DB"));
    ASSERT_EQ(copied.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      for (std::size_t f = 0; f < source[i].size(); ++f) {
        const te::Value& want = source[i][f];
        const te::Value& got = copied[i][f];
        // Only field A in the converting case changes type, so its Long value is compared as a
        // double.
        if (f == 0 && want.Is<std::int64_t>() && got.Is<double>()) {
          EXPECT_EQ(got.As<double>(), static_cast<double>(want.As<std::int64_t>()));
        } else {
          EXPECT_EQ(got, want) << "record " << i << " field " << f;
        }
      }
    }
    // Dropping T lets the next case create it again under the same name.
    Sql(QStringLiteral("DROP TABLE T"));
  }
}

// An empty target is filled in batches; a repeated key in a later batch
// still leaves it empty, and without one every row arrives.
TEST_F(SqlExecutorTest, InsertSelectIntoAnEmptyTableSpansBatches) {
  // One full batch plus 1000 rows, so the last row always lands in a second batch.
  const long rows = static_cast<long>(te::kInsertBatch) + 1000;
  for (const bool repeated : {true, false}) {
    SCOPED_TRACE(repeated ? "a key repeated at the end" : "all keys distinct");
    te::Table::Create(testsupport::WinFile(Path("Kassa.DB")), [] {
      te::TableDef def;
      def.fields = {{QStringLiteral("Kassanr"), te::FieldType::kLong, 0},
                    {QStringLiteral("Datum"), te::FieldType::kDate, 0},
                    {QStringLiteral("Vara"), te::FieldType::kAlpha, 15}};
      return def;
    }());
    {
      std::unique_ptr<te::Table> kassa =
          te::Table::Open(testsupport::WinFile(Path("Kassa.DB")), te::OpenOptions{true, {}});
      for (long i = 0; i < rows; ++i) {
        // In the repeated pass the last row takes Kassanr 0, the same key as row 0 (same date and
        // Vara), so the violation is found only in the second batch, after the first batch is
        // written.
        kassa->Add({te::Value(std::int64_t{repeated && i == rows - 1 ? 0 : i}), te::Value(QDate(2026, 1, 1)),
                    te::Value(QStringLiteral("V"))});
      }
      kassa->Close();
    }
    Sql(kKassa0);
    const QString insert =
        QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa");
    if (repeated) {
      const QString message = FailureOf([&] { Sql(insert); });
      EXPECT_TRUE(message.startsWith(QStringLiteral("Key violation."))) << message.toStdString();
      // The target stays empty even though a whole batch was accepted before the repeat was found.
      EXPECT_TRUE(ReadAll(Path("Kassa0.DB")).empty());
    } else {
      Sql(insert);
      const std::vector<te::Record> stored = ReadAll(Path("Kassa0.DB"));
      ASSERT_EQ(stored.size(), static_cast<std::size_t>(rows));
      // The rows come back in key order, so the last record holds the largest Kassanr, rows - 1.
      EXPECT_EQ(stored.back()[0], te::Value(std::int64_t{rows - 1}));
    }
    // Both tables are dropped so the next pass can create them afresh.
    Sql(QStringLiteral("DROP TABLE Kassa"));
    Sql(QStringLiteral("DROP TABLE Kassa0"));
  }
}

// One refused statement and the full text it must produce.
struct ErrorCase {
  const char* statement;
  const char* message;  // the whole message, lines joined with "|"
};

TEST_F(SqlExecutorTest, ErrorsSayWhatAndWhere) {
  Sql(kKeys);
  const ErrorCase cases[] = {
      {"CREATE TABLE Tangenter (a Integer)", "Table already exists.|File: C:\\Morvalla\\Tangenter.DB"},
      {"select * from Saknas", "Table does not exist.|File: C:\\Morvalla\\Saknas.DB"},
      {"drop table Saknas", "Table does not exist.|File: C:\\Morvalla\\Saknas.DB"},
      {"select Kassanr, Pris from Tangenter",
       "Field not found.|File: C:\\Morvalla\\Tangenter.DB|Field: Pris"},
      {"insert into Tangenter (Pris) values (1)",
       "Field not found.|File: C:\\Morvalla\\Tangenter.DB|Field: Pris"},
      {"insert into Tangenter (Kassanr) values ('ett')",
       "Type mismatch in expression.|File: C:\\Morvalla\\Tangenter.DB|Field: Kassanr"},
      {"insert into Tangenter (Kassanr) values (1, 2)",
       "Number of fields and values do not match.|Token: (|Line Number: 1"},
      {"CREATE TABLE T ( a Integer,\r\nb Integer, select Char(20))",
       "Invalid use of keyword.|Token: select|Line Number: 2"},
      {"CREATE TABLE T (a Integer\r\n\r\n", "Unexpected end of command.|Line Number: 3"},
      {"create table T (a Blob)", "Invalid field type.|Token: Blob|Line Number: 1"},
      {"create table T (a Char(300))",
       "Invalid field definition.|A Char field holds 1 to 255 characters.|Token: 300|Line Number: 1"},
      {"create table T (a Integer, b Integer, primary key (b))",
       "Capability not supported.|The primary key must name the first fields of the table, in "
       "order.|Token: (|Line Number: 1"},
      {"update Tangenter set Vara = 'x'", "Token not expected.|Token: update|Line Number: 1"},
  };
  for (const ErrorCase& c : cases) {
    const QString message = FailureOf([&] { Sql(QString::fromUtf8(c.statement)); });
    // The "|" separators in the expected text stand for CRLF line breaks in the real message.
    EXPECT_EQ(message, QString::fromUtf8(c.message).replace(u'|', QStringLiteral("\r\n")))
        << c.statement;
  }
}

// A table file that is no regular file fails at once, naming the file.
TEST_F(SqlExecutorTest, TableFilesThatAreNoRegularFile) {
  using testsupport::OddKind;
  // A pipe, a device link and a folder at the table's path each must be refused, naming the file
  // and the system's message for a file that is no regular file.
  for (OddKind kind : {OddKind::kPipe, OddKind::kDeviceLink, OddKind::kFolder}) {
    SCOPED_TRACE(testsupport::OddKindName(kind));
    const std::string host = layout_.Host("Morvalla/Tangenter.DB");
    testsupport::MakeOddFile(kind, host);
    testsupport::PipeWriter writer(host);
    const QString message = FailureOf([&] { Sql(QStringLiteral("select * from Tangenter")); });
    EXPECT_TRUE(message.contains(QStringLiteral("File: C:\\Morvalla\\Tangenter.DB\r\n") +
                                 platform::SysErrorMessage(platform::kErrorNotRegularFile)))
        << message.toStdString();
    // The writer on the other end must not have been opened, so the executor never opened the odd
    // file for reading.
    EXPECT_FALSE(writer.WasOpened());
  }
}

// TablePath appends .DB to a bare name, keeps an existing extension, and keeps a full path on
// another drive as given.
TEST_F(SqlExecutorTest, DatabaseNamesAndTableNames) {
  const platform::Folder dir = testsupport::WinFolder(kDir);
  EXPECT_EQ(te::TablePath(dir, QStringLiteral("Kassa")).Name(), QStringLiteral("C:\\Morvalla\\Kassa.DB"));
  EXPECT_EQ(te::TablePath(testsupport::WinFolder(QStringLiteral("C:\\")), QStringLiteral("Kassa.DB")).Name(),
            QStringLiteral("C:\\Kassa.DB"));
  EXPECT_EQ(te::TablePath(dir, QStringLiteral("D:\\x\\Kassa")).Name(), QStringLiteral("D:\\x\\Kassa.DB"));
  // A rooted name is on the folder's drive, whatever the current directory.
  layout_.AddDrive('d');
  // With the current directory on D:, a rooted name still resolves on the folder's drive C:.
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("D:\\")), platform::kOk);
  EXPECT_EQ(te::TablePath(dir, QStringLiteral("\\Arkiv\\Kassa")).Name(), QStringLiteral("C:\\Arkiv\\Kassa.DB"));
  EXPECT_EQ(tables::DatabaseFolder(testsupport::WinFolder(kDir)).Path(), kDir);
  // A name that is no folder path is refused as a database name.
  EXPECT_EQ(FailureOf([] { tables::DatabaseFolder(testsupport::WinFolder(QStringLiteral("DBDEMOS"))); }),
            QStringLiteral("Invalid database name.\r\nDatabase: DBDEMOS"));
}

}  // namespace
