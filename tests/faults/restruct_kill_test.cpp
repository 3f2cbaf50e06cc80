// "Restruct Kassa" killed before each system call of the run that changes a
// file (a power cut, a killed process): the run goes on in a child process
// that ends itself with SIGKILL at that point. The next open of the sales
// table then finds it complete old or complete new; pressing the button in
// the window ends exactly as an uninterrupted run does, every sale kept and
// nothing of the killed run left in the folder.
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
#include "tables/engine/file_change.h"
#include "tests/faults/window_sweep.h"
#include "tests/support/kill_at_call.h"
#include "tests/support/win_names.h"

namespace {

using faulttest::Snapshot;
using namespace windowsweep;

const QString kDir = QStringLiteral("C:\\Morvalla");

// Runs the restructure in a child process killed before its n-th changing
// system call; false when the run ended before reaching it.
bool RunKilledBefore(long n) {
  const testsupport::KillOutcome outcome = testsupport::RunKilledBeforeCall(n, [] {
    tables::TQuery query(QStringLiteral("Query1"));
    tables::kassa::Restructure(query, testsupport::WinFolder(kDir),
                               [](const QStringList& lines) { return lines.join(u'\n'); });
  });
  EXPECT_NE(outcome, testsupport::KillOutcome::kFailed) << "the run failed without a kill";
  return outcome == testsupport::KillOutcome::kKilled;
}

using SaleKey = std::tuple<std::int64_t, QDate, QString>;

std::set<SaleKey> KeysIn(const std::vector<te::Record>& records) {
  std::set<SaleKey> keys;
  for (const te::Record& r : records) keys.insert({r[0].As<std::int64_t>(), r[1].As<QDate>(), r[2].As<QString>()});
  return keys;
}

TEST_F(HandlerSweep, RestructKassaKilledAtEachChangingCall) {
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
    SCOPED_TRACE(::testing::Message() << "killed before changing call " << n);
    faulttest::RestoreSnapshot(Folder(), before);
    if (!RunKilledBefore(n)) break;
    ++kills;

    // The next open of Kassa finishes or undoes what the kill left of it.
    te::RecoverFileChange(testsupport::WinFile(kDir + QStringLiteral("\\Kassa.DB")));
    const Snapshot now = Files(Folder());
    const Snapshot kassa = Only(now, IsKassaFile);
    EXPECT_TRUE(kassa == oldKassa || kassa == newKassa)
        << "old:" << faulttest::DescribeDifference(oldKassa, kassa)
        << "\nnew:" << faulttest::DescribeDifference(newKassa, kassa);
    for (const auto& [name, bytes] : now) EXPECT_FALSE(name.starts_with("Kassa.") && IsChangeFile(name)) << name;
    ExpectOnlyKassaFilesChanged(now, before);

    ExpectNextPressEndsAs(&app::TForm2::Button8Click, after);
  }
  EXPECT_GT(kills, 50);
  RecordProperty("kills", static_cast<int>(kills));
}

}  // namespace
