// Creating a table and storing records through the engine, with each file
// operation failing in turn. Each step either completes or leaves the files
// exactly as the step before left them, and the failure is the engine's error
// for a failed file-system call (or a replacement of files that failed),
// carrying the system's code. A removal that fails once the new files are in
// place fails nothing: what it leaves goes at the next open of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/exceptions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/table.h"
#include "tests/faults/sweep.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
using faulttest::Snapshot;
using platform::FileOp;

const QString kName = QStringLiteral("C:\\Data\\Kassa");

// The files of the data folder, with the creation time in .DB headers
// cleared: tables made a second apart differ there and nowhere else.
Snapshot Files(const std::string& folder) {
  Snapshot files = faulttest::TakeSnapshot(folder);
  for (auto& [name, bytes] : files) {
    const int at = te::format::kModifiedTime;
    if (name.ends_with(".DB") && bytes.size() >= at + 4) bytes.replace(at, 4, QByteArray(4, '\0'));
  }
  return files;
}

te::Record Row(int id) { return {id, QStringLiteral("vara %1").arg(id)}; }

// Create; one Insert; twenty records added and flushed at once (for a keyed
// table between and around the stored ones, so blocks split); close.
// `*steps` counts the steps completed.
te::TableDef Definition(int keyFields) {
  te::TableDef def;
  def.fields = {te::FieldDef{QStringLiteral("Id"), te::FieldType::kLong, 0},
                 te::FieldDef{QStringLiteral("Vara"), te::FieldType::kAlpha, 200}};
  def.keyFields = keyFields;
  return def;
}

void CreateAndStore(int keyFields, int* steps) {
  *steps = 0;
  te::Table::Create(testsupport::WinFile(kName), Definition(keyFields));
  ++*steps;
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
  table->Insert(Row(10));
  ++*steps;
  for (int i = 0; i < 20; ++i) table->Add(Row(39 - 2 * i));
  table->Flush();
  ++*steps;
  table->Close();
  ++*steps;
}

class TableSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(TableSweepTest, EachStepCompletesOrLeavesTheFilesAsBefore) {
  const int keyFields = GetParam();
  testsupport::TempLayout layout;
  layout.WriteFile("Data/Other.DB", "not touched");
  const std::string folder = layout.Host("Data");
  const Snapshot before = Files(folder);

  // The files after each completed step, from a run without faults.
  std::vector<Snapshot> states = {before};
  {
    te::Table::Create(testsupport::WinFile(kName), Definition(keyFields));
    states.push_back(Files(folder));
    std::unique_ptr<te::Table> table =
        te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    table->Insert(Row(10));
    states.push_back(Files(folder));
    for (int i = 0; i < 20; ++i) table->Add(Row(39 - 2 * i));
    table->Flush();
    states.push_back(Files(folder));
    table->Close();
    states.push_back(Files(folder));
  }

  int steps = 0;
  faulttest::Sweep sweep;
  sweep.prepare = [&] { faulttest::RestoreSnapshot(folder, before); };
  sweep.operation = [&] { CreateAndStore(keyFields, &steps); };
  sweep.check = [&](const faulttest::Injection& injection, const std::exception_ptr& failure) {
    const Snapshot now = Files(folder);
    if (!failure) {
      Snapshot withoutLeftOvers = now;
      std::erase_if(withoutLeftOvers, [](const auto& file) { return file.first.ends_with("~journal") || file.first.ends_with("~old"); });
      EXPECT_TRUE(withoutLeftOvers == now || injection.op == FileOp::kDelete) << "left by a failed " << faulttest::Describe(injection);
      EXPECT_EQ(withoutLeftOvers, states.back()) << "differences:" << faulttest::DescribeDifference(states.back(), now);
      te::Table::Open(testsupport::WinFile(kName));
      EXPECT_EQ(Files(folder), states.back()) << "after the next open";
      return;
    }
    ASSERT_LT(steps + 1, static_cast<int>(states.size()));
    EXPECT_TRUE(now == states[steps] || now == states[steps + 1])
        << "step " << steps + 1 << " failed; differences from the state before it:"
        << faulttest::DescribeDifference(states[steps], now);
    try {
      std::rethrow_exception(failure);
    } catch (const te::EDBEngineError& e) {
      const std::uint16_t code = e.ErrorCode();
      EXPECT_TRUE(code == te::kReadFailure || code == te::kWriteFailure || code == te::kOpenFailure ||
                  code == te::kReplaceFailed)
          << e.Message().toStdString();
      const auto& entries = e.Entries();
      EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.nativeCode == static_cast<std::int32_t>(injection.code);
      })) << e.Message().toStdString();
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << "not an engine error: " << e.Message().toStdString();
    }
  };
  EXPECT_GT(faulttest::RunSweep(sweep), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, TableSweepTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Keyed" : "Unkeyed"; });

}  // namespace
