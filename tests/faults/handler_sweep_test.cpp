// "Skapa Tangenter" and "Restruct Kassa" pressed in the window, with each file
// operation of the run failing in turn. For every injection: the program goes
// on, the failure display shows one failure of the kind the failed operation
// calls for and no success message, the files are in a state the run allows
// (checked after the window is closed, as the operator would leave it), and
// pressing the button once more without faults ends as a run without faults
// does, with nothing lost. The one failure that may go unseen is the removal
// of what a change of a table's files leaves once the new files are in
// place (or the closing of its journal, synced long before): the run then
// ends as without faults, beside the left-overs, which the next open of the
// table removes.
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/InstallU.h"
#include "app/messages/failure_display.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "tests/faults/sweep.h"
#include "tests/faults/window_sweep.h"

namespace {

using faulttest::Snapshot;
using namespace windowsweep;
using platform::FileOp;

// ------------------------------------------------------------ Skapa Tangenter

const QByteArray kKeyText = "1,1,Kaffe\r\n1,2,Te\r\n2,1,Prinsesst\xe5rta\r\n2,2,Sm\xf6rg\xe5s\r\n3,$A,Kaka\r\n";

std::vector<te::Record> KeyRecords() {
  return {{std::int64_t{1}, std::int64_t{1}, QStringLiteral("Kaffe")},
          {std::int64_t{1}, std::int64_t{2}, QStringLiteral("Te")},
          {std::int64_t{2}, std::int64_t{1}, QStringLiteral("Prinsesstårta")},
          {std::int64_t{2}, std::int64_t{2}, QStringLiteral("Smörgås")},
          {std::int64_t{3}, std::int64_t{10}, QStringLiteral("Kaka")}};
}

TEST_F(HandlerSweep, SkapaTangenter) {
  // An earlier build of another key text is there to be replaced.
  WriteKeys("9,9,Gammal\r\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  WriteKeys(kKeyText);
  Close();
  const Snapshot before = Files(Folder());

  const Snapshot after = PressInFreshWindow(&app::TForm2::Button6Click);
  ASSERT_EQ(ReadTable(QStringLiteral("C:\\Morvalla\\Tangenter.DB")), KeyRecords());

  faulttest::Sweep sweep;
  sweep.prepare = [&] { RestoreAndReopen(before); };
  sweep.operation = [&] { Click6(); };
  sweep.check = [&](const faulttest::Injection& injection, const std::exception_ptr& failure) {
    EXPECT_FALSE(failure) << "a failure left the event dispatch";
    Close();
    const Snapshot now = Files(Folder());
    if (failures_.isEmpty()) {
      EXPECT_TRUE(injection.op == FileOp::kDelete || injection.op == FileOp::kClose) << "a failure went unreported";
      EXPECT_EQ(Without(now, {IsChangeFile}), after) << faulttest::DescribeDifference(after, now);
      ExpectNextPressEndsAs(&app::TForm2::Button6Click, after);
      return;
    }
    const QString text = TheOneFailure();
    const bool inOut =
        text == messages::FailureText(std::make_exception_ptr(platform::EInOutError(static_cast<int>(injection.code))));
    EXPECT_TRUE(IsEngineFileFailure(text) || inOut ||
                text.startsWith(QStringLiteral("Table files could not be replaced.")))
        << text.toStdString();
    if (inOut) {
      // Reading the key text: its open, its reads and its close.
      EXPECT_TRUE(injection.op == FileOp::kOpen || injection.op == FileOp::kRead ||
                  injection.op == FileOp::kClose);
    }

    // The key text untouched; the key table as before, or the new table
    // holding the first records of the text; nothing else.
    Snapshot others = now;
    Snapshot othersBefore = before;
    others.erase("Tangenter.DB");
    othersBefore.erase("Tangenter.DB");
    EXPECT_EQ(others, othersBefore) << faulttest::DescribeDifference(othersBefore, others);
    const auto table = now.find("Tangenter.DB");
    ASSERT_NE(table, now.end());
    if (table->second != before.at("Tangenter.DB")) {
      const std::vector<te::Record> stored = ReadTable(QStringLiteral("C:\\Morvalla\\Tangenter.DB"));
      const std::vector<te::Record> all = KeyRecords();
      EXPECT_LE(stored.size(), all.size());
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), all.begin(),
                             all.begin() + static_cast<long>(std::min(stored.size(), all.size()))));
    }

    // The next press builds the whole table.
    ExpectNextPressEndsAs(&app::TForm2::Button6Click, after);
  };
  EXPECT_GT(faulttest::RunSweep(sweep), 10);
}

// ------------------------------------------------------------ Restruct Kassa

TEST_F(HandlerSweep, RestructKassa) {
  const std::vector<tables::kassa::Sale> sales = WriteSomeKassa();
  Close();
  const Snapshot before = Files(Folder());
  const Snapshot after = PressInFreshWindow(&app::TForm2::Button8Click);
  ASSERT_EQ(ReadTable(QStringLiteral("C:\\Morvalla\\Kassa.DB")).size(), sales.size());
  const Snapshot oldKassa = Only(before, IsKassaFile);
  const Snapshot newKassa = Only(after, IsKassaFile);
  ASSERT_NE(oldKassa, newKassa);

  faulttest::Sweep sweep;
  sweep.prepare = [&] { RestoreAndReopen(before); };
  sweep.operation = [&] { Run(&app::TForm2::Button8Click); };
  sweep.check = [&](const faulttest::Injection& injection, const std::exception_ptr& failure) {
    EXPECT_FALSE(failure) << "a failure left the event dispatch";
    Close();
    const Snapshot now = Files(Folder());
    if (failures_.isEmpty()) {
      EXPECT_TRUE(injection.op == FileOp::kDelete || injection.op == FileOp::kClose) << "a failure went unreported";
      EXPECT_EQ(Without(now, {IsChangeFile}), after) << faulttest::DescribeDifference(after, now);
      ExpectNextPressEndsAs(&app::TForm2::Button8Click, after);
      return;
    }
    const QString text = TheOneFailure();
    if (text.startsWith(QStringLiteral("Table files could not be replaced."))) {
      EXPECT_TRUE(text.contains(platform::SysErrorMessage(injection.code))) << text.toStdString();
    } else {
      EXPECT_TRUE(IsEngineFileFailure(text)) << text.toStdString();
    }

    // Kassa complete old or complete new; the scratch table as the engine
    // left it; nothing of an unfinished change; nothing else touched.
    const Snapshot kassa = Only(now, IsKassaFile);
    EXPECT_TRUE(kassa == oldKassa || kassa == newKassa)
        << "old:" << faulttest::DescribeDifference(oldKassa, kassa)
        << "\nnew:" << faulttest::DescribeDifference(newKassa, kassa);
    EXPECT_TRUE(Only(now, IsChangeFile).empty()) << faulttest::DescribeDifference({}, Only(now, IsChangeFile));
    ExpectOnlyKassaFilesChanged(now, before);

    ExpectNextPressEndsAs(&app::TForm2::Button8Click, after);
  };
  EXPECT_GT(faulttest::RunSweep(sweep), 20);
}

}  // namespace
