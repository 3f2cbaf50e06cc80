// A save that fails keeps the target's old content and leaves no new file
// behind, and says why with the right failure kind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/temp_layout.h"
#include "textfiles/text_file.h"
#include "tests/support/win_names.h"

using namespace platform;

namespace {

// The absolute Windows name of the file that SetUp writes. Every expected failure text names this
// absolute form, even when the save was given only "Tangenter.txt".
const QString kTarget = u"C:\\Morvalla\\Tangenter.txt"_qs;

class SaveFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ExpectUntouched compares against exactly these bytes. Restart then makes C:\Morvalla the
    // current directory, so relative names resolve there. For example, "Saknas\Tangenter.txt"
    // becomes C:\Morvalla\Saknas\Tangenter.txt.
    layout_.WriteFile("Morvalla/Tangenter.txt", "1,1,Kaffe\r\n");
    layout_.Restart(u"C:\\Morvalla"_qs);
  }

  // The failure's kind name and text, or "none".
  static std::pair<std::string, QString> Save(const QString& name) {
    // Only the two expected failure kinds are caught. Any other exception escapes, and that fails
    // the test outright instead of being reported as a kind.
    try {
      textfiles::SaveTextFile(testsupport::WinFile(name), u"1,1,Te\r\n"_qs, testsupport::Env().Layout());
    } catch (const EFCreateError& failure) {
      return {"EFCreateError", failure.Message()};
    } catch (const EWriteError& failure) {
      return {"EWriteError", failure.Message()};
    }
    return {"none", {}};
  }

  std::vector<std::string> FilesInMorvalla() const {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order. That does not matter here, because the only
    // expected result is a single name.
    for (const auto& entry : std::filesystem::directory_iterator(layout_.Host("Morvalla"))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  void ExpectUntouched() const {
    EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.txt"), "1,1,Kaffe\r\n");
    // If the target is the only entry, no new or temporary file was left beside it by the failed
    // save.
    EXPECT_EQ(FilesInMorvalla(), std::vector<std::string>{"Tangenter.txt"});
  }

  testsupport::TempLayout layout_;
  ScopedFaultReset faults_;
};

// Builds the expected text for a create failure. CreateText(kTarget, kErrorAccessDenied) gives:
// Cannot create file "C:\Morvalla\Tangenter.txt". followed by the system's text for that code.
QString CreateText(const QString& name, ErrorCode code) {
  return u"Cannot create file \"%1\". %2"_qs.arg(name, SysErrorMessage(code));
}

TEST_F(SaveFailuresTest, ReadOnlyTarget) {
  // The assert makes sure the target really is read-only before the save, so an EWriteError or a
  // success cannot pass for this case.
  ASSERT_EQ(SetReadOnly(testsupport::WinFile(kTarget), true), kOk);
  EXPECT_EQ(Save(kTarget), std::make_pair(std::string("EFCreateError"),
                                          CreateText(kTarget, kErrorAccessDenied)));
  ExpectUntouched();
}

TEST_F(SaveFailuresTest, MissingFolder) {
  EXPECT_EQ(Save(u"Saknas\\Tangenter.txt"_qs),
            std::make_pair(std::string("EFCreateError"),
                           CreateText(u"C:\\Morvalla\\Saknas\\Tangenter.txt"_qs, kErrorPathNotFound)));
  ExpectUntouched();
}

// Another process holds the file open with no sharing at all.
TEST_F(SaveFailuresTest, TargetHeldByAnotherProcess) {
  // The child writes one byte into held after its open attempt. It then blocks on done, keeping
  // the file open, until the parent has tried the save.
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so the forked copy runs no test-framework or exit handlers.
  // Codes 2 and 3 mark a failed pipe write or read.
  if (child == 0) {
    File file;
    const char ok = File::Open(testsupport::WinFile(kTarget), kAccessReadWrite, kShareNone,
                               Disposition::kOpenExisting, &file) == kOk
                        ? 'y'
                        : 'n';
    if (write(held[1], &ok, 1) != 1) _exit(2);
    char go;
    if (read(done[0], &go, 1) != 1) _exit(3);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(held[0], &ok, 1), 1);
  // The save is tried only after the child has reported 'y'. Otherwise the save might not meet a
  // held file at all.
  ASSERT_EQ(ok, 'y');
  const auto result = Save(u"Tangenter.txt"_qs);
  const char go = 'x';
  // This byte releases the child. waitpid then reaps it, so the file is closed before
  // ExpectUntouched inspects the folder.
  ASSERT_EQ(write(done[1], &go, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);

  EXPECT_EQ(result, std::make_pair(std::string("EFCreateError"),
                                   CreateText(kTarget, kErrorSharingViolation)));
  ExpectUntouched();
}

// Injected failures of each step after the target was found writable.
TEST_F(SaveFailuresTest, InjectedFailuresOfEachStep) {
  const struct {
    const char* what;
    FileOp op;
    ErrorCode code;
    std::string kind;
    QString text;
  } cases[] = {
      {"full disk", FileOp::kWrite, kErrorDiskFull, "EWriteError", u"Stream write error"_qs},
      {"flush fails", FileOp::kFlush, kErrorWriteFault, "EWriteError", u"Stream write error"_qs},
      // The second open is the new file's. (Without the right to create a
      // file there, the file is written in place instead.)
      {"new file cannot be created", FileOp::kOpen, kErrorDiskFull, "EFCreateError",
       CreateText(kTarget, kErrorDiskFull)},
      {"replace refused", FileOp::kRename, kErrorSharingViolation, "EFCreateError",
       CreateText(kTarget, kErrorSharingViolation)},
  };
  for (const auto& c : cases) {
    // For kOpen the second open is failed, because the first open is the target's own, as the
    // table's comment explains. Every other operation fails on its first call. Reset after each
    // case keeps a fault from carrying into the next case, which saves the same target again.
    FaultInjector::FailNthOf(c.op, c.op == FileOp::kOpen ? 2 : 1, c.code);
    EXPECT_EQ(Save(kTarget), std::make_pair(c.kind, c.text)) << c.what;
    FaultInjector::Reset();
    ExpectUntouched();
  }
}

}  // namespace
