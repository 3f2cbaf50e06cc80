// Engine benchmarks B1-append, B1-keyed and B1-scan with their anchors.
//
//   engine_bench MODE DIR
//
// Each mode runs one measurement in this process and prints
// "<seconds> <peak resident KB>". Data is generated; preparation (CSV files,
// staging tables) is not timed. bench/run runs the modes side by side and
// prints the comparison.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
}

#include "platform/environment.h"
#include "tables/engine/table.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;

namespace {

// Every mode writes or reads this many records, and both scans exit with code 1 when a different
// count is read.
constexpr int kRecords = 1000000;

// The product is taken in long long because 999,999 times 7919 exceeds int range; i = 2 gives
// 15838.
int RefOf(int i) { return static_cast<int>((static_cast<long long>(i) * 7919) % 1000003); }
std::string TextOf(int i) { return "Item " + std::to_string(i); }

// Key parts of the i-th keyed record; `perm` gives the random order.
struct Key { int id; int day; std::string name; };
// Four consecutive k share an id and differ by day, so each key is unique: k = 9 gives id 2, day
// 730001, name "Name 2".
Key KeyOf(int k) { return {k / 4, 730000 + k % 4, "Name " + std::to_string(k % 7)}; }

// The fixed seed gives OursKeyed and SqliteKeyedPrepare the same shuffled order, so both sides
// insert keys in one sequence.
std::vector<int> Permutation() {
  std::vector<int> p(kRecords);
  std::iota(p.begin(), p.end(), 0);
  std::mt19937 rng(42);
  std::shuffle(p.begin(), p.end(), rng);
  return p;
}

QString Win(const std::string& host) { return platform::Environment::Current().Layout().ToWindows(host); }

// A nonzero status ends the whole benchmark with code 1, so a failed sqlite3 step never prints a
// time.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

void OursAppend(const std::string& dir) {
  const QString name = Win(dir + "/append.db");
  te::TableDef def;
  def.fields = {{QStringLiteral("Id"), te::FieldType::kLong, 4}, {QStringLiteral("Ref"), te::FieldType::kLong, 4},
                 {QStringLiteral("Text"), te::FieldType::kAlpha, 20}};
  te::Table::Create(testsupport::WinFile(name), def);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
  // One Record is reused for every row, and each field is overwritten before Add.
  te::Record r(3);
  for (int i = 0; i < kRecords; ++i) {
    r[0] = i;
    r[1] = RefOf(i);
    r[2] = QString::fromStdString(TextOf(i));
    t->Add(r);
  }
  t->Close();
}

// Builds the same three-field append through pxlib; field descriptions are allocated with the
// document's own allocator.
void PxlibAppend(const std::string& dir) {
  pxdoc_t* doc = PX_new();
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 3 * sizeof(pxfield_t), "f"));
  const char* names[] = {"Id", "Ref", "Text"};
  const char types[] = {pxfLong, pxfLong, pxfAlpha};
  const int sizes[] = {4, 4, 20};
  for (int i = 0; i < 3; ++i) {
    f[i].px_fname = PX_strdup(doc, names[i]);
    f[i].px_ftype = types[i];
    f[i].px_flen = sizes[i];
    f[i].px_fdc = 0;
  }
  const std::string path = dir + "/pxappend.db";
  if (PX_create_file(doc, f, 3, path.c_str(), pxfFileTypNonIndexDB) < 0) std::exit(1);
  // 28 bytes is Long 4 + Long 4 + Alpha 20; the buffer is zeroed for each record so a short text
  // leaves no bytes of the previous one.
  char rec[28];
  for (int i = 0; i < kRecords; ++i) {
    std::memset(rec, 0, sizeof rec);
    PX_put_data_long(doc, rec, 4, i);
    PX_put_data_long(doc, rec + 4, 4, RefOf(i));
    std::string text = TextOf(i);
    PX_put_data_alpha(doc, rec + 8, 20, text.data());
    PX_put_record(doc, rec);
  }
  PX_close(doc);
  PX_delete(doc);
}

// Untimed: writes the CSV and removes any old database so the timed import starts from nothing.
void SqliteAppendPrepare(const std::string& dir) {
  FILE* csv = std::fopen((dir + "/append.csv").c_str(), "w");
  for (int i = 0; i < kRecords; ++i) std::fprintf(csv, "%d,%d,%s\n", i, RefOf(i), TextOf(i).c_str());
  std::fclose(csv);
  std::remove((dir + "/append.sqlite").c_str());
}

// The timed part is a single sqlite3 process that creates the table and imports the CSV.
void SqliteAppend(const std::string& dir) {
  Run("sqlite3 " + dir + "/append.sqlite 'CREATE TABLE t(id INTEGER, ref INTEGER, text TEXT);' "
      "'.mode csv' '.import " + dir + "/append.csv t'");
}

// All three fields form the key, and the permuted order makes each Add land at a random place in
// key order.
void OursKeyed(const std::string& dir) {
  const std::vector<int> perm = Permutation();
  const QString name = Win(dir + "/keyed.db");
  te::TableDef def;
  def.fields = {{QStringLiteral("Id"), te::FieldType::kLong, 4}, {QStringLiteral("Day"), te::FieldType::kDate, 4},
                 {QStringLiteral("Name"), te::FieldType::kAlpha, 20}};
  def.keyFields = 3;
  te::Table::Create(testsupport::WinFile(name), def);
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(name), te::OpenOptions{true, {}});
  te::Record r(3);
  for (int k : perm) {
    const Key key = KeyOf(k);
    r[0] = key.id;
    // The offset 1721425 is added before fromJulianDay, so day 730000 becomes Julian day 2451425;
    // the sqlite side stores the raw day number instead.
    r[1] = QDate::fromJulianDay(key.day + 1721425);
    r[2] = QString::fromStdString(key.name);
    t->Add(r);
  }
  t->Close();
}

// Untimed: the rows are first loaded into src in the same permuted order, so the timed step only
// copies them into the keyed table.
void SqliteKeyedPrepare(const std::string& dir) {
  const std::vector<int> perm = Permutation();
  FILE* csv = std::fopen((dir + "/keyed.csv").c_str(), "w");
  for (int k : perm) {
    const Key key = KeyOf(k);
    std::fprintf(csv, "%d,%d,%s\n", key.id, key.day, key.name.c_str());
  }
  std::fclose(csv);
  std::remove((dir + "/keyed.sqlite").c_str());
  Run("sqlite3 " + dir + "/keyed.sqlite 'CREATE TABLE src(id INTEGER, day INTEGER, name TEXT);' "
      "'.mode csv' '.import " + dir + "/keyed.csv src'");
}

void SqliteKeyed(const std::string& dir) {
  // WITHOUT ROWID keeps the rows in the primary-key B-tree itself.
  Run("sqlite3 " + dir + "/keyed.sqlite 'CREATE TABLE k(id INTEGER, day INTEGER, name TEXT, "
      "PRIMARY KEY(id, day, name)) WITHOUT ROWID; INSERT INTO k SELECT id, day, name FROM src;'");
}

// Reads append.db written by ours-append, so that mode must have run in DIR first; the checksum
// goes to stderr so stdout keeps only the timing line.
void OursScan(const std::string& dir) {
  std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(Win(dir + "/append.db")));
  std::unique_ptr<te::Cursor> c = t->Scan();
  te::Record r;
  long long sum = 0;
  int n = 0;
  while (c->Next(&r)) {
    // Adds both Longs and the text length so the result can be compared with pxlib-scan's
    // checksum.
    sum += r[0].As<std::int64_t>() + r[1].As<std::int64_t>() + r[2].As<QString>().size();
    ++n;
  }
  if (n != kRecords) std::exit(1);
  std::fprintf(stderr, "checksum %lld\n", sum);
}

// Opens append.db, the file our engine wrote, not pxappend.db, so both scans read the same bytes.
void PxlibScan(const std::string& dir) {
  pxdoc_t* doc = PX_new();
  if (PX_open_file(doc, (dir + "/append.db").c_str()) < 0) std::exit(1);
  const int n = PX_get_num_records(doc);
  char rec[28];
  long long sum = 0;
  for (int i = 0; i < n; ++i) {
    if (PX_get_record(doc, i, rec) == nullptr) std::exit(1);
    long a = 0, b = 0;
    char* text = nullptr;
    PX_get_data_long(doc, rec, 4, &a);
    PX_get_data_long(doc, rec + 4, 4, &b);
    // Text counts only when pxlib returns a positive result and a buffer, which is then freed with
    // the document's allocator.
    if (PX_get_data_alpha(doc, rec + 8, 20, &text) > 0 && text != nullptr) {
      sum += static_cast<long long>(std::strlen(text));
      doc->free(doc, text);
    }
    sum += a + b;
  }
  if (n != kRecords) std::exit(1);
  std::fprintf(stderr, "checksum %lld\n", sum);
  PX_close(doc);
  PX_delete(doc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine_bench MODE DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  platform::ScopedEnvironment env("", dir);
  // When prepare is present it runs before the clock starts; only run is timed.
  struct Mode { const char* name; void (*prepare)(const std::string&); void (*run)(const std::string&); };
  const Mode modes[] = {
      {"ours-append", nullptr, OursAppend},   {"pxlib-append", nullptr, PxlibAppend},
      {"sqlite-append", SqliteAppendPrepare, SqliteAppend},
      {"ours-keyed", nullptr, OursKeyed},     {"sqlite-keyed", SqliteKeyedPrepare, SqliteKeyed},
      {"ours-scan", nullptr, OursScan},       {"pxlib-scan", nullptr, PxlibScan},
  };
  for (const Mode& m : modes) {
    if (mode != m.name) continue;
    if (m.prepare) m.prepare(dir);
    const auto start = std::chrono::steady_clock::now();
    m.run(dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    // ru_maxrss is the peak for the whole process, in kilobytes on Linux, so the untimed
    // preparation counts toward it too.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);
    return 0;
  }
  // A name matching no entry returns 2, the same as a wrong argument count.
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
