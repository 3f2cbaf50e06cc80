// "Restruct Kassa" on the tables: the new layout, the rows copied, the
// failures that leave Kassa untouched, and the files read by pxlib.
extern "C" {
#include <paradox.h>
}

#include <optional>

#include "tables/engine/engine_errors.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/tables/kassa/kassa_fixture.h"
#include "tests/support/win_names.h"

namespace tablestest {
namespace {

TEST_F(KassaTest, CopiesTheKeyFieldsIntoTheNewLayoutAndVaraTakesTwentyCharacters) {
  // The old table is written with SomeSales, then Run is given this query so that the result it
  // leaves open can be checked below.
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  tables::TQuery query(QStringLiteral("Query1"));
  Run(query);

  EXPECT_EQ(NewKassaKeys(), KeysOf(SomeSales()));
  // After a successful run, neither the scratch table Kassa0 nor any ~old copy of Kassa's files
  // may be left in the folder.
  for (const char* gone : {"Kassa0.DB", "Kassa0.PX", "Kassa.DB~old", "Kassa.PX~old"}) {
    EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + gone)) << gone;
  }
  // The query shows the new table with the grid's widths.
  ASSERT_TRUE(query.Active());
  ASSERT_EQ(query.FieldCount(), 5);
  // Only Vara is 20 wide; the other four fields show 10.
  const int widths[] = {10, 10, 20, 10, 10};
  const char* names[] = {"Kassanr", "Datum", "Vara", "Antal", "Summa"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(query.Fields(i).FieldName(), QString::fromLatin1(names[i]));
    EXPECT_EQ(query.Fields(i).DisplayWidth(), widths[i]) << names[i];
  }
  // Six records: SomeSales holds six sales, the same count the pxlib test below reads.
  EXPECT_EQ(query.RecordCount(), 6);
  // The result is closed before the insert below writes to Kassa.
  query.Close();

  // "Kladdkaka m. grädde" has 19 characters. That is more than the old Vara's 15 but fits the new
  // Char(20), so this insert only works on the new layout.
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (9, '2024-05-01', "
                     "'Kladdkaka m. grädde')"));
  // The expected keys are the old ones plus the single row just inserted.
  std::set<SaleKey> keys = KeysOf(SomeSales());
  keys.insert({9, QDate(2024, 5, 1), QStringLiteral("Kladdkaka m. grädde")});
  EXPECT_EQ(NewKassaKeys(), keys);
}

// The old table's blob file belongs to the old layout and goes with it.
TEST_F(KassaTest, TheOldBlobFileIsRemovedWithTheOldTable) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  // The blob file holds 4096 zero bytes. Only its removal is checked afterwards, together with its
  // ~old copy.
  layout_.WriteFile("Morvalla/Kassa.MB", QByteArray(4096, '\0'));
  Run();
  EXPECT_EQ(NewKassaKeys(), KeysOf(SomeSales()));
  for (const char* gone : {"Kassa.MB", "Kassa.MB~old", "Kassa.DB~old", "Kassa.PX~old"}) {
    EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + gone)) << gone;
  }
}

// A Kassa whose files are links to another folder is refused before
// anything changes: neither folder is touched, the links stay links.
TEST_F(KassaTest, LinkedTableFilesAreRefusedBeforeAnythingChanges) {
  namespace fs = std::filesystem;
  // Each of the three files is linked in turn. Both folders are rebuilt from nothing on each pass,
  // so one pass's link never reaches the next.
  for (const char* linked : {"Kassa.DB", "Kassa.PX", "Kassa.VAL"}) {
    SCOPED_TRACE(linked);
    fs::remove_all(layout_.Host("Morvalla"));
    fs::remove_all(layout_.Host("Delad"));
    layout_.MakeDir("Morvalla");
    layout_.MakeDir("Delad");
    tk::WriteOldKassa(testsupport::WinFile(Path("Kassa.DB")), SomeSales());
    layout_.WriteFile("Morvalla/Kassa.VAL", "validity checks");
    fs::rename(layout_.Host(std::string("Morvalla/") + linked),
               layout_.Host(std::string("Delad/") + linked));
    fs::create_symlink(std::string("../Delad/") + linked,
                       layout_.Host(std::string("Morvalla/") + linked));
    // A normal run removes a left-over scratch file first, so if this one survives, the run
    // changed nothing.
    layout_.WriteFile("Morvalla/Kassa0.DB", "left over");
    // The snapshot is taken after all setup, so any file the run adds, removes or rewrites shows
    // up as a difference.
    const auto before = Snapshot();
    // The linked file's bytes are kept so the check can show that the shared copy behind the link
    // was not written through it.
    const QByteArray shared = layout_.ReadFile(std::string("Delad/") + linked);

    // failure stays empty if Run returns without throwing, and then the ASSERT below stops this
    // pass.
    std::optional<QString> failure;
    try {
      Run();
    } catch (const tables::engine::EDBEngineError& e) {
      failure = e.Message();
    }
    ASSERT_TRUE(failure.has_value());
    // The message must name the linked file by its full path.
    EXPECT_TRUE(failure->contains(QStringLiteral("File: ") + Path(linked))) << failure->toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(fs::is_symlink(layout_.Host(std::string("Morvalla/") + linked)));
    EXPECT_EQ(layout_.ReadFile(std::string("Delad/") + linked), shared);
  }
}

// The four create lines are joined with '\n'. The query text must end each line with CRLF and add
// one more CRLF after the last, keeping the trailing spaces the lines carry.
TEST_F(KassaTest, TheEngineGetsTheFourLinesEachWithCrLfAndOneMore) {
  tables::TQuery query(QStringLiteral("Query1"));
  query.SetSQL({tables::EditText(tk::CreateLines().join(u'\n'))});
  EXPECT_EQ(query.Text(), QStringLiteral("CREATE TABLE Kassa0 ( Kassanr Integer,\r\n"
                                         "Datum Date, Vara Char(20), \r\n"
                                         " Antal Integer, Summa Integer, \r\n"
                                         " Primary Key(Kassanr,Datum,Vara))\r\n\r\n"));
}

// An old table with no rows still gives a new-layout Kassa, with no keys in it.
TEST_F(KassaTest, EmptyKassaGivesAnEmptyTableInTheNewLayout) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), {});
  Run();
  EXPECT_TRUE(NewKassaKeys().empty());
}

// The scratch files hold text that is no table, so the run only succeeds if it removes them
// instead of reading them.
TEST_F(KassaTest, LeftOverScratchFilesAreRemovedFirst) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  layout_.WriteFile("Morvalla/Kassa0.DB", "not a table");
  layout_.WriteFile("Morvalla/Kassa0.PX", "not an index");
  Run();
  EXPECT_EQ(NewKassaKeys(), KeysOf(SomeSales()));
}

// Running on the new layout must rebuild it byte for byte. Creation time is left out of the
// comparison.
TEST_F(KassaTest, ASecondRunRebuildsTheNewLayoutTheSameWay) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  tables::TQuery query(QStringLiteral("Query1"));
  Run(query);
  const auto first = SnapshotWithoutCreationTime();
  Run(query);  // the open result on Kassa is closed by the first statement
  EXPECT_EQ(SnapshotWithoutCreationTime(), first);
  EXPECT_EQ(NewKassaKeys(), KeysOf(SomeSales()));
}

// Each case fails before Kassa is replaced. The old files must be unchanged, and Kassa0.DB must
// exist afterwards, even when there is no Kassa at all, so the scratch table is created before the
// failure.
TEST_F(KassaTest, FailuresBeforeTheReplacementLeaveKassaAndTheScratchTable) {
  struct Case {
    const char* what;
    std::function<void(KassaTest*)> setUp;
    const char* message;
  };
  const Case cases[] = {
      {"no Kassa", [](KassaTest*) {}, "Table does not exist."},
      {"no field Vara",
       [](KassaTest*) {
         // The third field is named Text, so the new layout's Vara has nothing to be copied from.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Text Char(15))"));
       },
       "Field: Vara"},
      {"rows the new key refuses",
       [](KassaTest*) {
         // Unkeyed, two sales of the same article on one day.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), "
                            "Antal Integer)"));
         // Both rows carry the key (1, 2024-03-01, Kaffe) and differ only in Antal, so the new
         // primary key on Kassanr, Datum and Vara refuses the second.
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal) VALUES (1, '2024-03-01', 'Kaffe', 1)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal) VALUES (1, '2024-03-01', 'Kaffe', 2)"));
       },
       "Key violation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty Morvalla, so the previous case's Kassa or scratch table is
    // gone.
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    c.setUp(this);
    const auto before = OldKassaFiles();
    EXPECT_TRUE(FailureOf([] { Run(); }).contains(QString::fromUtf8(c.message)));
    EXPECT_EQ(OldKassaFiles(), before);
    EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
    // The next run starts clean: the same failure, not a left-over scratch table.
    EXPECT_TRUE(FailureOf([] { Run(); }).contains(QString::fromUtf8(c.message)));
    EXPECT_EQ(OldKassaFiles(), before);
  }
}

// An unkeyed Kassa gets the same row twice, so the first run fails on the new key and leaves its
// scratch table behind.
TEST_F(KassaTest, AfterAKeyViolationIsCorrectedTheNextRunSucceeds) {
  Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15))"));
  for (int i = 0; i < 2; ++i) {
    Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-01', 'Kaffe')"));
  }
  EXPECT_TRUE(FailureOf([] { Run(); }).contains(QStringLiteral("Key violation.")));
  ASSERT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));
  // Only Kassa.DB is removed. The unkeyed table was created without a primary index, so the test
  // removes no PX file.
  std::filesystem::remove(layout_.Host("Morvalla/Kassa.DB"));
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  // This run meets the scratch table left by the failure and must still succeed.
  Run();
  EXPECT_EQ(NewKassaKeys(), KeysOf(SomeSales()));
}

// The result is a valid Paradox table with a valid primary index for
// another reader.
TEST_F(KassaTest, PxlibReadsTheNewTableAndItsIndex) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
  Run();
  pxpeer::PeerTable peer;
  std::string error;
  ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Kassa.DB"), &peer, &error)) << error;
  EXPECT_EQ(peer.names, (std::vector<std::string>{"Kassanr", "Datum", "Vara", "Antal", "Summa"}));
  std::set<std::vector<std::string>> rows(peer.rows.begin(), peer.rows.end());
  // pxlib may print the date with or without a leading zero in the day, so either form is
  // accepted.
  EXPECT_TRUE(rows.count({"2", "2024-2-29", "Smörgåstårta 8p", "1", "420"}) ||
              rows.count({"2", "2024-02-29", "Smörgåstårta 8p", "1", "420"}))
      << ::testing::PrintToString(peer.rows);
  EXPECT_EQ(peer.rows.size(), SomeSales().size());

  // There are two pxlib documents: one for the table and one for its primary index. The index is
  // read from px and then attached to db.
  pxdoc_t* db = PX_new();
  pxdoc_t* px = PX_new();
  // PX_open_file returns 0 when it succeeds. The index calls below return a negative value when
  // they fail.
  ASSERT_EQ(PX_open_file(db, layout_.Host("Morvalla/Kassa.DB").c_str()), 0);
  ASSERT_EQ(PX_open_file(px, layout_.Host("Morvalla/Kassa.PX").c_str()), 0);
  EXPECT_GE(PX_read_primary_index(px), 0);
  EXPECT_GE(PX_add_primary_index(db, px), 0);
  EXPECT_EQ(PX_get_num_records(db), 6);
  PX_close(db);
  PX_delete(db);
  PX_close(px);
  PX_delete(px);
}

// Old tables written by another program: the three fields among others of
// every kind the suite ever wrote beside them; Antal and Summa come along
// where they are.
TEST_F(KassaTest, RestructuresKassaWrittenByPxlibWithOtherFields) {
  // Each case writes Kassa through pxpeer with its own field list. "~" in a row marks an empty
  // value.
  struct Case {
    const char* what;
    std::vector<pxpeer::PeerField> fields;
    std::vector<std::vector<std::string>> rows;
  };
  const Case cases[] = {
      {"old layout",
       {{"Kassanr", pxfLong, 4}, {"Datum", pxfDate, 4}, {"Vara", pxfAlpha, 15}, {"Antal", pxfLong, 4},
        {"Summa", pxfLong, 4}},
       {{"2", "2023-12-24", "Julskinka", "1", "289"}, {"1", "2023-12-24", "Glogg", "3", "87"}}},
      {"other types first and between",
       {{"Notering", pxfAlpha, 30}, {"Kassanr", pxfShort, 2}, {"Pris", pxfCurrency, 8},
        {"Datum", pxfDate, 4}, {"Betald", pxfLogical, 1}, {"Vikt", pxfNumber, 8},
        {"Vara", pxfAlpha, 12}},
       {{"rabatt", "7", "12.5", "2022-06-23", "1", "0.25", "Jordgubbar"},
        {"~", "7", "~", "2022-06-23", "0", "~", "Nypotatis"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    std::string error;
    ASSERT_TRUE(pxpeer::Write(layout_.Host("Morvalla/Kassa.DB"), c.fields, c.rows, &error)) << error;
    Run();
    std::set<SaleRow> expected;
    // Kassanr, Datum and Vara are in every case, so 0 is only their starting index. Antal and
    // Summa start at -1 for "absent".
    int k = 0, d = 0, v = 0, antal = -1, summa = -1;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      if (c.fields[i].name == "Kassanr") k = static_cast<int>(i);
      if (c.fields[i].name == "Datum") d = static_cast<int>(i);
      if (c.fields[i].name == "Vara") v = static_cast<int>(i);
      if (c.fields[i].name == "Antal") antal = static_cast<int>(i);
      if (c.fields[i].name == "Summa") summa = static_cast<int>(i);
    }
    // This returns nullopt for an absent field or a "~" value. For example, in the old-layout row
    // {"2",…,"1","289"}, Antal is 1 and Summa is 289. In the second case both are nullopt.
    auto number = [](const std::vector<std::string>& row, int i) {
      return i < 0 || row[static_cast<std::size_t>(i)] == "~" ? std::nullopt
                                                             : std::optional<std::int64_t>(std::stoi(row[static_cast<std::size_t>(i)]));
    };
    for (const auto& row : c.rows) {
      // Datum is parsed as an ISO date. Kassanr goes through std::stoi, which also covers the
      // short-integer field of the second case.
      expected.insert({std::stoi(row[k]), QDate::fromString(QString::fromStdString(row[d]), Qt::ISODate),
                       QString::fromStdString(row[v]), number(row, antal), number(row, summa)});
    }
    EXPECT_EQ(NewKassaRows(), expected);
  }
}

}  // namespace
}  // namespace tablestest
