// tablecheck [--repair] [--password PW] FILE.DB
//
// Checks a table and all its companion files (tables/engine/table_check.h)
// and prints one line per finding, or "ok" when there is none. Exit status:
// 0 without findings, 1 with findings or on an error (its message on
// stderr), 2 for wrong usage.
//
// --repair rebuilds every index found damaged or stale from the data
// records, beside its file and renamed into place, while holding the table
// against every other program; it never changes the data records. It prints
// the findings, one "<file>: rebuilt" line per index, then checks again and
// prints that result; the exit status is that of the second check. Damaged
// data is reported, not repaired.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

#include "platform/winpath.h"
#include "tables/engine/table_check.h"
#include "tools/support/host_files.h"

namespace te = tables::engine;

namespace {

int Usage() {
  std::fputs("usage: tablecheck [--repair] [--password PW] FILE.DB\n", stderr);
  return 2;
}

void Print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// Prints the findings; true when there are none.
bool Report(const te::TableCheck& check) {
  for (const QString& finding : check.findings) Print(finding);
  if (check.findings.isEmpty()) Print(QStringLiteral("ok"));
  return check.findings.isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  QString password;
  bool repair = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--password" && i + 1 < argc) {
      password = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--repair") {
      repair = true;
    } else if (file.empty() && !arg.empty() && arg[0] != '-') {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  return tools::RunOnHostFile(file, [&](const platform::FilePath& name) {
    te::TableCheck check = te::CheckTable(name, password);
    if (!repair || check.findings.isEmpty()) return Report(check) ? 0 : 1;
    for (const QString& finding : check.findings) Print(finding);
    if (!check.dataIntact) {
      Print(name.Leaf() +
            QStringLiteral(": the data records are damaged; no index was rebuilt"));
      return 1;
    }
    for (const QString& rebuilt : te::RepairIndexes(name, password, check)) {
      Print(platform::winpath::FileName(rebuilt) + QStringLiteral(": rebuilt"));
    }
    return Report(te::CheckTable(name, password)) ? 0 : 1;
  });
}
