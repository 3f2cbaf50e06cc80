// K-index: building the secondary index on the Date field of a
// 1,000,000-record keyed table (Long, Date, Alpha 20, Long, Long; key = the
// first three fields) against sqlite3's CREATE INDEX on the same data.
// K-check: tablecheck's work on that table with its indexes (.PX and the
// secondary index) against our own full scan of it (every field decoded).
//
//   index_bench DIR
//
// Builds both tables in DIR (not timed), times three runs of each and prints
// "<ours index> <sqlite3 index> <ours check> <ours scan>" in seconds, each
// the least of its runs. sqlite3 runs with synchronous=OFF: our engine hands
// its writes to the operating system without waiting for the device either.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/environment.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;

namespace {

constexpr int kRecords = 1000000;

QString Win(const std::string& host) { return platform::Environment::Current().Layout().ToWindows(host); }

QDate DayOf(int i) { return QDate(2019, 1, 1).addDays((static_cast<long long>(i) * 7919) % 2000); }
QString NameOf(int i) { return QStringLiteral("Artikel %1").arg(i % 1000, 3, 10, QLatin1Char('0')); }

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite3: %s\n", error ? error : "?");
    std::exit(1);
  }
}

void BuildOurs(const QString& name) {
  te::TableDef def;
  def.fields = {{QStringLiteral("Id"), te::FieldType::kLong, 4}, {QStringLiteral("Day"), te::FieldType::kDate, 4},
                {QStringLiteral("Name"), te::FieldType::kAlpha, 20}, {QStringLiteral("Qty"), te::FieldType::kLong, 4},
                {QStringLiteral("Amount"), te::FieldType::kLong, 4}};
  def.keyFields = 3;
  te::Table::Create(testsupport::WinFile(name), def);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name));
    te::SecondaryIndexDef day;
    day.fileName = te::Table::CompanionName(testsupport::WinFile(name), QStringLiteral("X02"));
    day.name = QStringLiteral("Day");
    day.fields = {1};
    te::BuildSecondaryIndex(*t, day);
  }
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
  te::Record r(5);
  for (int i = 0; i < kRecords; ++i) {
    r[0] = i;
    r[1] = DayOf(i);
    r[2] = NameOf(i);
    r[3] = i % 7 + 1;
    r[4] = (i % 97) * 10;
    t->Add(r);
  }
  t->Close();  // one flush: the index is built once
}

void BuildSqlite(sqlite3* db) {
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE k (id INTEGER, day TEXT, name TEXT, qty INTEGER, amount INTEGER,"
           " PRIMARY KEY (id, day, name)) WITHOUT ROWID");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO k VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (int i = 0; i < kRecords; ++i) {
    const QByteArray day = DayOf(i).toString(Qt::ISODate).toUtf8();
    const QByteArray name = NameOf(i).toUtf8();
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, day.constData(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, i % 7 + 1);
    sqlite3_bind_int(insert, 5, (i % 97) * 10);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
}

double Least(int runs, const std::function<void()>& before, const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: index_bench DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  platform::ScopedEnvironment env("", dir);
  const QString name = Win(dir + "/K.DB");
  for (const char* file : {"K.DB", "K.PX", "K.X02", "K.Y02"}) std::remove((dir + "/" + file).c_str());
  BuildOurs(name);
  sqlite3* db = nullptr;
  std::remove((dir + "/k.sqlite").c_str());
  if (sqlite3_open((dir + "/k.sqlite").c_str(), &db) != SQLITE_OK) return 1;
  BuildSqlite(db);

  const double oursIndex = Least(3, nullptr, [&] {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name));
    te::BuildSecondaryIndex(*t, te::ListSecondaryIndexes(*t).at(0));
  });
  const double sqliteIndex = Least(3, [&] { Exec(db, "DROP INDEX IF EXISTS kd"); },
                                   [&] { Exec(db, "CREATE INDEX kd ON k (day)"); });
  sqlite3_close(db);
  const double oursCheck = Least(3, nullptr, [&] {
    if (!te::CheckTable(testsupport::WinFile(name)).findings.isEmpty()) std::exit(1);
  });
  const double oursScan = Least(3, nullptr, [&] {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name));
    std::unique_ptr<te::Cursor> c = t->Scan();
    te::Record r;
    long long n = 0;
    while (c->Next(&r)) n += r[2].As<QString>().size();
    if (n == 0) std::exit(1);
  });
  std::printf("%.3f %.3f %.3f %.3f\n", oursIndex, sqliteIndex, oursCheck, oursScan);
  return 0;
}
