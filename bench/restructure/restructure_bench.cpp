// E-restructure: "Restruct Kassa" (the handler's work without painting: the
// scratch table created, the copy, the files replaced, "select * from Kassa"
// opened) on a 1,000,000-row Kassa in the old layout with unique keys written
// in random order, against sqlite3 doing the same work in one transaction: a
// WITHOUT ROWID table with the three-field primary key, INSERT ... SELECT of
// the three fields, DROP of the old table and RENAME of the new one.
//
//   restructure_bench DIR
//
// Builds both old tables in DIR (not timed), then times three runs of each
// (a second run works from the new layout, which is the same work) and
// prints "<seconds ours> <seconds sqlite3>", the medians. sqlite3 runs with
// synchronous=OFF: our engine hands its writes to the operating system
// without waiting for the device either.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/folder.h"
#include "tables/dataset.h"
#include "tables/kassa/old_layout.h"
#include "tables/kassa/restructure.h"
#include "tests/support/win_names.h"

namespace {

constexpr int kRows = 1000000;

QString Win(const std::string& host) { return platform::Environment::Current().Layout().ToWindows(host); }

std::vector<tables::kassa::Sale> Sales() {
  std::vector<tables::kassa::Sale> sales;
  sales.reserve(kRows);
  const QDate first(2019, 1, 1);
  for (int i = 0; i < kRows; ++i) {
    sales.push_back({i % 50 + 1, first.addDays((i / 50) % 2000),
                     QStringLiteral("Artikel %1").arg(i / 100000, 3, 10, QLatin1Char('0')),
                     i % 7 + 1, (i % 97) * 10});
  }
  std::shuffle(sales.begin(), sales.end(), std::mt19937(7));
  return sales;
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite3: %s\n", error ? error : "?");
    std::exit(1);
  }
}

void BuildSqlite(sqlite3* db, const std::vector<tables::kassa::Sale>& sales) {
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db,
       "CREATE TABLE Kassa (Kassanr INTEGER, Datum TEXT, Vara TEXT, Antal INTEGER, Summa INTEGER,"
       " PRIMARY KEY (Kassanr, Datum, Vara)) WITHOUT ROWID");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Kassa VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (const auto& s : sales) {
    const QByteArray date = s.datum.toString(Qt::ISODate).toUtf8();
    const QByteArray vara = s.vara.toUtf8();
    sqlite3_bind_int(insert, 1, s.kassanr);
    sqlite3_bind_text(insert, 2, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, vara.constData(), static_cast<int>(vara.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, s.antal);
    sqlite3_bind_int(insert, 5, s.summa);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OursOnce(tables::TQuery& query, const QString& dir) {
  const auto start = std::chrono::steady_clock::now();
  tables::kassa::Restructure(query, testsupport::WinFolder(dir),
                             [](const QStringList& lines) { return lines.join(u'\n'); });
  const double s = Seconds(start);
  if (query.RecordCount() != kRows) {
    std::fprintf(stderr, "Kassa holds %lld rows\n", static_cast<long long>(query.RecordCount()));
    std::exit(1);
  }
  return s;
}

double SqliteOnce(sqlite3* db) {
  const auto start = std::chrono::steady_clock::now();
  Exec(db, "BEGIN");
  Exec(db,
       "CREATE TABLE Kassa0 (Kassanr INTEGER, Datum TEXT, Vara TEXT, Antal INTEGER, Summa INTEGER,"
       " PRIMARY KEY (Kassanr, Datum, Vara)) WITHOUT ROWID");
  Exec(db, "INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa");
  Exec(db, "DROP TABLE Kassa");
  Exec(db, "ALTER TABLE Kassa0 RENAME TO Kassa");
  Exec(db, "COMMIT");
  return Seconds(start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: restructure_bench DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  platform::ScopedEnvironment env("", dir);
  const std::vector<tables::kassa::Sale> sales = Sales();
  tables::kassa::WriteOldKassa(testsupport::WinFile(Win(dir + "/Kassa.DB")), sales);
  sqlite3* db = nullptr;
  if (sqlite3_open((dir + "/kassa.sqlite").c_str(), &db) != SQLITE_OK) return 1;
  BuildSqlite(db, sales);

  tables::TQuery query(QStringLiteral("Query1"));
  std::vector<double> ours, anchor;
  for (int i = 0; i < 3; ++i) {
    ours.push_back(OursOnce(query, Win(dir)));
    anchor.push_back(SqliteOnce(db));
  }
  query.Close();
  sqlite3_close(db);
  std::printf("%.6f %.6f\n", Median(ours), Median(anchor));
  return 0;
}
