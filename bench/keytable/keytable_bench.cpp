// C-build: "Skapa Tangenter" (Button6Click, the closing box answered by a
// stand-in) on a 1,000,000-line "Tangenter.txt", against `sqlite3` importing
// the same file as CSV into a table (`.import`). Target: at most 0.5 x; peak
// memory independent of the file's size (under 64 MB for this file).
// C-grid: "Visa Tangenter.DB" (Button7Click) until the grid has painted, on
// a 1,000,000-record key table against a 1,000-record one. Target: at most
// 1.5 x.
//
// Usage: bench_keytable build LINES   prints "seconds peak-kB" of one build
//        bench_keytable sqlite LINES  prints "seconds" of one sqlite3 import
//        bench_keytable grid          prints "ms-1k ms-1M" (medians)
// Each measurement runs in its own process (peak memory is the process's);
// bench/keytable/run prints the table. Writing the text file is not timed.
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench/support/bench_window.h"

extern char** environ;

namespace {

using benchsupport::Seconds;
using benchsupport::Window;
using benchsupport::WriteKeyTexts;

std::string TempFolder() { return benchsupport::TempFolder("keytable-bench"); }

bool RunSqlite(const std::string& db, const std::string& csv) {
  const std::string import = ".import " + csv + " t";
  const char* argv[] = {"sqlite3", db.c_str(), "CREATE TABLE t(Kassanr INTEGER, Tangent INTEGER, Vara TEXT);",
                        ".mode csv", import.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Build(long lines) {
  const std::string folder = TempFolder();
  WriteKeyTexts(folder + "/Tangenter.txt", lines);
  double seconds = 0;
  {
    Window w(folder);
    seconds = Seconds([&] { w.form.Button6Click(); });
    if (w.form.Table1.RecordCount() != lines) std::fprintf(stderr, "wrong record count\n");
  }
  std::filesystem::remove_all(folder);
  std::printf("%.3f %ld\n", seconds, benchsupport::PeakKb());
  return 0;
}

int Sqlite(long lines) {
  const std::string folder = TempFolder();
  WriteKeyTexts(folder + "/Tangenter.txt", lines);
  const double seconds = Seconds([&] {
    if (!RunSqlite(folder + "/t.sqlite", folder + "/Tangenter.txt")) std::fprintf(stderr, "sqlite3 failed\n");
  });
  std::filesystem::remove_all(folder);
  std::printf("%.3f\n", seconds);
  return 0;
}

// Median of `runs` shows of the grid: click to show, paint, click to hide.
double GridMillis(Window& w, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    times.push_back(1000 * Seconds([&] {
      w.form.Button7Click();
      w.form.DBGrid1->repaint();
    }));
    w.form.Button7Click();
    QApplication::processEvents();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int Grid() {
  double ms[2] = {0, 0};
  const long sizes[2] = {1000, 1000000};
  for (int k = 0; k < 2; ++k) {
    const std::string folder = TempFolder();
    WriteKeyTexts(folder + "/Tangenter.txt", sizes[k]);
    {
      Window w(folder);
      w.form.Button6Click();
      ms[k] = GridMillis(w, 51);
      if (w.form.Query1.RecordCount() != sizes[k]) std::fprintf(stderr, "wrong row count\n");
    }
    std::filesystem::remove_all(folder);
  }
  std::printf("%.2f %.2f\n", ms[0], ms[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app::TApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
  if (mode == "build") return Build(lines);
  if (mode == "sqlite") return Sqlite(lines);
  if (mode == "grid") return Grid();
  std::fprintf(stderr, "usage: bench_keytable build|sqlite LINES | grid\n");
  return 2;
}
