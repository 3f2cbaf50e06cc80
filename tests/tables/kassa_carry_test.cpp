// "Restruct Kassa" keeps what the old Kassa had: Antal and Summa, the
// table's format and password, its validity checks and secondary indexes;
// what cannot follow is named in the notice.
extern "C" {
#include <paradox.h>
}

#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/kassa/carry_over.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/tables/kassa_fixture.h"

namespace tablestest {
namespace {

// This fixture adds helpers that write Kassa in any table format and build expected rows.
class KassaCarryTest : public KassaTest {
 protected:
  // The folder is emptied and the engine session is reset, so no case inherits the previous one's
  // files or session state.
  void ResetDirectory() {
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    te::Session::Get().ResetForTest();
  }

  // Kassa in the old layout with `def`'s format, holding `sales`.
  static void WriteKassaAs(te::TableDef def, const std::vector<tk::Sale>& sales) {
    // Whatever fields def held, the table gets the old Kassa fields. The first three of them form
    // the key.
    def.fields = tk::OldKassaDef().fields;
    def.keyFields = 3;
    te::Table::Create(KassaDb(), def);
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb(), te::OpenOptions{true, def.password});
    // Each sale is added as its five values, in the old field order.
    for (const tk::Sale& s : sales) t->Add({s.kassanr, s.datum, s.vara, s.antal, s.summa});
    t->Close();
  }

  // day is parsed as an ISO date. A string in any other form gives an invalid QDate.
  static SaleRow Row(std::int64_t k, const char* day, const char* vara, std::optional<std::int64_t> antal,
                     std::optional<std::int64_t> summa) {
    return {k, QDate::fromString(QString::fromLatin1(day), Qt::ISODate), QString::fromUtf8(vara), antal, summa};
  }
};

// Every case is run twice, and the second run restructures what the first one wrote. An empty
// notice from Run means there was nothing to report.
TEST_F(KassaCarryTest, AntalAndSummaAreKeptThroughTwoRunsWhenTheNewFieldsHoldThem) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::set<SaleRow> expected;
  };
  const Case cases[] = {
      {"the old layout", [] { tk::WriteOldKassa(KassaDb(), SomeSales()); }, RowsOf(SomeSales(), true)},
      {"no Antal and no Summa",
       [] {
         // Without Antal and Summa in the old table, both new fields stay empty in every row.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), "
                            "Primary Key(Kassanr,Datum,Vara))"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-01', 'Kaffe')"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (2, '2024-03-02', 'Te')"));
       },
       {Row(1, "2024-03-01", "Kaffe", std::nullopt, std::nullopt),
        Row(2, "2024-03-02", "Te", std::nullopt, std::nullopt)}},
      {"Antal and Summa as numbers that are whole",
       [] {
         // Whole values in a Float and a Money field carry over as 2, 56, 3 and 20. The Bulle row,
         // inserted without them, stays empty in both.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Antal Float, "
                            "Summa Money)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal,Summa) VALUES (1, '2024-03-01', 'Kaffe', 2, 56)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal,Summa) VALUES (1, '2024-03-02', 'Te', 3, 20)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-03', 'Bulle')"));
       },
       {Row(1, "2024-03-01", "Kaffe", 2, 56), Row(1, "2024-03-02", "Te", 3, 20),
        Row(1, "2024-03-03", "Bulle", std::nullopt, std::nullopt)}},
      {"Antal at the top of the Integer range, Summa a short integer",
       [] {
         // 2147483647 is the largest value a 32-bit Integer holds, so this Float must still fit.
         // The SmallInt value -25 must keep its sign.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Antal Float, "
                            "Summa SmallInt)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal,Summa) VALUES (1, '2024-03-01', 'Kaffe', 2147483647, -25)"));
       },
       {Row(1, "2024-03-01", "Kaffe", 2147483647, -25)}},
      {"Antal as text",
       [] {
         // The text '2' in a Char(4) field becomes the number 2.
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Antal Char(4))"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal) VALUES (1, '2024-03-01', 'Kaffe', '2')"));
       },
       {Row(1, "2024-03-01", "Kaffe", 2, std::nullopt)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDirectory();
    c.setUp();
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(::testing::Message() << "run " << run);
      EXPECT_EQ(Run(), QString());
      EXPECT_EQ(NewKassaRows(), c.expected);
    }
  }
}

// Level, block size, sort order and code page of the old table, where keys
// are ordered by their bytes; another sort order gives the default one.
TEST_F(KassaCarryTest, TheNewKassaHasTheOldFormatWhereTheEngineOrdersItsKeys) {
  // Each case gives the old table's block size code, minimum version, code page and sort order,
  // then the version, block size code and code page the new table must have.
  struct Case {
    const char* what;
    int blockSizeCode;
    int minVersion;
    unsigned codePage;
    std::uint8_t sortOrder;
    const char* sortName;
    // The new table's
    int version;
    int newBlockSizeCode;
    unsigned newCodePage;
  };
  // In the last case the Windows sort order is not kept. The new table gets code page 437, while
  // block size code 2 and version 12 are still carried over.
  const Case cases[] = {
      {"level 7 with 4 KB blocks, code page 850", 4, 12, 850, 0x00, "ascii", 12, 4, 850},
      {"level 5 with 1 KB blocks", 1, 0, 437, 0x00, "ascii", 11, 1, 437},
      {"16 KB blocks", 16, 0, 437, 0x00, "ascii", 12, 16, 437},
      {"a Windows sort order", 2, 12, 1252, 0x4C, "DBWINUS0", 12, 2, 437},
  };
  // Both sales share Kassanr and Datum, so only Vara's non-ASCII text tells their keys apart.
  const std::vector<tk::Sale> sales = {{1, QDate(2024, 3, 1), QStringLiteral("Café crème"), 1, 30},
                                       {1, QDate(2024, 3, 1), QStringLiteral("Smörgås"), 2, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDirectory();
    te::TableDef def;
    def.blockSizeCode = c.blockSizeCode;
    def.minVersion = c.minVersion;
    def.codePage = c.codePage;
    def.sortOrder = c.sortOrder;
    def.sortName = QString::fromLatin1(c.sortName);
    WriteKassaAs(def, sales);
    Run();
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
    const te::TableHeader& h = t->Header();
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.blockSizeCode, c.newBlockSizeCode);
    EXPECT_EQ(h.codePage, c.newCodePage);
    // Whatever the old sort order, the new table always gets sort order 0x00, named "ascii".
    EXPECT_EQ(h.sortOrder, 0x00);
    EXPECT_EQ(h.sortName, QStringLiteral("ascii"));
    EXPECT_EQ(NewKassaRows(), RowsOf(sales, true));
    pxpeer::PeerTable peer;
    std::string error;
    ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Kassa.DB"), &peer, &error)) << error;
    EXPECT_EQ(peer.rows.size(), sales.size());
  }
}

// Text the new code page cannot hold: two keys that would become one are the
// key violation they are, and Kassa stays as it was.
TEST_F(KassaCarryTest, KeysTheNewCodePageWouldMergeAreAKeyViolation) {
  // Both keys differ only in "€" and "™". Per the test above, a DBWINUS0 sort order in code page
  // 1252 gives a new table in code page 437, where the two are expected to become one key.
  te::TableDef def;
  def.codePage = 1252;
  def.sortOrder = 0x4C;
  def.sortName = QStringLiteral("DBWINUS0");
  WriteKassaAs(def, {{1, QDate(2024, 3, 1), QStringLiteral("Kaffe €"), 1, 30},
                     {1, QDate(2024, 3, 1), QStringLiteral("Kaffe ™"), 2, 60}});
  const auto before = OldKassaFiles();
  // The run must fail with the key violation, and the old files must not change.
  EXPECT_TRUE(FailureOf([] { Run(); }).startsWith(QStringLiteral("Key violation.")));
  EXPECT_EQ(OldKassaFiles(), before);
}

// Kassanr is an Integer in the new layout too: a register number with a
// fraction would be rounded into another register's.
TEST_F(KassaCarryTest, AKassanrTheNewFieldCannotHoldStopsTheRun) {
  // Kassanr is a Float here. The value 1 converts exactly, but 1.5 cannot be held by an Integer.
  Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Float, Datum Date, Vara Char(15), Primary Key(Kassanr,Datum,Vara))"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-01', 'Kaffe')"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1.5, '2024-03-01', 'Te')"));
  const auto before = OldKassaFiles();
  const QString failure = FailureOf([] { Run(); });
  // The message counts one row and names the first one. The Datum value is left out of the check,
  // so its date format does not matter.
  EXPECT_TRUE(failure.contains(QStringLiteral("Fältet Kassanr har värden som det nya heltalsfältet inte kan hålla "
                                              "utan förlust: 1 rad, den första med Kassanr 1.5, Datum ")))
      << failure.toStdString();
  // The message must end by naming Vara Te, followed by a line saying that Kassa has not changed.
  EXPECT_TRUE(failure.endsWith(QStringLiteral(", Vara Te.\r\nKassa har inte ändrats."))) << failure.toStdString();
  EXPECT_EQ(OldKassaFiles(), before);
}

TEST_F(KassaCarryTest, AnEncryptedKassaStaysEncryptedWithTheSamePassword) {
  te::TableDef def;
  def.password = QStringLiteral("123");
  WriteKassaAs(def, SomeSales());
  // The password the operator gives when the engine asks.
  int asked = 0;
  // The prompt counts how often it is asked and then adds the password to the session.
  te::Session::Get().SetPasswordPrompt([&asked](const QString&) {
    ++asked;
    te::Session::Get().AddPassword(QStringLiteral("123"));
    return true;
  });
  const QString failure = FailureOf([] { Run(); });
  // The prompt is cleared at once, because the lambda captures the local asked by reference.
  te::Session::Get().SetPasswordPrompt(nullptr);
  // FailureOf gives "(no failure)" when Run throws nothing.
  ASSERT_EQ(failure, QStringLiteral("(no failure)"));
  EXPECT_EQ(asked, 1);

  // An empty password, one digit off, and one digit too many must each be refused with
  // kNoTableRights.
  for (const char* wrong : {"", "124", "1234"}) {
    SCOPED_TRACE(wrong);
    try {
      te::Table::Open(KassaDb(), te::OpenOptions{false, QString::fromLatin1(wrong)});
      ADD_FAILURE() << "opened";
    } catch (const tables::engine::EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), te::kNoTableRights);
    }
  }
  EXPECT_EQ(NewKassaRows(QStringLiteral("123")), RowsOf(SomeSales(), true));
  // The data blocks really are encrypted: the plain text is nowhere in the file.
  EXPECT_FALSE(layout_.ReadFile("Morvalla/Kassa.DB").contains("Kaffe"));

  // pxlib decrypts the records and finds the check word of "123".
  pxpeer::PeerTable peer;
  std::string error;
  ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Kassa.DB"), &peer, &error)) << error;
  EXPECT_EQ(peer.rows.size(), SomeSales().size());
  EXPECT_TRUE(std::count(peer.rows.begin(), peer.rows.end(),
                         std::vector<std::string>{"3", "1999-12-31", "Äppelmust", "6", "120"}))
      << ::testing::PrintToString(peer.rows);
  pxdoc_t* doc = PX_new();
  ASSERT_EQ(PX_open_file(doc, layout_.Host("Morvalla/Kassa.DB").c_str()), 0);
  EXPECT_EQ(doc->px_head->px_encryption, 0x0A25E09Au);
  PX_close(doc);
  PX_delete(doc);
}

// The new Kassa has the old indexes, rebuilt from its records, and keeps the
// validity checks of fields that stay where they were.
TEST_F(KassaCarryTest, IndexesAreRebuiltAndTheValidityChecksKept) {
  // AddIndexesAndChecks adds the X02 and XG0 indexes and the validity file.
  tk::WriteOldKassa(KassaDb(), IndexedSales());
  AddIndexesAndChecks();
  // The second run restructures what the first one wrote, indexes included.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    EXPECT_EQ(Run(), QString());
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
    // The fields are numbered from 0: X02 covers Datum (1), and the case-sensitive composite
    // VaraDatum covers Vara (2), then Datum (1).
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].fileName.Name(), Path("Kassa.X02"));
    EXPECT_EQ(defs[0].fields, std::vector<int>{1});
    EXPECT_FALSE(defs[0].composite);
    EXPECT_EQ(defs[1].fileName.Name(), Path("Kassa.XG0"));
    EXPECT_EQ(defs[1].name, QStringLiteral("VaraDatum"));
    EXPECT_EQ(defs[1].fields, (std::vector<int>{2, 1}));
    EXPECT_TRUE(defs[1].composite);
    EXPECT_EQ(defs[1].letterCase, te::LetterCase::kSensitive);
    for (const te::SecondaryIndexDef& d : defs) {
      SCOPED_TRACE(d.fileName.Name().toStdString());
      // An empty list means the check found nothing wrong in the index.
      EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList());
      const std::vector<te::SecondaryRecord> expected = te::ExpectedSecondaryRecords(*t, d);
      const std::vector<te::SecondaryRecord> stored = te::ReadSecondaryRecords(*t, d);
      ASSERT_EQ(stored.size(), IndexedSales().size());
      ASSERT_EQ(expected.size(), stored.size());
      // Each stored record must match the one rebuilt from the table, both in key and in block
      // number.
      for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].key, expected[i].key) << "record " << i;
        EXPECT_EQ(stored[i].block, expected[i].block) << "record " << i;
      }
      pxpeer::PeerTable peer;
      std::string error;
      const std::string file = "Morvalla/" + d.fileName.Leaf().toStdString();
      ASSERT_TRUE(pxpeer::Read(layout_.Host(file), &peer, &error)) << error;
      EXPECT_EQ(peer.rows.size(), IndexedSales().size());
    }
    EXPECT_EQ(NewKassaRows(), RowsOf(IndexedSales(), true));
    EXPECT_EQ(layout_.ReadFile("Morvalla/Kassa.VAL"), kValidityChecks);
    // After each run, no file may contain '~', and none may start with "Kassa0.".
    for (const auto& [name, bytes] : Snapshot()) {
      EXPECT_EQ(name.find('~'), std::string::npos) << name;
      EXPECT_NE(name.rfind("Kassa0.", 0), 0u) << name;
    }
  }
  // Written to afterwards, the table keeps its indexes right.
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (9, '2024-05-01', 'Kladdkaka m. grädde')"));
  std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
  for (const te::SecondaryIndexDef& d : te::ListSecondaryIndexes(*t)) {
    EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList()) << d.fileName.Name().toStdString();
  }
}

// A composite index over text whose records cannot show whether it ignores
// letter case is not rebuilt by guessing: it goes, and the notice says so.
TEST_F(KassaCarryTest, AnIndexWhoseLetterCaseIsUnknownIsRemovedAndNamed) {
  // Unlike the IndexedSales rows above, these rows leave XG0's letter case unknown. The run must
  // remove XG0 and its YG0, name it in the notice, and leave X02 out of it.
  tk::WriteOldKassa(KassaDb(), SomeSales());
  AddIndexesAndChecks();
  const QString notice = Run();
  EXPECT_TRUE(notice.contains(QStringLiteral("Indexet Kassa.XG0 togs bort"))) << notice.toStdString();
  EXPECT_FALSE(notice.contains(QStringLiteral("X02"))) << notice.toStdString();
  for (const char* gone : {"Kassa.XG0", "Kassa.YG0"}) {
    EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + gone)) << gone;
  }
  EXPECT_TRUE(layout_.Exists("Morvalla/Kassa.X02"));
  EXPECT_EQ(layout_.ReadFile("Morvalla/Kassa.VAL"), kValidityChecks);
}

// An old layout with a field the new one lacks: the index over it and the
// validity checks go with the old table, and the notice names both.
TEST_F(KassaCarryTest, WhatCannotFollowIsRemovedAndNamedInTheNotice) {
  // Pris, the fourth field, is not in the new layout.
  Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Pris Integer, "
                     "Primary Key(Kassanr,Datum,Vara))"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (1, '2024-03-01', 'Kaffe', 25)"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (2, '2024-03-01', 'Te', 20)"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (2, '2024-03-01', 'kanelbulle', 30)"));
  AddIndexesAndChecks();
  {
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
    // The index over Pris is built inside its own block, so the table is closed before Run opens
    // it.
    enginetest::BuildIndex(*t, Path("Kassa.X04"), QStringLiteral("Pris"), {3});
  }
  // Both the Pris index and the validity file go with the old table, and the notice names each
  // one.
  const QString notice = Run();
  EXPECT_TRUE(notice.contains(QStringLiteral("Indexet Kassa.X04 togs bort: fältet Pris finns inte"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("Valideringsfilen Kassa.VAL togs bort"))) << notice.toStdString();
  EXPECT_FALSE(notice.contains(QStringLiteral("X02"))) << notice.toStdString();
  for (const char* gone : {"Kassa.X04", "Kassa.Y04", "Kassa.VAL"}) {
    EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + gone)) << gone;
  }
  std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
  const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
  // Two of the three indexes remain, and both must check clean.
  ASSERT_EQ(defs.size(), 2u);
  for (const te::SecondaryIndexDef& d : defs) EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList());
}

// Vara is field 2, and the new fields here differ from the old ones only in Vara's size, 20. An
// old field may be dropped only from the end, and Vara may not be wider than the new field.
TEST(ValidityChecksFit, OnlyWhenEveryOldFieldKeepsItsNameTypeAndPlace) {
  using te::FieldType;
  const std::vector<te::FieldDef> now = tk::OldKassaDef().fields;  // Vara 15
  std::vector<te::FieldDef> wider = now;
  wider[2].size = 20;
  auto without = [&](std::size_t i) {
    std::vector<te::FieldDef> f = now;
    // The index is cast to long for the iterator offset.
    f.erase(f.begin() + static_cast<long>(i));
    return f;
  };
  std::vector<te::FieldDef> retyped = now;
  retyped[3].type = FieldType::kShort;
  retyped[3].size = 2;
  std::vector<te::FieldDef> renamed = now;
  renamed[4].name = QStringLiteral("Pris");
  std::vector<te::FieldDef> more = now;
  more.push_back({QStringLiteral("Pris"), FieldType::kLong, 4});
  std::vector<te::FieldDef> longerVara = wider;
  longerVara[2].size = 25;
  EXPECT_TRUE(tk::ValidityChecksFit(now, wider));
  // Dropping Summa, the last field, leaves every other field in its place, so the checks fit.
  EXPECT_TRUE(tk::ValidityChecksFit(without(4), wider));
  // Dropping Datum moves Vara and the fields after it, so the checks no longer fit.
  EXPECT_FALSE(tk::ValidityChecksFit(without(1), wider));
  EXPECT_FALSE(tk::ValidityChecksFit(retyped, wider));
  EXPECT_FALSE(tk::ValidityChecksFit(renamed, wider));
  EXPECT_FALSE(tk::ValidityChecksFit(more, wider));
  // A 25-character Vara does not fit into the new field's 20.
  EXPECT_FALSE(tk::ValidityChecksFit(longerVara, wider));
}

}  // namespace
}  // namespace tablestest
