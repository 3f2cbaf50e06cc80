// Saving the text pane with each of its file operations failing in turn: the
// failure is the save's own kind with the system's text, and the folder holds
// the old file or the new one and nothing else (or, when a file written in
// place could not be closed, the new one and the copy of the old text that
// the failure names). Where the save can go around a failure (in place when
// no new file can be made), it ends with the new file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "tests/faults/sweep.h"
#include "tests/support/temp_layout.h"
#include "textfiles/text_file.h"
#include "tests/support/win_names.h"

namespace {

using faulttest::Snapshot;
using platform::FileOp;

const QString kTarget = QStringLiteral("C:\\Morvalla\\Tangenter.txt");

// The target: there before (replaced), not yet there (created), or there
// with a second name (written in place, with a copy of its old text).
enum class Target { kExists, kNew, kTwoNames };

class SaveSweepTest : public ::testing::TestWithParam<Target> {};

TEST_P(SaveSweepTest, FailsWithItsKindAndKeepsOldOrNew) {
  const Target target = GetParam();
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  if (target != Target::kNew) layout.WriteFile("Morvalla/Tangenter.txt", "1,1,Kaffe\r\n");
  if (target == Target::kTwoNames) {
    std::filesystem::create_hard_link(layout.Host("Morvalla/Tangenter.txt"), layout.Host("Kopia.txt"));
  }
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  const std::string folder = layout.Host("Morvalla");
  const Snapshot before = faulttest::TakeSnapshot(folder);
  const Snapshot after = {{"Tangenter.txt", "1,1,Te\r\n2,1,Kaka\r\n"}};

  faulttest::Sweep sweep;
  sweep.prepare = [&] {
    faulttest::RestoreSnapshot(folder, before);
    std::filesystem::remove_all(layout.UserData());
    if (target == Target::kTwoNames) {
      std::filesystem::remove(layout.Host("Kopia.txt"));
      std::filesystem::create_hard_link(layout.Host("Morvalla/Tangenter.txt"), layout.Host("Kopia.txt"));
    }
  };
  sweep.operation = [] {
    textfiles::SaveTextFile(testsupport::WinFile(QStringLiteral("Tangenter.txt")), u"1,1,Te\r\n2,1,Kaka\r\n",
                            testsupport::Env().Layout());
  };
  std::set<FileOp> reached;
  sweep.check = [&](const faulttest::Injection& injection, const std::exception_ptr& failure) {
    reached.insert(injection.op);
    Snapshot now = faulttest::TakeSnapshot(folder);
    // No copy of the old text stays in the user's data folder.
    Snapshot copies = std::filesystem::exists(layout.UserData()) ? faulttest::TakeSnapshot(layout.UserData())
                                                                    : Snapshot();
    std::erase_if(copies, [](const auto& entry) { return entry.first.ends_with('/'); });
    EXPECT_TRUE(copies.empty()) << "differences:" << faulttest::DescribeDifference({}, copies);
    if (!failure) {
      // Ways around a failure: in place where no new file can be made or
      // given away; the copy of the old text made elsewhere; the look for
      // new files of unfinished saves (the first read) skipped. A copy that
      // could not be removed stays beside the file.
      EXPECT_TRUE(injection.code == platform::kErrorAccessDenied || target == Target::kTwoNames ||
                  injection.op == FileOp::kDelete || (injection.op == FileOp::kRead && injection.n == 1))
          << "the save ignored the failure";
      std::erase_if(now, [&](const auto& entry) {
        return injection.op == FileOp::kDelete && entry.first.ends_with(".bak") &&
               entry.second == before.at("Tangenter.txt");
      });
      EXPECT_EQ(now, after) << "differences:" << faulttest::DescribeDifference(after, now);
      return;
    }
    try {
      std::rethrow_exception(failure);
    } catch (const platform::EFCreateError& e) {
      EXPECT_TRUE(injection.op == FileOp::kOpen || injection.op == FileOp::kRename ||
                  injection.op == FileOp::kPermissions || injection.op == FileOp::kRead);
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(kTarget, platform::SysErrorMessage(injection.code)));
    } catch (const platform::EWriteError& e) {
      EXPECT_TRUE(injection.op == FileOp::kWrite || injection.op == FileOp::kFlush ||
                  injection.op == FileOp::kClose);
      const QString kept = QStringLiteral("Stream write error. \"%1\" may be incomplete; its earlier text is kept in "
                                          "\"C:\\Morvalla\\").arg(kTarget);
      if (e.Message().startsWith(kept)) {
        // The new text was written, but could not be closed: the copy stays.
        const std::string copy = e.Message().mid(kept.size()).chopped(1).toStdString();
        ASSERT_TRUE(now.contains(copy)) << copy;
        EXPECT_EQ(now[copy], before.at("Tangenter.txt"));
        now.erase(copy);
        EXPECT_EQ(now, after) << "differences:" << faulttest::DescribeDifference(after, now);
        return;
      }
      EXPECT_EQ(e.Message(), QStringLiteral("Stream write error"));
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << "unexpected failure kind: " << e.Message().toStdString();
    }
    EXPECT_EQ(now, before) << "differences:" << faulttest::DescribeDifference(before, now);
  };
  // open(s), write, flush, close, rename at least; a permission copy over
  // an old file
  EXPECT_GE(faulttest::RunSweep(sweep), target == Target::kNew ? 5 : 6);
  // The close of the new file, and the copy of the old file's permissions
  // onto it, are among the operations that failed.
  EXPECT_TRUE(reached.contains(FileOp::kClose));
  EXPECT_EQ(reached.contains(FileOp::kPermissions), target != Target::kNew);

  // And without a fault the save gives the new file alone.
  sweep.prepare();
  sweep.operation();
  const Snapshot now = faulttest::TakeSnapshot(folder);
  EXPECT_EQ(now, after) << "differences:" << faulttest::DescribeDifference(after, now);
  if (target == Target::kTwoNames) {
    EXPECT_EQ(layout.ReadFile("Kopia.txt"), after.at("Tangenter.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Target, SaveSweepTest,
                         ::testing::Values(Target::kExists, Target::kNew, Target::kTwoNames),
                         [](const auto& info) {
                           switch (info.param) {
                             case Target::kExists: return "Exists";
                             case Target::kNew: return "New";
                             case Target::kTwoNames: return "TwoNames";
                           }
                           return "";
                         });

}  // namespace
