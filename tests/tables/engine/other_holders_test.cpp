// The files that make up a table, and the busy failure when another process
// holds any one of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "tables/engine/other_holders.h"
#include "tests/support/wine_peer.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using namespace tablestest;

// Puts 13 files of 16 bytes each in Morvalla. Some are Kassa's files in mixed letter case; the
// others are near misses (Kassa0.DB, Kassa.DB~old, Kassa.txt, Kassa.X, Other.X02) and the
// folder-wide PDOXUSRS.LCK.
class OtherHoldersTest : public TablesTest {
 protected:
  OtherHoldersTest() {
    for (const char* name : {"Kassa.DB", "kassa.px", "Kassa.MB", "Kassa.VAL", "Kassa.X02", "Kassa.YG1", "KASSA.LCK",
                             "Kassa0.DB", "Kassa.DB~old", "Kassa.txt", "Kassa.X", "Other.X02", "PDOXUSRS.LCK"}) {
      layout_.WriteFile(std::string("Morvalla/") + name, QByteArray(16, 'x'));
    }
  }
};

TEST_F(OtherHoldersTest, TheTableIsItsDataIndexBlobCheckSecondaryAndLockFiles) {
  std::vector<QString> files;
  // Only the names are compared, not the full paths.
  for (const platform::FilePath& file : te::TableFiles(testsupport::WinFile(Path("Kassa.DB"))))
    files.push_back(file.Name());
  // Sorting makes the check independent of the order in which files are found.
  std::sort(files.begin(), files.end());
  // kassa.px matches despite its letter case. None of the near misses and not PDOXUSRS.LCK are in
  // the list.
  const std::vector<QString> expected{Path("KASSA.LCK"), Path("Kassa.DB"), Path("Kassa.MB"), Path("Kassa.VAL"),
                                      Path("Kassa.X02"), Path("Kassa.YG1"), Path("kassa.px")};
  EXPECT_EQ(expected, files);
}

TEST_F(OtherHoldersTest, AnyFileHeldByAnotherProcessMakesTheTableBusy) {
  // Our own opens do not count.
  platform::File own;
  // Even an exclusive open by this process does not count as held elsewhere.
  ASSERT_EQ(platform::kOk,
            platform::File::Open(testsupport::WinFile(Path("Kassa.DB")), platform::kAccessReadWrite,
                                 platform::kShareNone, platform::Disposition::kOpenExisting, &own));
  EXPECT_EQ(QStringLiteral("(no failure)"),
            FailureOf([] { te::CheckNotHeldElsewhere(testsupport::WinFile(Path("Kassa.DB"))); }));
  own.Close();
  // The directory's session files alone refuse nothing.
  for (const char* held : {"PDOXUSRS.LCK", "Kassa.YG1", "KASSA.LCK"}) {
    // The shell opens the file on descriptor 3, prints "holding", then becomes cat blocked on its
    // input, so the file stays open while the check runs.
    auto child = testsupport::ChildProcess::Start(
        {"sh", "-c", "exec 3<\"$0\"; echo holding; exec cat", layout_.Host(std::string("Morvalla/") + held)});
    ASSERT_TRUE(child->WaitForLine("holding")) << child->Diagnostics();
    const QString failure =
        FailureOf([] { te::CheckNotHeldElsewhere(testsupport::WinFile(Path("Kassa.DB"))); });
    // PDOXUSRS.LCK never refuses. Each other held file gives a message naming that file and the
    // holding process's id.
    if (std::string(held) == "PDOXUSRS.LCK") {
      EXPECT_EQ(QStringLiteral("(no failure)"), failure);
    } else {
      EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy.\r\nFile: ") + Path(held))) << failure.toStdString();
      EXPECT_TRUE(failure.contains(QStringLiteral("\r\nHeld open by ")) &&
                  failure.contains(QStringLiteral(", process %1.").arg(child->Pid())))
          << failure.toStdString();
    }
  }
}

}  // namespace
