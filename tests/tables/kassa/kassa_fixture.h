// An old-layout Kassa in C:\Morvalla and ways to look at what a restructure
// left behind.
#pragma once

#include <QDate>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <set>
#include <tuple>

#include "platform/files.h"
#include "tables/engine/secondary_index.h"
#include "tables/dataset.h"
#include "tables/engine/format.h"
#include "tables/kassa/old_layout.h"
#include "tables/kassa/restructure.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace tablestest {

namespace tk = tables::kassa;

using SaleKey = std::tuple<std::int64_t, QDate, QString>;
// A row of the new Kassa: the key, Antal and Summa (nullopt for null).
using SaleRow = std::tuple<std::int64_t, QDate, QString, std::optional<std::int64_t>, std::optional<std::int64_t>>;

class KassaTest : public TablesTest {
 protected:
  static QString KassaDb() { return Path("Kassa.DB"); }

  static std::vector<tk::Sale> SomeSales() {
    return {{1, QDate(2024, 3, 1), QStringLiteral("Kaffe"), 2, 50},
            {1, QDate(2024, 3, 1), QStringLiteral("Wienerbröd"), 1, 25},
            {1, QDate(2024, 3, 2), QStringLiteral("Kaffe"), 1, 25},
            {2, QDate(2024, 2, 29), QStringLiteral("Smörgåstårta 8p"), 1, 420},
            {2, QDate(2024, 2, 29), QStringLiteral("Prinsesstårta15"), 1, 310},
            {3, QDate(1999, 12, 31), QStringLiteral("Äppelmust"), 6, 120}};
  }

  // SomeSales and one whose article begins with a small letter: in byte
  // order "Wienerbröd" and "kanelbulle" are neighbours that ignoring letter
  // case would swap, so an index over Vara shows whether it is case-sensitive.
  static std::vector<tk::Sale> IndexedSales() {
    std::vector<tk::Sale> sales = SomeSales();
    sales.push_back({2, QDate(2024, 2, 29), QStringLiteral("kanelbulle"), 3, 90});
    return sales;
  }

  static std::set<SaleKey> KeysOf(const std::vector<tk::Sale>& sales) {
    std::set<SaleKey> keys;
    for (const tk::Sale& s : sales) keys.insert({s.kassanr, s.datum, s.vara});
    return keys;
  }

  // The rows `sales` give when Antal and Summa are carried over, or not.
  static std::set<SaleRow> RowsOf(const std::vector<tk::Sale>& sales, bool carried) {
    std::set<SaleRow> rows;
    for (const tk::Sale& s : sales) {
      rows.insert({s.kassanr, s.datum, s.vara, carried ? std::optional<std::int64_t>(s.antal) : std::nullopt,
                   carried ? std::optional<std::int64_t>(s.summa) : std::nullopt});
    }
    return rows;
  }

  static std::set<SaleKey> NewKassaKeys(const QString& password = QString()) {
    std::set<SaleKey> keys;
    for (const SaleRow& r : NewKassaRows(password)) keys.insert({std::get<0>(r), std::get<1>(r), std::get<2>(r)});
    return keys;
  }

  // The rows of Kassa after checking that it has the new layout and its
  // records come in key order.
  static std::set<SaleRow> NewKassaRows(const QString& password = QString()) {
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(KassaDb()), te::OpenOptions{false, password});
    const auto& f = t->Fields();
    EXPECT_EQ(f.size(), 5u);
    if (f.size() != 5u) return {};
    const char* names[] = {"Kassanr", "Datum", "Vara", "Antal", "Summa"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f[static_cast<std::size_t>(i)].name, QString::fromLatin1(names[i]));
    EXPECT_EQ(f[0].type, te::FieldType::kLong);
    EXPECT_EQ(f[1].type, te::FieldType::kDate);
    EXPECT_EQ(f[2].type, te::FieldType::kAlpha);
    EXPECT_EQ(f[2].size, 20);
    EXPECT_EQ(f[3].type, te::FieldType::kLong);
    EXPECT_EQ(f[4].type, te::FieldType::kLong);
    EXPECT_EQ(t->KeyFieldCount(), 3);
    std::vector<SaleRow> inOrder;
    std::unique_ptr<te::Cursor> c = t->Scan();
    te::Record r;
    auto number = [](const te::Value& v) {
      return v.IsNull() ? std::nullopt : std::optional<std::int64_t>(v.As<std::int64_t>());
    };
    while (c->Next(&r)) {
      inOrder.push_back({r[0].As<std::int64_t>(), r[1].As<QDate>(), r[2].As<QString>(), number(r[3]), number(r[4])});
    }
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));
    return {inOrder.begin(), inOrder.end()};
  }

  // Beside Kassa (whatever its layout, with fields Vara and Datum): an index
  // on Datum, one over Vara and Datum, and validity checks.
  void AddIndexesAndChecks() {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(KassaDb()));
    enginetest::BuildIndex(*t, Path("Kassa.X02"), QStringLiteral("Datum"), {t->FieldIndex(QStringLiteral("Datum"))});
    enginetest::BuildIndex(*t, Path("Kassa.XG0"), QStringLiteral("VaraDatum"),
                           {t->FieldIndex(QStringLiteral("Vara")), t->FieldIndex(QStringLiteral("Datum"))}, true);
    layout_.WriteFile("Morvalla/Kassa.VAL", kValidityChecks);
  }
  static inline const QByteArray kValidityChecks = QByteArray("validity checks of Kassa", 24);

  // Runs the whole restructure as the window does.
  // Returns the notice for what could not follow.
  static QString Run(tables::TQuery& query) {
    return tk::Restructure(query, testsupport::WinFolder(kDir),
                           [](const QStringList& lines) { return lines.join(u'\n'); });
  }
  static QString Run() {
    tables::TQuery query(QStringLiteral("Query1"));
    return Run(query);
  }

  // Every file of the data directory, with its bytes.
  std::map<std::string, QByteArray> Snapshot() const {
    std::map<std::string, QByteArray> files;
    for (const auto& e : std::filesystem::directory_iterator(layout_.Host("Morvalla"))) {
      const std::string name = e.path().filename().string();
      files[name] = layout_.ReadFile("Morvalla/" + name);
    }
    return files;
  }
  // Puts exactly `files` into the data directory.
  void Restore(const std::map<std::string, QByteArray>& files) {
    for (const auto& e : std::filesystem::directory_iterator(layout_.Host("Morvalla"))) std::filesystem::remove_all(e.path());
    for (const auto& [name, bytes] : files) layout_.WriteFile("Morvalla/" + name, bytes);
  }
  // The same with the creation time in .DB headers cleared: tables made a
  // second apart differ there and nowhere else.
  std::map<std::string, QByteArray> SnapshotWithoutCreationTime() const {
    std::map<std::string, QByteArray> files = Snapshot();
    for (auto& [name, bytes] : files) {
      const int at = te::format::kModifiedTime;
      if (name.ends_with(".DB") && bytes.size() >= at + 4) bytes.replace(at, 4, QByteArray(4, '\0'));
    }
    return files;
  }
  std::map<std::string, QByteArray> OldKassaFiles() const {
    std::map<std::string, QByteArray> files;
    for (const auto& [name, bytes] : Snapshot()) {
      if (name.rfind("Kassa.", 0) == 0) files[name] = bytes;
    }
    return files;
  }
};

}  // namespace tablestest
