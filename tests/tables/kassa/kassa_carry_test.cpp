// "Restruct Kassa" keeps what the old Kassa had: Antal and Summa, the
// table's format and password, its validity checks and secondary indexes;
// what cannot follow is named in the notice.
extern "C" {
#include <paradox.h>
}

#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/sort_orders.h"
#include "tables/engine/table_check.h"
#include "tables/kassa/carry_over.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/tables/kassa/kassa_fixture.h"
#include "tests/support/win_names.h"

namespace tablestest {
namespace {

class KassaCarryTest : public KassaTest {
 protected:
  void ResetDirectory() {
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    te::Session::Get().ResetForTest();
  }

  // Kassa in the old layout with `def`'s format, holding `sales`.
  static void WriteKassaAs(te::TableDef def, const std::vector<tk::Sale>& sales) {
    def.fields = tk::OldKassaDef().fields;
    def.keyFields = 3;
    te::Table::Create(testsupport::WinFile(KassaDb()), def);
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(KassaDb()), te::OpenOptions{true, def.password});
    for (const tk::Sale& s : sales) t->Add({s.kassanr, s.datum, s.vara, s.antal, s.summa});
    t->Close();
  }

  // The same as the suite's engine may have written it: its keys in byte
  // order, which is one of the orders the engine keeps open for the sort
  // orders other than 'ascii' (so it writes them only where all agree).
  static void WriteVendorKassaAs(const te::TableDef& def, const std::vector<tk::Sale>& sales) {
    te::ScopedSortOrderRules byteOrder(def.sortOrder, {te::TextRule{}});
    WriteKassaAs(def, sales);
  }

  static SaleRow Row(std::int64_t k, const char* day, const char* vara, std::optional<std::int64_t> antal,
                     std::optional<std::int64_t> summa) {
    return {k, QDate::fromString(QString::fromLatin1(day), Qt::ISODate), QString::fromUtf8(vara), antal, summa};
  }
};

TEST_F(KassaCarryTest, AntalAndSummaAreKeptThroughTwoRunsWhenTheNewFieldsHoldThem) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::set<SaleRow> expected;
  };
  const Case cases[] = {
      {"the old layout", [] { tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales()); },
       RowsOf(SomeSales(), true)},
      {"no Antal and no Summa",
       [] {
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), "
                            "Primary Key(Kassanr,Datum,Vara))"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-01', 'Kaffe')"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (2, '2024-03-02', 'Te')"));
       },
       {Row(1, "2024-03-01", "Kaffe", std::nullopt, std::nullopt),
        Row(2, "2024-03-02", "Te", std::nullopt, std::nullopt)}},
      {"Antal and Summa as numbers that are whole",
       [] {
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
         Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Antal Float, "
                            "Summa SmallInt)"));
         Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Antal,Summa) VALUES (1, '2024-03-01', 'Kaffe', 2147483647, -25)"));
       },
       {Row(1, "2024-03-01", "Kaffe", 2147483647, -25)}},
      {"Antal as text",
       [] {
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

// Level, block size, sort order and code page of the old table, where the
// engine knows the order of the new keys (a Windows sort order here: the
// articles of one receipt differ first in a letter that every rule orders
// alike).
TEST_F(KassaCarryTest, TheNewKassaHasTheOldFormatWhereTheEngineOrdersItsKeys) {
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
    std::uint8_t newSortOrder;
    const char* newSortName;
  };
  const Case cases[] = {
      {"level 7 with 4 KB blocks, code page 850", 4, 12, 850, 0x00, "ascii", 12, 4, 850, 0x00, "ascii"},
      {"level 5 with 1 KB blocks", 1, 0, 437, 0x00, "ascii", 11, 1, 437, 0x00, "ascii"},
      {"16 KB blocks", 16, 0, 437, 0x00, "ascii", 12, 16, 437, 0x00, "ascii"},
      {"a Windows sort order", 2, 12, 1252, 0x4C, "DBWINUS0", 12, 2, 1252, 0x4C, "DBWINUS0"},
  };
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
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
    const te::TableHeader& h = t->Header();
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.blockSizeCode, c.newBlockSizeCode);
    EXPECT_EQ(h.codePage, c.newCodePage);
    EXPECT_EQ(h.sortOrder, c.newSortOrder);
    EXPECT_EQ(h.sortName, QString::fromLatin1(c.newSortName));
    EXPECT_EQ(NewKassaRows(), RowsOf(sales, true));
    pxpeer::PeerTable peer;
    std::string error;
    ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Kassa.DB"), &peer, &error)) << error;
    EXPECT_EQ(peer.rows.size(), sales.size());
  }
}

// A Kassa in code page 1252 with a Windows sort order: kept with its text
// where the rules of its sort order order the new keys and those of its
// indexes alike; otherwise 'ascii' with code page 437 and the notice names
// the two keys; and when the text has a character that 437 lacks, the run
// stops before anything is replaced, naming the row and the character.
TEST_F(KassaCarryTest, AWindowsSortOrderIsKeptWhereTheKeysAllowIt) {
  const QDate d(2024, 3, 1);
  // Within a receipt the articles differ first in letters every rule orders
  // alike; "Kärleksmums" follows "Kaffe €" as "f" comes before "r".
  const std::vector<tk::Sale> kept = {{1, d, QStringLiteral("Kaffe €"), 1, 30},
                                      {1, d, QStringLiteral("Kärleksmums"), 1, 25},
                                      {2, d, QStringLiteral("Räksmörgås"), 1, 65},
                                      {3, d, QStringLiteral("Smörgåstårta 8p"), 1, 420}};
  // "Äpple" comes after "Banan" by bytes, before it with accents folded.
  const std::vector<tk::Sale> sameReceipt = {{1, d, QStringLiteral("Banan"), 1, 5}, {1, d, QStringLiteral("Äpple"), 2, 8}};
  const std::vector<tk::Sale> twoReceipts = {{1, d, QStringLiteral("Banan"), 1, 5}, {2, d, QStringLiteral("Äpple"), 2, 8}};
  std::vector<tk::Sale> withEuro = sameReceipt;
  withEuro.push_back({2, d, QStringLiteral("€-kupong"), 1, -20});
  struct Case {
    const char* what;
    std::vector<tk::Sale> sales;
    bool indexOverVara;
    bool keptSortOrder;
    const char* notice;   // a part of it; "" for none
    const char* failure;  // a part of it; nullptr for none
  };
  const Case cases[] = {
      {"keys every rule orders alike", kept, true, true, "", nullptr},
      {"two articles of one receipt whose order is not known", sameReceipt, false, false,
       "Sorteringsordningen %1 kunde inte behållas: ordningen mellan nycklarna (1, 2024-03-01, \"Banan\") och "
       "(1, 2024-03-01, \"Äpple\") är inte känd. Kassa har nu sorteringsordningen ascii och teckentabell 437.",
       nullptr},
      {"an index whose keys are not known in order", twoReceipts, true, false,
       "(\"Banan\", 1, 2024-03-01, \"Banan\") och (\"Äpple\", 2, 2024-03-01, \"Äpple\") i indexet Kassa.X02 är inte känd.",
       nullptr},
      {"\"€\", which code page 437 lacks", withEuro, false, false, "",
       "Row 3 of C:\\Morvalla\\Kassa.DB, field Vara: the character \"€\" (U+20AC) is not in code page 437."},
  };
  for (const char* sortName : {"ANSII850", "DBWINWE0", "DBWINUS0"}) {
    const std::uint8_t sortOrder = sortName[0] == 'A' ? 0x11 : (sortName[5] == 'W' ? 0x40 : 0x4C);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sortName) + ": " + c.what);
      ResetDirectory();
      te::TableDef def;
      def.codePage = 1252;
      def.sortOrder = sortOrder;
      def.sortName = QString::fromLatin1(sortName);
      WriteVendorKassaAs(def, c.sales);
      if (c.indexOverVara) {
        te::ScopedSortOrderRules byteOrder(sortOrder, {te::TextRule{}});
        std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
        enginetest::BuildIndex(*t, Path("Kassa.X02"), QStringLiteral("Vara"), {2});
      }
      const auto before = OldKassaFiles();
      QString notice;
      const QString failure = FailureOf([&] { notice = Run(); });
      if (c.failure != nullptr) {
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.failure))) << failure.toStdString();
        EXPECT_EQ(OldKassaFiles(), before);
        continue;
      }
      ASSERT_EQ(failure, QStringLiteral("(no failure)"));
      EXPECT_TRUE(notice.contains(QString::fromUtf8(c.notice).arg(QString::fromLatin1(sortName))))
          << notice.toStdString();
      if (*c.notice == '\0') {
        EXPECT_EQ(notice, QString());
      }
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
      EXPECT_EQ(t->Header().sortOrder, c.keptSortOrder ? sortOrder : 0x00);
      EXPECT_EQ(t->Header().sortName, c.keptSortOrder ? QString::fromLatin1(sortName) : QStringLiteral("ascii"));
      EXPECT_EQ(t->Header().codePage, c.keptSortOrder ? 1252U : 437U);
      EXPECT_EQ(NewKassaRows(), RowsOf(c.sales, true));
      EXPECT_TRUE(te::CheckTable(testsupport::WinFile(KassaDb())).findings.isEmpty())
          << te::CheckTable(testsupport::WinFile(KassaDb())).findings.join(u'|').toStdString();
      EXPECT_EQ(layout_.Exists("Morvalla/Kassa.X02"), c.indexOverVara);
      // pxlib reads the text in the table's code page.
      pxpeer::PeerTable peer;
      std::string error;
      ASSERT_TRUE(pxpeer::Read(layout_.Host("Morvalla/Kassa.DB"), &peer, &error)) << error;
      std::set<std::string> varor;
      for (const auto& row : peer.rows) varor.insert(row.at(2));
      std::set<std::string> expected;
      for (const tk::Sale& s : c.sales) expected.insert(s.vara.toStdString());
      EXPECT_EQ(varor, expected);
    }
  }
}

// Kassanr is an Integer in the new layout too: a register number with a
// fraction would be rounded into another register's.
TEST_F(KassaCarryTest, AKassanrTheNewFieldCannotHoldStopsTheRun) {
  Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Float, Datum Date, Vara Char(15), Primary Key(Kassanr,Datum,Vara))"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1, '2024-03-01', 'Kaffe')"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (1.5, '2024-03-01', 'Te')"));
  const auto before = OldKassaFiles();
  const QString failure = FailureOf([] { Run(); });
  EXPECT_TRUE(failure.contains(QStringLiteral("Fältet Kassanr har värden som det nya heltalsfältet inte kan hålla "
                                              "utan förlust: 1 rad, den första med Kassanr 1.5, Datum ")))
      << failure.toStdString();
  EXPECT_TRUE(failure.endsWith(QStringLiteral(", Vara Te.\r\nKassa har inte ändrats."))) << failure.toStdString();
  EXPECT_EQ(OldKassaFiles(), before);
}

TEST_F(KassaCarryTest, AnEncryptedKassaStaysEncryptedWithTheSamePassword) {
  te::TableDef def;
  def.password = QStringLiteral("123");
  WriteKassaAs(def, SomeSales());
  // The password the operator gives when the engine asks.
  int asked = 0;
  te::Session::Get().SetPasswordPrompt([&asked](const QString&) {
    ++asked;
    te::Session::Get().AddPassword(QStringLiteral("123"));
    return true;
  });
  const QString failure = FailureOf([] { Run(); });
  te::Session::Get().SetPasswordPrompt(nullptr);
  ASSERT_EQ(failure, QStringLiteral("(no failure)"));
  EXPECT_EQ(asked, 1);

  for (const char* wrong : {"", "124", "1234"}) {
    SCOPED_TRACE(wrong);
    try {
      te::Table::Open(testsupport::WinFile(KassaDb()), te::OpenOptions{false, QString::fromLatin1(wrong)});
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
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), IndexedSales());
  AddIndexesAndChecks();
  // The second run restructures what the first one wrote, indexes included.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    EXPECT_EQ(Run(), QString());
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
    const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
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
      EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList());
      const std::vector<te::SecondaryRecord> expected = te::ExpectedSecondaryRecords(*t, d);
      const std::vector<te::SecondaryRecord> stored = te::ReadSecondaryRecords(*t, d);
      ASSERT_EQ(stored.size(), IndexedSales().size());
      ASSERT_EQ(expected.size(), stored.size());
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
    for (const auto& [name, bytes] : Snapshot()) {
      EXPECT_EQ(name.find('~'), std::string::npos) << name;
      EXPECT_NE(name.rfind("Kassa0.", 0), 0u) << name;
    }
  }
  // Written to afterwards, the table keeps its indexes right.
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara) VALUES (9, '2024-05-01', 'Kladdkaka m. grädde')"));
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
  for (const te::SecondaryIndexDef& d : te::ListSecondaryIndexes(*t)) {
    EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList()) << d.fileName.Name().toStdString();
  }
}

// A composite index over text whose records cannot show whether it ignores
// letter case is not rebuilt by guessing: it goes, and the notice says so.
TEST_F(KassaCarryTest, AnIndexWhoseLetterCaseIsUnknownIsRemovedAndNamed) {
  tk::WriteOldKassa(testsupport::WinFile(KassaDb()), SomeSales());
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
  Sql(QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), Pris Integer, "
                     "Primary Key(Kassanr,Datum,Vara))"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (1, '2024-03-01', 'Kaffe', 25)"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (2, '2024-03-01', 'Te', 20)"));
  Sql(QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (2, '2024-03-01', 'kanelbulle', 30)"));
  AddIndexesAndChecks();
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
    enginetest::BuildIndex(*t, Path("Kassa.X04"), QStringLiteral("Pris"), {3});
  }
  const QString notice = Run();
  EXPECT_TRUE(notice.contains(QStringLiteral("Indexet Kassa.X04 togs bort: fältet Pris finns inte"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("Valideringsfilen Kassa.VAL togs bort"))) << notice.toStdString();
  EXPECT_FALSE(notice.contains(QStringLiteral("X02"))) << notice.toStdString();
  for (const char* gone : {"Kassa.X04", "Kassa.Y04", "Kassa.VAL"}) {
    EXPECT_FALSE(layout_.Exists(std::string("Morvalla/") + gone)) << gone;
  }
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
  const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
  ASSERT_EQ(defs.size(), 2u);
  for (const te::SecondaryIndexDef& d : defs) EXPECT_EQ(te::CheckSecondaryIndex(*t, d), QStringList());
}

TEST(ValidityChecksFit, OnlyWhenEveryOldFieldKeepsItsNameTypeAndPlace) {
  using te::FieldType;
  const std::vector<te::FieldDef> now = tk::OldKassaDef().fields;  // Vara 15
  std::vector<te::FieldDef> wider = now;
  wider[2].size = 20;
  auto without = [&](std::size_t i) {
    std::vector<te::FieldDef> f = now;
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
  EXPECT_TRUE(tk::ValidityChecksFit(without(4), wider));
  EXPECT_FALSE(tk::ValidityChecksFit(without(1), wider));
  EXPECT_FALSE(tk::ValidityChecksFit(retyped, wider));
  EXPECT_FALSE(tk::ValidityChecksFit(renamed, wider));
  EXPECT_FALSE(tk::ValidityChecksFit(more, wider));
  EXPECT_FALSE(tk::ValidityChecksFit(longerVara, wider));
}

}  // namespace
}  // namespace tablestest
