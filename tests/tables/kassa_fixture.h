// An old-layout Kassa in C:\Morvalla and ways to look at what a restructure
// left behind.
#pragma once

#include <QDate>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <set>
#include <tuple>

#include "platform/files.h"
#include "tables/dataset.h"
#include "tables/engine/format.h"
#include "tables/kassa/old_layout.h"
#include "tables/kassa/restructure.h"
#include "tests/tables/tables_fixture.h"

namespace tablestest {

namespace tk = tables::kassa;

using SaleKey = std::tuple<std::int64_t, QDate, QString>;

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

  static std::set<SaleKey> KeysOf(const std::vector<tk::Sale>& sales) {
    std::set<SaleKey> keys;
    for (const tk::Sale& s : sales) keys.insert({s.kassanr, s.datum, s.vara});
    return keys;
  }

  // The keys of Kassa after checking that it has the new layout, its other
  // fields are empty and its records come in key order.
  static std::set<SaleKey> NewKassaKeys() {
    std::unique_ptr<te::Table> t = te::Table::Open(KassaDb());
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
    std::vector<SaleKey> inOrder;
    std::unique_ptr<te::Cursor> c = t->Scan();
    te::Record r;
    while (c->Next(&r)) {
      EXPECT_TRUE(r[3].IsNull());
      EXPECT_TRUE(r[4].IsNull());
      inOrder.push_back({r[0].As<std::int64_t>(), r[1].As<QDate>(), r[2].As<QString>()});
    }
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));
    return {inOrder.begin(), inOrder.end()};
  }

  // Runs the whole restructure as the window does.
  static void Run(tables::TQuery& query) {
    tk::Restructure(query, kDir, [](const QStringList& lines) { return lines.join(u'\n'); });
  }
  static void Run() {
    tables::TQuery query(QStringLiteral("Query1"));
    Run(query);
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
