// A write that fails part-way leaves the old table or the new one: a failed
// write is undone. When the undoing fails too (a disk that fails every
// write from some point on) the next open finishes or undoes the write from
// its journal: never an error, never records that are wrong or half written.
// A write whose commit was written but could not be confirmed may be
// finished so although it was reported as failed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/faults.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::Field;
using enginetest::ReadAll;
using platform::FaultInjector;
using platform::FileOp;

namespace {

const QString kName = QStringLiteral("C:\\S.DB");

te::Record Row(int i) { return {i * 2, QStringLiteral("record %1").arg(i)}; }

struct Outcome {
  int oldTable = 0, newTable = 0, errors = 0;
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
  te::Table::Create(testsupport::WinFile(kName), def);
  {
    std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
    for (int i : before) t->Add(Row(i));
    t->Close();
  }
  const std::vector<te::Record> oldRows = ReadAll(testsupport::WinFile(kName));
  const QByteArray db = layout.ReadFile("S.DB");
  const QByteArray px = keyFields ? layout.ReadFile("S.PX") : QByteArray();
  Outcome outcome;
  for (int n = 1;; ++n) {
    layout.WriteFile("S.DB", db);
    if (keyFields) layout.WriteFile("S.PX", px);
    bool failed = false;
    {
      std::unique_ptr<te::Table> t = te::Table::Open(testsupport::WinFile(kName), te::OpenOptions{true, {}});
      for (int i : after) t->Add(Row(i));
      platform::ScopedFaultReset reset;
      arm(n);
      try {
        t->Flush();
      } catch (const te::EDBEngineError&) {
        failed = true;
      }
    }
    std::vector<te::Record> rows;
    try {
      rows = ReadAll(testsupport::WinFile(kName));
    } catch (const te::EDBEngineError& e) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(e.ErrorCode(), te::kFileCorrupt) << e.Message().toStdString();
      ++outcome.errors;
      continue;
    }
    if (rows == oldRows) {
      EXPECT_TRUE(failed) << "write " << n;
      ++outcome.oldTable;
    } else {
      EXPECT_EQ(rows.size(), before.size() + after.size()) << "write " << n;
      ++outcome.newTable;
    }
    for (const char* left : {"S.DB~journal", "S.PX~new", "S.PX~old"}) EXPECT_FALSE(layout.Exists(left)) << left;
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
  EXPECT_EQ(o.newTable, 1);
}

TEST(SafetyTest, AppendOnFailingDiskLeavesOldOrNewTable) {
  testsupport::TempLayout layout;
  const Outcome o = AddUnderFaults(layout, 0, Range(0, 100), Range(100, 250), From);
  EXPECT_GT(o.oldTable, 0);
  EXPECT_EQ(o.errors, 0);
  EXPECT_GE(o.newTable, 1);
}

TEST(SafetyTest, FailedKeyedMergeLeavesOldTable) {
  testsupport::TempLayout layout;
  for (FileOp op : {FileOp::kWrite, FileOp::kRename}) {
    const Outcome o = AddUnderFaults(layout, 1, Range(0, 300, 2), Range(1, 200, 2), NthOf(op));
    EXPECT_GT(o.oldTable, 0);
    EXPECT_EQ(o.errors, 0);
    EXPECT_EQ(o.newTable, 1);
    platform::DeleteFile(testsupport::WinFile(kName));
    platform::DeleteFile(testsupport::WinFile(QStringLiteral("C:\\S.PX")));
  }
}

TEST(SafetyTest, KeyedMergeOnFailingDiskLeavesOldOrNewTable) {
  testsupport::TempLayout layout;
  const Outcome o = AddUnderFaults(layout, 1, Range(0, 300, 2), Range(1, 200, 2), From);
  EXPECT_GT(o.oldTable, 0);
  EXPECT_EQ(o.errors, 0);
  EXPECT_GE(o.newTable, 1);
}

}  // namespace
