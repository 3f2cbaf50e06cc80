// "Restruct Kassa" killed before each of its file operations in turn (a power
// cut, a killed process): the run goes on in a child process that ends itself
// with SIGKILL at that point. Afterwards the sales table is complete old or
// complete new, or a replacement is half done and marked by its aside files;
// pressing the button in the window then ends exactly as an uninterrupted run
// does, every sale kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "platform/faults.h"
#include "tables/dataset.h"
#include "tables/kassa/restructure.h"
#include "tests/faults/window_sweep.h"

namespace {

using faulttest::Snapshot;
using namespace windowsweep;

const QString kDir = QStringLiteral("C:\\Morvalla");

// Runs the restructure in a child process killed before its file operation
// `n`; false when the run ended before reaching it.
bool RunKilledBefore(long n) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::FaultInjector::Reset();
    platform::FaultInjector::Observe([n](platform::FileOp, long counted) {
      if (counted == n) kill(getpid(), SIGKILL);
    });
    try {
      tables::TQuery query(QStringLiteral("Query1"));
      tables::kassa::Restructure(query, platform::Folder::Resolve(kDir), [](const QStringList& lines) { return lines.join(u'\n'); });
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the run failed without a kill";
  return false;
}

using SaleKey = std::tuple<std::int64_t, QDate, QString>;

std::set<SaleKey> KeysIn(const std::vector<te::Record>& records) {
  std::set<SaleKey> keys;
  for (const te::Record& r : records) keys.insert({r[0].As<std::int64_t>(), r[1].As<QDate>(), r[2].As<QString>()});
  return keys;
}

TEST_F(HandlerSweep, RestructKassaKilledAtEachFileOperation) {
  const std::vector<tables::kassa::Sale> sales = WriteSomeKassa();
  std::set<SaleKey> saleKeys;
  for (const auto& s : sales) saleKeys.insert({s.kassanr, s.datum, s.vara});
  Close();
  const Snapshot before = Files(Folder());

  // The run uninterrupted, in the window.
  const Snapshot after = PressInFreshWindow(&app::TForm2::Button8Click);
  ASSERT_EQ(KeysIn(ReadTable(kDir + QStringLiteral("\\Kassa.DB"))), saleKeys);
  const Snapshot oldKassa = Only(before, IsKassaFile);
  const Snapshot newKassa = Only(after, IsKassaFile);

  long kills = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(::testing::Message() << "killed before file operation " << n);
    faulttest::RestoreSnapshot(Folder(), before);
    if (!RunKilledBefore(n)) break;
    ++kills;

    const Snapshot now = Files(Folder());
    const Snapshot kassa = Only(now, IsKassaFile);
    if (Only(now, IsAsideFile).empty()) {
      EXPECT_TRUE(kassa == oldKassa || kassa == newKassa)
          << "old:" << faulttest::DescribeDifference(oldKassa, kassa)
          << "\nnew:" << faulttest::DescribeDifference(newKassa, kassa);
    }
    ExpectOnlyKassaFilesChanged(now, before);

    ExpectNextPressEndsAs(&app::TForm2::Button8Click, after);
  }
  EXPECT_GT(kills, 20);
  RecordProperty("kills", static_cast<int>(kills));
}

}  // namespace
