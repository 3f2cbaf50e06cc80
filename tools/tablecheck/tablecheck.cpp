// morvalla-tablecheck [--repair] [--password=PW] TABLE.DB|FOLDER
//
// Checks a table and all its companion files (tables/engine/table_check.h)
// and prints one line per finding, or "ok" when there is none. Given a
// folder, checks every table in it (each file ending in ".DB" in any letter
// case) in name order, a table without findings as "<name>: ok". Exit
// status: 0 without findings, 1 with findings or on an error (its message on
// stderr), 2 for wrong usage; for a folder the worst of its tables.
//
// --repair finishes an interrupted change of the table's files, rebuilds
// every index found damaged, stale or missing beside its partner from the
// data records and removes what interrupted writes left, as one change of
// the table's files, while holding the table against every other program; it
// never changes the data records. It prints the findings, one "<file>:
// removed" line per left-over and one "<file>: rebuilt" per index, then checks again and
// prints that result; the exit status is that of the second check. Damaged
// data is reported, not repaired. In a folder it does so table by table, and
// a table it cannot check or mend does not stop the others.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/table_check.h"
#include "tools/support/command_line.h"
#include "tools/support/host_files.h"

namespace te = tables::engine;

namespace {

const tools::ToolText kText = {
    "morvalla-tablecheck", "[--repair] [--password=PW] TABLE.DB|FOLDER",
    "Check a Paradox table of the Morvalla suite and all its companion files:\n"
    "the blocks and records, the blob file (.MB), the primary index (.PX) and\n"
    "every secondary index (.X?? and .Y??, .XG? and .YG?). Given a FOLDER, check\n"
    "every table in it (each .DB file, in any letter case).\n"
    "\n"
    "  --repair         rebuild every damaged or stale index from the data\n"
    "                   records (never the records themselves); a table that\n"
    "                   another program has open is left alone\n"
    "  --password=PW    the password of encrypted tables\n"
    "  --help           display this help and exit\n"
    "  --version        output version information and exit\n"
    "\n"
    "Prints one line per finding, naming the file, or \"ok\"; for a folder\n"
    "\"TABLE.DB: ok\" or the findings of each table.\n"
    "Exit status: 0 without findings, 1 with findings or on an error, 2 for\n"
    "wrong usage; for a folder, the worst of its tables.\n"
    "\n"
    "Manual page: man morvalla-tablecheck\n"};

struct Options {
  bool repair = false;
  QString password;
};

void Print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// Prints the findings, or `okLine` when there are none; the exit status.
int Report(const te::TableCheck& check, const QString& okLine) {
  for (const QString& finding : check.findings) Print(finding);
  if (check.findings.isEmpty()) Print(okLine);
  return check.findings.isEmpty() ? 0 : 1;
}

int CheckTable(const platform::FilePath& db, const Options& options, const QString& okLine) {
  te::TableCheck check = te::CheckTable(db, options.password);
  if (!options.repair || check.findings.isEmpty()) return Report(check, okLine);
  for (const QString& finding : check.findings) Print(finding);
  if (!check.dataIntact) {
    Print(db.Leaf() + QStringLiteral(": the data records are damaged; no index was rebuilt"));
    return 1;
  }
  const te::Repair repair = te::RepairIndexes(db, options.password, check);
  for (const QString& removed : repair.removed) {
    Print(platform::winpath::FileName(removed) + QStringLiteral(": removed"));
  }
  for (const QString& rebuilt : repair.rebuilt) {
    Print(platform::winpath::FileName(rebuilt) + QStringLiteral(": rebuilt"));
  }
  return Report(te::CheckTable(db, options.password), okLine);
}

bool IsTableName(const QString& name) {
  return name.size() > 3 && name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive);
}

// A failure's message on one line, after the name of its table: the lines
// that name the file again are left out.
QString OneLine(const QString& message) {
  QStringList kept;
  for (const QString& line : message.split(u'\n', Qt::SkipEmptyParts)) {
    if (!line.startsWith(QStringLiteral("File: "))) kept << line.trimmed();
  }
  return kept.join(u' ');
}

// Every table of `folder`, in name order regardless of letter case; a
// failure of one is its line on stderr, and the next table follows.
int CheckFolder(const platform::Folder& folder, const Options& options) {
  std::vector<platform::DirEntry> entries;
  const platform::ErrorCode rc = platform::ListDirectory(folder.Itself(), &entries);
  if (rc != platform::kOk) throw platform::EInOutError::ForFile(rc, folder.Path());
  QStringList tables;
  for (const platform::DirEntry& entry : entries) {
    if (!entry.isDirectory && IsTableName(entry.name)) tables << entry.name;
  }
  if (tables.isEmpty()) {
    std::fprintf(stderr, "%s: no tables (*.DB) in the folder\n", folder.Path().toUtf8().constData());
    return 1;
  }
  std::sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  int worst = 0;
  for (const QString& name : tables) {
    int status = 1;
    try {
      status = CheckTable(folder.File(name), options, name + QStringLiteral(": ok"));
    } catch (const platform::Exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), OneLine(e.Message()).toUtf8().constData());
    }
    worst = std::max(worst, status);
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::CommandLine line =
      tools::ReadCommandLine(argc, argv, kText, {{"repair", false}, {"password", true}}, 1);
  if (line.exitStatus >= 0) return line.exitStatus;
  Options options;
  options.repair = line.Has("repair");
  if (line.Has("password")) options.password = QString::fromLocal8Bit(line.options.at("password"));
  return tools::RunOnHostFileOrFolder(
      line.operands[0],
      [&](const platform::FilePath& db) { return CheckTable(db, options, QStringLiteral("ok")); },
      [&](const platform::Folder& folder) { return CheckFolder(folder, options); });
}
