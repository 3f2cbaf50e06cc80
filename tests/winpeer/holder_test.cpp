// The holder program under wine: it holds what it is asked to hold, the way
// the host sees it, and lets go when its input closes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/wine_peer.h"

namespace {

using testsupport::ChildProcess;
using testsupport::WindowsPathOf;
using testsupport::WinProgram;

// Each test gets a fresh directory under /tmp holding a 512-byte Kassa.DB, long enough for the
// locked range 100 to 149; TearDown removes it and ignores errors.
class HolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/holder-test-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
    file_ = dir_ + "/Kassa.DB";
    std::ofstream(file_) << std::string(512, 'x');
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Whether a byte-range lock of another process covers byte `offset`.
  bool LockedAt(off_t offset) const {
    // Probes one byte with a read lock through open file description locks on a descriptor of its
    // own, so a lock held elsewhere shows as a conflict. A read probe conflicts only with write
    // locks, and an open that fails counts as unlocked.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = 1;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (fd >= 0) ::close(fd);
    return locked;
  }

  std::string dir_;
  std::string file_;
};

TEST_F(HolderTest, LocksTheRangeWhileHoldingAndLetsGoWhenItsInputCloses) {
  REQUIRE_WINE_PEER();
  // The range 100:50 covers bytes 100 through 149, so 99 and 150 are the first bytes outside it.
  std::unique_ptr<ChildProcess> holder = WinProgram::Start("holder", {"--lock", "100:50", WindowsPathOf(file_)});
  ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
  EXPECT_TRUE(LockedAt(100));
  EXPECT_TRUE(LockedAt(149));
  EXPECT_FALSE(LockedAt(99));
  EXPECT_FALSE(LockedAt(150));

  // Closing input lets the holder's reader thread see the end; the holder then closes its files
  // and exits with 0, and the lock must be gone.
  holder->CloseInput();
  EXPECT_EQ(0, holder->Wait()) << holder->Diagnostics();
  EXPECT_FALSE(LockedAt(100));
}

TEST_F(HolderTest, EndsByItselfWhenItsTimeIsUp) {
  REQUIRE_WINE_PEER();
  // No input is closed here, so one second must end the hold by itself.
  std::unique_ptr<ChildProcess> holder = WinProgram::Start("holder", {"--seconds", "1", WindowsPathOf(file_)});
  ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
  EXPECT_EQ(0, holder->Wait()) << holder->Diagnostics();
}

TEST_F(HolderTest, AMissingFileIsReportedWithTheSystemCode) {
  REQUIRE_WINE_PEER();
  const testsupport::RunResult run = testsupport::RunWinProgram("holder", {WindowsPathOf(dir_ + "/Missing.DB")});
  EXPECT_EQ(2, run.exitStatus) << run.diagnostics;
  ASSERT_FALSE(run.lines.empty()) << run.diagnostics;
  // rfind with position 0 tests whether the line starts with the prefix.
  EXPECT_EQ(0u, run.lines[0].rfind("error 2 open ", 0)) << run.lines[0];
}

// The sharing of the engine's opens against an exclusive writer's, as the
// layer enforces it between its programs.
struct SharingCase {
  const char* first;
  const char* second;
  bool secondHolds;
};

void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.first << " then " << c.second; }

std::string CaseName(const SharingCase& c) {
  // Any mode other than --shared is named ExclusiveWriter, so the second case becomes
  // SharedThenExclusiveWriter.
  auto words = [](std::string mode) { return mode == "--shared" ? std::string("Shared") : std::string("ExclusiveWriter"); };
  return words(c.first) + "Then" + words(c.second);
}

class HolderSharingTest : public HolderTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(HolderSharingTest, SecondOpenOfTheSameFile) {
  REQUIRE_WINE_PEER();
  const SharingCase& c = GetParam();
  std::unique_ptr<ChildProcess> first = WinProgram::Start("holder", {c.first, WindowsPathOf(file_)});
  ASSERT_TRUE(first->WaitForLine("holding")) << first->Diagnostics();
  const testsupport::RunResult second =
      testsupport::RunWinProgram("holder", {"--seconds", "0", c.second, WindowsPathOf(file_)});
  if (c.secondHolds) {
    EXPECT_EQ(0, second.exitStatus) << second.diagnostics;
  } else {
    EXPECT_EQ(2, second.exitStatus) << second.diagnostics;
    ASSERT_FALSE(second.lines.empty()) << second.diagnostics;
    EXPECT_EQ(0u, second.lines[0].rfind("error 32 open ", 0)) << second.lines[0];  // sharing violation
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HolderSharingTest,
                         ::testing::Values(SharingCase{"--shared", "--shared", true},
                                           SharingCase{"--shared", "--exclusive-write", false},
                                           SharingCase{"--exclusive-write", "--shared", false}),
                         [](const ::testing::TestParamInfo<SharingCase>& info) { return CaseName(info.param); });

}  // namespace
