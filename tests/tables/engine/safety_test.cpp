// A write that fails part-way leaves the old table or the new one: a failed
// write is undone. When the undoing fails too (a disk that fails every
// write from some point on, like a killed process) the table may read as an
// error instead, and the failure says that the table may be damaged; never
// records that are wrong or half written.
#include <gtest/gtest.h>

#include <functional>

#include "platform/faults.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"

namespace te = tables::engine;
using enginetest::Field;
using enginetest::ReadAll;
using platform::FaultInjector;
using platform::FileOp;

namespace {

const QString kName = QStringLiteral("C:\\S.DB");
const QString kNotUndone = QStringLiteral("The failed write could not be undone; the table may be damaged.");

te::Record Row(int i) { return {i * 2, QStringLiteral("record %1").arg(i)}; }

struct Outcome {
  int oldTable = 0, newTable = 0, errors = 0;
  int saidNotUndone = 0;  // of the old tables: said "may be damaged" (the undo failed too)
};

// Arms the fault of attempt n.
using Arm = std::function<void(long n)>;

Arm NthOf(FileOp op) {
  return [op](long n) { FaultInjector::FailNthOf(op, n, platform::kErrorDiskFull); };
}

// Every file operation from the n-th on fails.
void From(long n) { FaultInjector::FailFrom(n, platform::kErrorDiskFull); }

// Stores `before` records, then adds `after` more with the fault of attempt
// n = 1, 2, ... armed until an attempt succeeds; checks what each attempt
// leaves behind.
Outcome AddUnderFaults(testsupport::TempLayout& layout, int keyFields, const std::vector<int>& before,
            const std::vector<int>& after, const Arm& arm) {
  te::TableDef def;
  def.fields = {Field("Id", te::FieldType::kLong), Field("Text", te::FieldType::kAlpha, 200)};
  def.keyFields = keyFields;
  te::Table::Create(kName, def);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(kName, te::OpenOptions{true, {}});
    for (int i : before) t->Add(Row(i));
    t->Close();
  }
  const std::vector<te::Record> oldRows = ReadAll(kName);
  const QByteArray db = layout.ReadFile("S.DB");
  const QByteArray px = keyFields ? layout.ReadFile("S.PX") : QByteArray();
  Outcome outcome;
  for (int n = 1;; ++n) {
    layout.WriteFile("S.DB", db);
    if (keyFields) layout.WriteFile("S.PX", px);
    bool failed = false;
    QString failure;
    {
      std::unique_ptr<te::Table> t = te::Table::Open(kName, te::OpenOptions{true, {}});
      for (int i : after) t->Add(Row(i));
      platform::ScopedFaultReset reset;
      arm(n);
      try {
        t->Flush();
      } catch (const te::EDBEngineError& e) {
        failed = true;
        failure = e.Message();
      }
    }
    std::vector<te::Record> rows;
    try {
      rows = ReadAll(kName);
    } catch (const te::EDBEngineError& e) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(e.ErrorCode(), te::kFileCorrupt) << e.Message().toStdString();
      // The failure said so: not only the new records may be lost.
      EXPECT_TRUE(failure.endsWith(kNotUndone)) << "write " << n << ": " << failure.toStdString();
      ++outcome.errors;
      continue;
    }
    outcome.saidNotUndone += failure.endsWith(kNotUndone);
    if (rows == oldRows) {
      EXPECT_TRUE(failed) << "write " << n;
      ++outcome.oldTable;
    } else {
      EXPECT_EQ(rows.size(), before.size() + after.size()) << "write " << n;
      ++outcome.newTable;
    }
    if (!failed) break;
  }
  return outcome;
}

std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int i = from; i < to; i += step) v.push_back(i);
  return v;
}

TEST(SafetyTest, FailedAppendLeavesOldTable) {
  testsupport::TempLayout layout;
  const Outcome o = AddUnderFaults(layout, 0, Range(0, 100), Range(100, 250), NthOf(FileOp::kWrite));
  EXPECT_GT(o.oldTable, 0);
  EXPECT_EQ(o.errors, 0);
  EXPECT_EQ(o.saidNotUndone, 0);
  EXPECT_EQ(o.newTable, 1);
}

TEST(SafetyTest, AppendOnFailingDiskLeavesOldTableOrError) {
  testsupport::TempLayout layout;
  const Outcome o = AddUnderFaults(layout, 0, Range(0, 100), Range(100, 250), From);
  EXPECT_GT(o.oldTable, 0);
  EXPECT_GT(o.errors, 0);
  EXPECT_EQ(o.newTable, 1);
}

TEST(SafetyTest, FailedKeyedMergeLeavesOldTable) {
  testsupport::TempLayout layout;
  for (FileOp op : {FileOp::kWrite, FileOp::kRename}) {
    const Outcome o = AddUnderFaults(layout, 1, Range(0, 300, 2), Range(1, 200, 2), NthOf(op));
    EXPECT_GT(o.oldTable, 0);
    EXPECT_EQ(o.errors, 0);
    EXPECT_EQ(o.saidNotUndone, 0);
    EXPECT_EQ(o.newTable, 1);
    platform::DeleteFile(kName);
    platform::DeleteFile(QStringLiteral("C:\\S.PX"));
  }
}

TEST(SafetyTest, KeyedMergeOnFailingDiskLeavesOldTableOrError) {
  testsupport::TempLayout layout;
  const Outcome o = AddUnderFaults(layout, 1, Range(0, 300, 2), Range(1, 200, 2), From);
  EXPECT_GT(o.oldTable, 0);
  EXPECT_GT(o.errors, 0);
  EXPECT_EQ(o.newTable, 1);
}

}  // namespace
