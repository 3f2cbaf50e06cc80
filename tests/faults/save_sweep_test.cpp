// Saving the text pane with each of its file operations failing in turn: the
// failure is the save's own kind with the system's text, and the folder holds
// the old file or the new one and nothing else.
#include <gtest/gtest.h>

#include <set>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "tests/faults/sweep.h"
#include "tests/support/temp_layout.h"
#include "textfiles/text_file.h"

namespace {

using faulttest::Snapshot;
using platform::FileOp;

const QString kTarget = QStringLiteral("C:\\Morvalla\\Tangenter.txt");

class SaveSweepTest : public ::testing::TestWithParam<bool> {};

TEST_P(SaveSweepTest, FailsWithItsKindAndKeepsOldOrNew) {
  const bool targetExists = GetParam();
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  if (targetExists) layout.WriteFile("Morvalla/Tangenter.txt", "1,1,Kaffe\r\n");
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  const std::string folder = layout.Host("Morvalla");
  const Snapshot before = faulttest::TakeSnapshot(folder);
  const Snapshot after = {{"Tangenter.txt", "1,1,Te\r\n2,1,Kaka\r\n"}};

  faulttest::Sweep sweep;
  sweep.prepare = [&] { faulttest::RestoreSnapshot(folder, before); };
  sweep.operation = [] {
    textfiles::SaveTextFile(QStringLiteral("Tangenter.txt"), u"1,1,Te\r\n2,1,Kaka\r\n");
  };
  std::set<FileOp> reached;
  sweep.check = [&](const faulttest::Injection& injection, const std::exception_ptr& failure) {
    reached.insert(injection.op);
    const Snapshot now = faulttest::TakeSnapshot(folder);
    if (!failure) {
      ADD_FAILURE() << "the save ignored the failure";
      return;
    }
    EXPECT_EQ(now, before) << "differences:" << faulttest::DescribeDifference(before, now);
    try {
      std::rethrow_exception(failure);
    } catch (const platform::EFCreateError& e) {
      EXPECT_TRUE(injection.op == FileOp::kOpen || injection.op == FileOp::kRename ||
                  injection.op == FileOp::kPermissions);
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(kTarget, platform::SysErrorMessage(injection.code)));
    } catch (const platform::EWriteError& e) {
      EXPECT_TRUE(injection.op == FileOp::kWrite || injection.op == FileOp::kFlush ||
                  injection.op == FileOp::kClose);
      EXPECT_EQ(e.Message(), QStringLiteral("Stream write error"));
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << "unexpected failure kind: " << e.Message().toStdString();
    }
  };
  // open(s), write, flush, close, rename at least; a permission copy over
  // an old file
  EXPECT_GE(faulttest::RunSweep(sweep), targetExists ? 6 : 5);
  // The close of the new file, and the copy of the old file's permissions
  // onto it, are among the operations that failed.
  EXPECT_TRUE(reached.contains(FileOp::kClose));
  EXPECT_EQ(reached.contains(FileOp::kPermissions), targetExists);

  // And without a fault the save gives the new file alone.
  sweep.prepare();
  sweep.operation();
  const Snapshot now = faulttest::TakeSnapshot(folder);
  EXPECT_EQ(now, after) << "differences:" << faulttest::DescribeDifference(after, now);
}

INSTANTIATE_TEST_SUITE_P(Target, SaveSweepTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Exists" : "New"; });

}  // namespace
