// Load runs: the two table buttons on the largest inputs the shop is to
// expect, each in its own process so that the peak memory printed is the
// work's own.
//
//   load_run keys DIR LINES     writes DIR/Tangenter.txt with LINES lines, then
//                               "Skapa Tangenter" through the window; prints
//                               "seconds peak-kB records"
//   load_run long-line DIR      writes DIR/Tangenter.txt whose first line is
//                               1 GiB long (a sparse file: the line's middle
//                               is a hole, read as zero bytes) and a short
//                               second line, then "Skapa Tangenter"; prints
//                               "seconds peak-kB records"
//   load_run old-kassa DIR ROWS writes DIR/Kassa.DB in the old layout with
//                               ROWS distinct sales (not measured)
//   load_run restructure DIR    "Restruct Kassa" through the window; prints
//                               "seconds peak-kB rows"
//   load_run full DIR           fills a table without key and a keyed one
//                               whose 2 KB blocks hold one record each up to
//                               the format's 65,535 blocks, adds one record
//                               more to each and checks the refusal ("Table
//                               is full.") and that the table still reads
//                               whole; prints "records-per-table"
//
// A failure box is printed to standard error and makes the exit status 1.
#include <QApplication>
#include <QDate>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench/support/bench_window.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"
#include "tables/kassa/old_layout.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
using benchsupport::PeakKb;
using benchsupport::Seconds;
using benchsupport::Window;

int Keys(const std::string& dir, long lines) {
  benchsupport::WriteKeyTexts(dir + "/Tangenter.txt", lines);
  Window w(dir);
  const double seconds = Seconds([&] { w.form.Button6Click(); });
  const long long records = w.form.Table1.RecordCount();
  std::printf("%.3f %ld %lld\n", seconds, PeakKb(), records);
  return w.failures == 0 ? 0 : 1;
}

// "1,2,Kaffe", a hole that makes the line 1 GiB long, then "3,4,Te".
int LongLine(const std::string& dir) {
  const std::string path = dir + "/Tangenter.txt";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const char head[] = "1,2,Kaffe";
  const char tail[] = "\r\n3,4,Te\r\n";
  const bool written = file != nullptr && std::fwrite(head, 1, sizeof head - 1, file) == sizeof head - 1 &&
                       std::fseek(file, 1L << 30, SEEK_SET) == 0 &&
                       std::fwrite(tail, 1, sizeof tail - 1, file) == sizeof tail - 1;
  if (file != nullptr) std::fclose(file);
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  Window w(dir);
  const double seconds = Seconds([&] { w.form.Button6Click(); });
  const long long records = w.form.Table1.RecordCount();
  std::printf("%.3f %ld %lld\n", seconds, PeakKb(), records);
  return w.failures == 0 ? 0 : 1;
}

// Sales in key order (register, day, article), as a shop's table grows: each
// of 40 registers sells 25 articles a day.
int OldKassa(const std::string& dir, long rows) {
  const platform::ScopedEnvironment environment("", dir);
  const QString db = platform::Environment::Current().Layout().ToWindows(dir + "/Kassa.DB");
  te::Table::Create(testsupport::WinFile(db), tables::kassa::OldKassaDef());
  te::OpenOptions options;
  options.write = true;
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(db), options);
  constexpr long kRegisters = 40, kArticles = 25;
  const long days = (rows + kRegisters * kArticles - 1) / (kRegisters * kArticles);
  const QDate first(2000, 1, 1);
  long written = 0;
  for (long reg = 1; reg <= kRegisters && written < rows; ++reg) {
    for (long day = 0; day < days && written < rows; ++day) {
      for (long art = 0; art < kArticles && written < rows; ++art, ++written) {
        table->Add({te::Value(static_cast<std::int64_t>(reg)), te::Value(first.addDays(day)),
                    te::Value(QStringLiteral("Artikel %1").arg(art, 2, 10, QLatin1Char('0'))),
                    te::Value(std::int64_t{1 + art % 4}), te::Value(std::int64_t{10 * art})});
        if (written % 65536 == 65535) table->Flush();
      }
    }
  }
  table->Close();
  return 0;
}

// One record per 2 KB block: 2,042 bytes (the block less its 6-byte
// header) of Long key, seven Alpha 255 and one Alpha 253.
te::TableDef BlockSizedRecord(bool keyed) {
  te::TableDef def;
  def.fields.push_back({QStringLiteral("Id"), te::FieldType::kLong, 0});
  for (int i = 0; i < 8; ++i) {
    def.fields.push_back({QStringLiteral("T%1").arg(i), te::FieldType::kAlpha, i < 7 ? 255 : 253});
  }
  def.keyFields = keyed ? 1 : 0;
  return def;
}

te::Record BlockSizedRow(long id) {
  te::Record r{te::Value(static_cast<std::int64_t>(id))};
  for (int i = 0; i < 8; ++i) r.push_back(te::Value(QStringLiteral("rad %1 del %2").arg(id).arg(i)));
  return r;
}

// Fills `db` to the last block, then checks that one more record is
// refused as "Table is full." and that the table reads whole afterwards.
bool FillToTheLimit(const QString& db, bool keyed) {
  te::Table::Create(testsupport::WinFile(db), BlockSizedRecord(keyed));
  te::OpenOptions options;
  options.write = true;
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(db), options);
  if (table->Header().Capacity() != 1) {
    std::fprintf(stderr, "a block holds %d records\n", table->Header().Capacity());
    return false;
  }
  // Keys 2, 4, 6, ...: the extra record of the keyed table goes between two.
  constexpr long kLimit = 65535;
  for (long i = 1; i <= kLimit; ++i) {
    table->Add(BlockSizedRow(2 * i));
    if (i % 4096 == 0) table->Flush();
  }
  table->Flush();
  bool refused = false;
  try {
    table->Insert(BlockSizedRow(keyed ? 3 : 2 * kLimit + 2));
  } catch (const te::EDBEngineError& e) {
    refused = e.ErrorCode() == te::kTableFull && e.Message().startsWith(QStringLiteral("Table is full."));
    if (!refused) std::fprintf(stderr, "refused with: %s\n", qPrintable(e.Message()));
  }
  table->Close();
  table.reset();
  if (!refused) {
    std::fprintf(stderr, "one record more was not refused as a full table\n");
    return false;
  }
  std::unique_ptr<te::Table> reread = te::Table::Open(testsupport::WinFile(db));
  std::unique_ptr<te::Cursor> cursor = reread->Scan();
  te::Record r;
  long count = 0;
  while (cursor->Next(&r)) {
    if (r != BlockSizedRow(2 * (count + 1))) {
      std::fprintf(stderr, "record %ld differs after the refusal\n", count + 1);
      return false;
    }
    ++count;
  }
  if (count != kLimit) std::fprintf(stderr, "%ld records after the refusal\n", count);
  return count == kLimit;
}

int Full(const std::string& dir) {
  const platform::ScopedEnvironment environment("", dir);
  const QString folder = platform::Environment::Current().Layout().ToWindows(dir);
  const bool ok = FillToTheLimit(folder + QStringLiteral("\\Full.DB"), false) &&
                  FillToTheLimit(folder + QStringLiteral("\\FullKey.DB"), true);
  std::printf("%d\n", ok ? 65535 : 0);
  return ok ? 0 : 1;
}

int Restructure(const std::string& dir) {
  Window w(dir);
  const double seconds = Seconds([&] { w.form.Button8Click(); });
  const long long rows = w.form.Query1.Active() ? w.form.Query1.RecordCount() : -1;
  std::printf("%.3f %ld %lld\n", seconds, PeakKb(), rows);
  return w.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app::TApplication app(argc, argv);
  const std::string mode = argc > 2 ? argv[1] : "";
  const std::string dir = argc > 2 ? argv[2] : "";
  const long count = argc > 3 ? std::atol(argv[3]) : 0;
  try {
    if (mode == "keys" && count > 0) return Keys(dir, count);
    if (mode == "long-line") return LongLine(dir);
    if (mode == "old-kassa" && count > 0) return OldKassa(dir, count);
    if (mode == "restructure") return Restructure(dir);
    if (mode == "full") return Full(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failure: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: load_run keys DIR LINES | long-line DIR | old-kassa DIR ROWS | restructure DIR | full DIR\n");
  return 2;
}
