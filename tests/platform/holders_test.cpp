// The check for other holders of a file: native child processes that hold a
// file open or locked are found, with their process id and name; our own
// opens, locks and sharing are not.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/holders.h"
#include "platform/share_locks.h"
#include "tests/support/temp_layout.h"
#include "tests/support/wine_peer.h"
#include "tests/support/win_names.h"

namespace {

using platform::HoldKind;
using testsupport::ChildProcess;

const QString kFile = QStringLiteral("C:\\Kassa.DB");
const QString kOther = QStringLiteral("C:\\Kassa.PX");

struct Found {
  bool found = false;
  platform::Holder holder;
};

Found Ask(const std::vector<QString>& names, HoldKind kind) {
  Found f;
  std::vector<platform::FilePath> paths;
  for (const QString& name : names) paths.push_back(testsupport::WinFile(name));
  EXPECT_EQ(platform::kOk, platform::FindOtherHolder(paths, kind, &f.found, &f.holder));
  return f;
}

// A child that holds the file named by its first argument, prints "holding"
// and keeps holding until its input closes.
struct HolderCase {
  const char* name;
  std::vector<std::string> argv;  // "FILE" stands for the held file
  bool seenForAnyUse;
  bool seenForWriting;
  bool byLock;  // for any use: seen by its lock
};

const std::string kLockScript =
    "import fcntl, sys\n"
    "f = open(sys.argv[1], 'rb')\n"
    "fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB, 1, int(sys.argv[2]))\n"
    "print('holding', flush=True)\n"
    "sys.stdin.read()\n";

// A write lease, as a file server takes for a client; the break that
// another open starts is left unanswered.
const std::string kLeaseScript =
    "import fcntl, os, signal, sys\n"
    "signal.signal(signal.SIGIO, signal.SIG_IGN)\n"
    "fd = os.open(sys.argv[1], os.O_RDWR)\n"
    "try:\n"
    "    fcntl.fcntl(fd, 1024, fcntl.F_WRLCK)  # F_SETLEASE\n"
    "except OSError as e:\n"
    "    print('unsupported:', e, flush=True)\n"
    "    sys.exit(0)\n"
    "print('holding', flush=True)\n"
    "sys.stdin.read()\n";

const std::string kWaitScript = "print('holding', flush=True); import sys; sys.stdin.read()";

const HolderCase kHolderCases[] = {
    {"Reader", {"sh", "-c", "exec 3<\"$0\"; exec python3 -c \"$1\"", "FILE", kWaitScript}, true, false, false},
    {"Writer", {"sh", "-c", "exec 3>>\"$0\"; exec python3 -c \"$1\"", "FILE", kWaitScript}, true, true, false},
    {"ReaderWithLock", {"python3", "-c", kLockScript, "FILE", "4096"}, true, false, true},
    {"WriterWithLease", {"python3", "-c", kLeaseScript, "FILE"}, true, true, true},
    // A lock on the bytes of this layer's sharing is left to the sharing; the
    // open is still seen.
    {"LockOnSharingBytes",
     {"python3", "-c", kLockScript, "FILE", std::to_string(platform::share_locks::kLockBase + 1)},
     true, false, false},
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class HolderChildTest : public ::testing::TestWithParam<HolderCase> {
 protected:
  testsupport::TempLayout layout_;
};

TEST_P(HolderChildTest, IsFoundWhileItHoldsAndNotAfter) {
  const HolderCase& c = GetParam();
  layout_.WriteFile("Kassa.DB", QByteArray(100, 'x'));
  layout_.WriteFile("Kassa.PX", QByteArray(100, 'y'));
  std::vector<std::string> argv = c.argv;
  for (std::string& a : argv)
    if (a == "FILE") a = layout_.Host("Kassa.DB");
  std::unique_ptr<ChildProcess> child = ChildProcess::Start(argv);
  const bool holding = child->WaitForLine("holding", 30000);
  if (!holding && !child->Lines().empty() && child->Lines().back().rfind("unsupported:", 0) == 0) {
    GTEST_SKIP() << "the file system of the temporary folder takes no leases: " << child->Lines().back();
  }
  ASSERT_TRUE(holding) << child->Diagnostics();

  const Found any = Ask({kOther, kFile}, HoldKind::kAnyUse);
  EXPECT_EQ(c.seenForAnyUse, any.found);
  if (any.found) {
    EXPECT_EQ(1u, any.holder.file);
    EXPECT_EQ(child->Pid(), any.holder.pid);
    EXPECT_EQ(c.byLock, any.holder.byLock);
    EXPECT_EQ(QStringLiteral("python3"), any.holder.program);
  }
  EXPECT_EQ(c.seenForWriting, Ask({kFile}, HoldKind::kWriting).found);

  child->CloseInput();
  EXPECT_EQ(0, child->Wait()) << child->Diagnostics();
  EXPECT_FALSE(Ask({kOther, kFile}, HoldKind::kAnyUse).found);
}

INSTANTIATE_TEST_SUITE_P(Holders, HolderChildTest, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HolderCheck, OurOwnOpensLocksAndSharingDoNotCount) {
  testsupport::TempLayout layout;
  layout.WriteFile("Kassa.DB", QByteArray(100, 'x'));
  platform::File exclusive;
  ASSERT_EQ(platform::kOk,
            platform::File::Open(testsupport::WinFile(kFile), platform::kAccessReadWrite,
                                 platform::kShareNone, platform::Disposition::kOpenExisting, &exclusive));
  const int fd = ::open(layout.Host("Kassa.DB").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1000;  // not the sharing's bytes: ours conflict with them
  ASSERT_EQ(0, ::fcntl(fd, F_SETLK, &lock));

  EXPECT_FALSE(Ask({kFile}, HoldKind::kAnyUse).found);
  EXPECT_FALSE(Ask({kFile}, HoldKind::kWriting).found);
  ::close(fd);
}

TEST(HolderCheck, MissingFilesAreNotHeldAndAFailingCheckSaysSo) {
  testsupport::TempLayout layout;
  EXPECT_FALSE(Ask({kFile, QStringLiteral("Q:\\Nowhere.DB"), QString()}, HoldKind::kAnyUse).found);

  layout.WriteFile("Kassa.DB", QByteArray(10, 'x'));
  platform::ScopedFaultReset reset;
  platform::FaultInjector::FailNth(1, platform::kErrorAccessDenied);
  bool found = true;
  platform::Holder holder;
  EXPECT_EQ(platform::kErrorAccessDenied,
            platform::FindOtherHolder({testsupport::WinFile(kFile)}, HoldKind::kAnyUse, &found, &holder));
  EXPECT_FALSE(found);
}

}  // namespace
