// B2-open: opening "select * from" a table through Query1's class and
// reading its first 50 rows, for a 1,000-record and a 1,000,000-record
// table. The cost must not grow with the table.
//
//   open_bench DIR
//
// Builds both tables in DIR (not timed), then times each open many times,
// alternating the two, and prints "<seconds 1k> <seconds 1M>": the median
// time of one open-and-read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/folder.h"
#include "tables/dataset.h"
#include "tables/engine/table.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;

namespace {

QString Win(const std::string& host) { return platform::Environment::Current().Layout().ToWindows(host); }

void Build(const QString& name, int records) {
  te::TableDef def;
  def.fields = {{QStringLiteral("Kassanr"), te::FieldType::kLong, 4},
                 {QStringLiteral("Tangent"), te::FieldType::kLong, 4},
                 {QStringLiteral("Vara"), te::FieldType::kAlpha, 20}};
  te::Table::Create(testsupport::WinFile(name), def);
  te::OpenOptions options;
  options.write = true;
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), options);
  for (int i = 0; i < records; ++i) t->Add({i % 40, i, QStringLiteral("Vara %1").arg(i)});
  t->Close();
}

// One open of the query and its first 50 rows.
double OpenAndRead(tables::TQuery& query, const QString& table) {
  const auto start = std::chrono::steady_clock::now();
  query.SetSQL({QStringLiteral("select * from ") + table});
  query.Open();
  std::size_t chars = 0;
  int rows = 0;
  for (query.First(); !query.Eof() && rows < 50; query.Next(), ++rows) {
    for (int f = 0; f < query.FieldCount(); ++f) chars += static_cast<std::size_t>(query.Fields(f).AsString().size());
  }
  query.Close();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rows != 50 || chars == 0) {
    std::fprintf(stderr, "read %d rows\n", rows);
    std::exit(1);
  }
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: open_bench DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  platform::ScopedEnvironment env("", dir);
  Build(Win(dir + "/Small.DB"), 1000);
  Build(Win(dir + "/Large.DB"), 1000000);

  tables::TQuery query(QStringLiteral("Query1"));
  query.SetDatabaseName(testsupport::WinFolder(Win(dir)));
  std::vector<double> small, large;
  for (int i = 0; i < 201; ++i) {
    small.push_back(OpenAndRead(query, QStringLiteral("Small")));
    large.push_back(OpenAndRead(query, QStringLiteral("Large")));
  }
  std::printf("%.9f %.9f\n", Median(small), Median(large));
  return 0;
}
