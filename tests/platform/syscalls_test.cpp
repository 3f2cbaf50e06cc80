// The system call table: each call the layer makes can be made to fail, and
// the operation built on it reports the failure instead of going on as if it
// had worked.
#include "platform/syscalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/listing.h"
#include "platform/shell.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace platform {
namespace {

// The Windows form of the file the fixture writes as Data/Kassa.txt; every case reaches it through
// testsupport::WinFile, and the checks after each case read it back through the layout's own
// relative name.
const QString kFile = QStringLiteral("C:\\Data\\Kassa.txt");

// Each test starts from a fresh TempLayout holding one file of one line, and the checks in the
// first test compare against exactly those bytes.
class SystemCallTest : public ::testing::Test {
 protected:
  SystemCallTest() {
    layout_.MakeDir("Data");
    layout_.WriteFile("Data/Kassa.txt", "1,1,Kaffe\r\n");
  }
  testsupport::TempLayout layout_;
};

// Each case makes one call kind fail once with one errno; the operation built on it must turn that
// errno into its ErrorCode (EPERM and EACCES into access denied, EIO into an I/O device error) and
// must leave the file writable, unchanged in content and not renamed.
TEST_F(SystemCallTest, AFailingCallFailsTheOperationAndChangesNothing) {
  struct Case {
    const char* what;
    SystemCall call;
    int err;
    std::function<ErrorCode()> operation;
    ErrorCode expected;
  };
  const std::vector<Case> cases = {
      {"permission change", SystemCall::kChmod, EPERM,
       [] { return SetReadOnly(testsupport::WinFile(kFile), true); }, kErrorAccessDenied},
      {"owner change", SystemCall::kFchown, EPERM,
       [] {
         // The results of Open and GetOwnership are not checked here; only SetOwnership's result
         // is compared.
         File file;
         File::Open(testsupport::WinFile(kFile), kAccessReadWrite, kShareNone, Disposition::kOpenExisting,
                    &file);
         Ownership ownership;
         file.GetOwnership(&ownership);
         // Changing the owner by one makes the ownership to set differ from the stored one, so
         // setting it has something to change.
         ownership.owner += 1;
         return file.SetOwnership(ownership);
       },
       kErrorAccessDenied},
      {"permission change of an open file", SystemCall::kFchmod, EPERM,
       [] {
         File file;
         File::Open(testsupport::WinFile(kFile), kAccessReadWrite, kShareNone, Disposition::kOpenExisting,
                    &file);
         // 0444 would leave the file read-only had the call gone through; the IsReadOnly check
         // after the case shows it did not.
         return file.SetPermissions(0444);
       },
       kErrorAccessDenied},
      {"folder read", SystemCall::kReadFolder, EIO,
       [] {
         std::vector<DirEntry> entries;
         return ListDirectory(testsupport::WinFile(QStringLiteral("C:\\Data")), &entries);
       },
       kErrorIoDevice},
      {"listing", SystemCall::kReadFolder, EACCES,
       [] {
         std::vector<FoundEntry> found;
         return FindEntries(testsupport::WinFile(QStringLiteral("C:\\Data")), QStringLiteral("*.txt"),
                            &found);
       },
       kErrorAccessDenied},
      {"whole-file read", SystemCall::kRead, EIO,
       [] {
         QByteArray bytes;
         return ReadFileBytes(testsupport::WinFile(kFile), kShareRead, &bytes);
       },
       kErrorIoDevice},
      {"rename", SystemCall::kRename, EACCES,
       [] {
         // A successful rename would leave Kassa.txt missing and Ny.txt present; both checks after
         // the case would then fail.
         return ReplaceFile(testsupport::WinFile(kFile),
                            testsupport::WinFile(QStringLiteral("C:\\Data\\Ny.txt")));
       },
       kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made inside the loop, so each case starts with only its own injected fault.
    ScopedFaultReset reset;
    // The second argument picks which call of that kind fails, counted from 1: here the first,
    // while the test below fails the second.
    FaultInjector::FailCall(c.call, 1, c.err);
    EXPECT_EQ(c.operation(), c.expected);
    EXPECT_FALSE(IsReadOnly(testsupport::WinFile(kFile)));
    EXPECT_EQ(layout_.ReadFile("Data/Kassa.txt"), QByteArray("1,1,Kaffe\r\n"));
    EXPECT_FALSE(layout_.Exists("Data/Ny.txt"));
  }
}

// Close fails with EIO and reports kErrorIoDevice, yet the handle is gone: IsOpen is false, and a
// second open that shares nothing still succeeds on the same file.
TEST_F(SystemCallTest, AFailingCloseIsReportedAndStillReleasesTheFile) {
  File file;
  ASSERT_EQ(File::Open(testsupport::WinFile(kFile), kAccessReadWrite, kShareNone, Disposition::kOpenExisting,
                       &file),
            kOk);
  {
    ScopedFaultReset reset;
    FaultInjector::FailCall(SystemCall::kClose, 1, EIO);
    EXPECT_EQ(file.Close(), kErrorIoDevice);
  }
  EXPECT_FALSE(file.IsOpen());
  // Nothing holds the file any more: an open that shares nothing succeeds.
  File again;
  EXPECT_EQ(File::Open(testsupport::WinFile(kFile), kAccessReadWrite, kShareNone, Disposition::kOpenExisting,
                       &again),
            kOk);
}

// With 2 as the occurrence, the first chmod (setting read-only) succeeds and the second (clearing
// it) fails with access denied, so the file stays read-only; the third chmod is no longer chosen
// and clears the flag.
TEST_F(SystemCallTest, OnlyTheChosenCallOfItsKindFails) {
  ScopedFaultReset reset;
  FaultInjector::FailCall(SystemCall::kChmod, 2, EPERM);
  EXPECT_EQ(SetReadOnly(testsupport::WinFile(kFile), true), kOk);
  EXPECT_EQ(SetReadOnly(testsupport::WinFile(kFile), false), kErrorAccessDenied);
  EXPECT_TRUE(IsReadOnly(testsupport::WinFile(kFile)));
  EXPECT_EQ(SetReadOnly(testsupport::WinFile(kFile), false), kOk);
  EXPECT_FALSE(IsReadOnly(testsupport::WinFile(kFile)));
}

// ENOENT from starting the detached program comes back as kErrorFileNotFound instead of being
// ignored.
TEST_F(SystemCallTest, AProgramThatCannotBeStartedIsReported) {
  ScopedFaultReset reset;
  FaultInjector::FailCall(SystemCall::kStartDetached, 1, ENOENT);
  EXPECT_EQ(OpenWithDesktop(QStringLiteral("http://h.example/"), std::string()),
            kErrorFileNotFound);
}

}  // namespace
}  // namespace platform
