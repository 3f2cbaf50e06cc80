/*
 * Tests the Windows-style file layer over host files: names are given as Windows paths through
 * WinFile and matched in any letter case, failures come back as system error codes, and only
 * regular files are opened. File::Open takes an access mask, a sharing mask and a disposition;
 * sharing conflicts hold between handles in one process and against another process holding the
 * file. Links, read-only files, folder creation, moves and replaces are covered too, and
 * FaultInjector makes a chosen operation fail with a chosen code.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/faults.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

using namespace platform;

namespace {

// Each test gets its own TempLayout, made before the test body runs and destroyed after it.
class FilesTest : public ::testing::Test {
 protected:
  testsupport::TempLayout layout_;
};

TEST_F(FilesTest, ExistenceIgnoresCase) {
  layout_.WriteFile("Morvalla/Logo.jpg", "x");
  // The file was written as Morvalla/Logo.jpg; the upper-case name still finds it.
  EXPECT_TRUE(FileExists(testsupport::WinFile(QStringLiteral("C:\\MORVALLA\\LOGO.JPG"))));
  // FileExists is false for a folder and DirectoryExists is false for a file, so each tells the
  // two apart.
  EXPECT_FALSE(FileExists(testsupport::WinFile(QStringLiteral("C:\\Morvalla"))));
  EXPECT_TRUE(DirectoryExists(testsupport::WinFile(QStringLiteral("c:\\morvalla"))));
  EXPECT_FALSE(DirectoryExists(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Logo.jpg"))));
  // A name on an unknown drive simply does not exist, with no error.
  EXPECT_FALSE(FileExists(testsupport::WinFile(QStringLiteral("Q:\\x"))));
}

TEST_F(FilesTest, OpenFailuresGiveSystemCodes) {
  layout_.MakeDir("Dir");
  File file;
  const struct {
    const char* name;
    ErrorCode code;
  } cases[] = {
      {"C:\\missing.txt", kErrorFileNotFound},
      {"C:\\NoFolder\\missing.txt", kErrorPathNotFound},
      {"C:\\Dir", kErrorNotRegularFile},
      {"", kErrorPathNotFound},
  };
  // An empty name gives path-not-found, and a folder gives kErrorNotRegularFile rather than an
  // access error.
  for (const auto& c : cases) {
    EXPECT_EQ(File::Open(testsupport::WinFile(QString::fromUtf8(c.name)), kAccessRead, kShareRead,
                         Disposition::kOpenExisting, &file),
              c.code)
        << c.name;
  }
}

// Only regular files are opened, for reading or writing: anything else is
// refused before any open could wait or any read could go on for ever.
TEST_F(FilesTest, NamesThatAreNoRegularFileAreRefused) {
  using testsupport::OddKind;
  layout_.WriteFile("real.txt", "x");
  for (OddKind kind :
       {OddKind::kPipe, OddKind::kDeviceLink, OddKind::kFolder, OddKind::kSocket}) {
    SCOPED_TRACE(testsupport::OddKindName(kind));
    const std::string host = layout_.Host("odd");
    // Each odd kind is made at the same host path in turn and removed at the end of its turn.
    testsupport::MakeOddFile(kind, host);
    // A writer on the other end of the name lets the test see whether any call below opened it.
    testsupport::PipeWriter writer(host);
    const QString name = QStringLiteral("C:\\odd");
    EXPECT_TRUE(NameExists(testsupport::WinFile(name)));
    File file;
    // Every pairing of read or read-write access with each disposition is refused, kCreateAlways
    // included.
    for (unsigned access : {unsigned{kAccessRead}, unsigned{kAccessReadWrite}}) {
      for (Disposition disposition : {Disposition::kOpenExisting, Disposition::kOpenAlways,
                                      Disposition::kCreateAlways}) {
        EXPECT_EQ(File::Open(testsupport::WinFile(name), access, kShareRead, disposition, &file),
                  kErrorNotRegularFile);
        // A refused open leaves the File closed.
        EXPECT_FALSE(file.IsOpen());
      }
    }
    QByteArray bytes;
    EXPECT_EQ(ReadFileBytes(testsupport::WinFile(name), kShareRead, &bytes), kErrorNotRegularFile);
    // The host-path reader refuses the same names as the Windows-name reader.
    EXPECT_EQ(ReadHostFileBytes(host, &bytes), kErrorNotRegularFile);
    // Nothing counts as holding a name that is no regular file.
    EXPECT_FALSE(IsHeldAgainst(testsupport::WinFile(name), kAccessRead));
    EXPECT_FALSE(writer.WasOpened()) << "the pipe was opened";
    std::filesystem::remove_all(host);
  }
  // A link to a regular file is that file.
  std::filesystem::create_symlink(layout_.Host("real.txt"), layout_.Host("link.txt"));
  QByteArray bytes;
  // Reading goes through the link to real.txt and gets its single byte.
  EXPECT_EQ(ReadFileBytes(testsupport::WinFile(QStringLiteral("C:\\link.txt")), kShareRead, &bytes), kOk);
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(NameExists(testsupport::WinFile(QStringLiteral("C:\\missing"))));
}

// A save through a link replaces the file at the end of the link's chain.
TEST_F(FilesTest, LinkTargetFollowsTheWholeChain) {
  layout_.MakeDir("Elsewhere");
  layout_.WriteFile("Elsewhere/real.ini", "x");
  std::filesystem::create_symlink(layout_.Host("Elsewhere/real.ini"), layout_.Host("hop.ini"));
  // A relative link target is read from the link's own folder, so link.ini leads through hop.ini
  // to Elsewhere/real.ini.
  std::filesystem::create_symlink("hop.ini", layout_.Host("link.ini"));
  std::filesystem::create_symlink(layout_.Host("Elsewhere/gone.ini"), layout_.Host("dangling.ini"));
  std::string host;
  ASSERT_EQ(LinkTarget(testsupport::WinFile(QStringLiteral("C:\\link.ini")), &host), kOk);
  // The target is the canonical host path at the end of the chain, not the first hop.
  EXPECT_EQ(host, std::filesystem::canonical(layout_.Host("Elsewhere/real.ini")).string());
  EXPECT_TRUE(IsLink(testsupport::WinFile(QStringLiteral("C:\\link.ini"))));
  // For a file that is no link, LinkTarget gives the file itself.
  ASSERT_EQ(LinkTarget(testsupport::WinFile(QStringLiteral("C:\\Elsewhere\\real.ini")), &host), kOk);
  EXPECT_EQ(std::filesystem::canonical(host),
            std::filesystem::canonical(layout_.Host("Elsewhere/real.ini")));
  EXPECT_FALSE(IsLink(testsupport::WinFile(QStringLiteral("C:\\Elsewhere\\real.ini"))));
  // A chain that ends at a missing file gives file-not-found.
  EXPECT_EQ(LinkTarget(testsupport::WinFile(QStringLiteral("C:\\dangling.ini")), &host), kErrorFileNotFound);
}

TEST_F(FilesTest, WriteReadAndReadOnly) {
  File file;
  ASSERT_EQ(File::Open(testsupport::WinFile(QStringLiteral("C:\\a.txt")), kAccessWrite, kShareNone,
                       Disposition::kCreateAlways, &file),
            kOk);
  ASSERT_EQ(file.Write("hello", 5), kOk);
  // Writing one byte at offset 10 after five bytes leaves offsets 5 to 9 as zero bytes, so the
  // file is 11 bytes long.
  ASSERT_EQ(file.WriteAt(10, "!", 1), kOk);
  ASSERT_EQ(file.Close(), kOk);
  QByteArray bytes;
  // Read back under the upper-case name.
  ASSERT_EQ(ReadFileBytes(testsupport::WinFile(QStringLiteral("C:\\A.TXT")), kShareRead, &bytes), kOk);
  EXPECT_EQ(bytes, QByteArray("hello\0\0\0\0\0!", 11));

  ASSERT_EQ(SetReadOnly(testsupport::WinFile(QStringLiteral("C:\\a.txt")), true), kOk);
  EXPECT_TRUE(IsReadOnly(testsupport::WinFile(QStringLiteral("C:\\a.txt"))));
  // A read-only file refuses a write open even with kCreateAlways, and refuses deletion.
  EXPECT_EQ(File::Open(testsupport::WinFile(QStringLiteral("C:\\a.txt")), kAccessWrite, kShareNone,
                       Disposition::kCreateAlways, &file),
            kErrorAccessDenied);
  EXPECT_EQ(DeleteFile(testsupport::WinFile(QStringLiteral("C:\\a.txt"))), kErrorAccessDenied);
  EXPECT_EQ(layout_.ReadFile("a.txt").size(), 11) << "a refused create does not empty the file";
}

TEST_F(FilesTest, SharingRulesWithinOneProcess) {
  layout_.WriteFile("t.txt", "x");
  const QString name = QStringLiteral("C:\\t.txt");
  File writer;
  // The writer opens for writing and shares reading only.
  ASSERT_EQ(
      File::Open(testsupport::WinFile(name), kAccessWrite, kShareRead, Disposition::kOpenExisting, &writer),
      kOk);
  File reader;
  // Reading with read sharing only: the writer's write access conflicts.
  EXPECT_EQ(
      File::Open(testsupport::WinFile(name), kAccessRead, kShareRead, Disposition::kOpenExisting, &reader),
      kErrorSharingViolation);
  // Reading while letting others write is allowed, as the writer shares reading.
  EXPECT_EQ(File::Open(testsupport::WinFile(name), kAccessRead, kShareRead | kShareWrite,
                       Disposition::kOpenExisting, &reader),
            kOk);
  reader.Close();
  // The writer shares reading only, so deleting or moving the file is refused while it stays open.
  EXPECT_EQ(DeleteFile(testsupport::WinFile(name)), kErrorSharingViolation);
  EXPECT_EQ(MoveFile(testsupport::WinFile(name), testsupport::WinFile(QStringLiteral("C:\\u.txt"))),
            kErrorSharingViolation);
  // IsHeldAgainst reports an open handle that conflicts with the given access, and stops once the
  // writer closes.
  EXPECT_TRUE(IsHeldAgainst(testsupport::WinFile(name), kAccessWrite));
  writer.Close();
  EXPECT_FALSE(IsHeldAgainst(testsupport::WinFile(name), kAccessWrite));
  // With the writer closed, the same read open that failed before now succeeds.
  EXPECT_EQ(
      File::Open(testsupport::WinFile(name), kAccessRead, kShareRead, Disposition::kOpenExisting, &reader),
      kOk);
}

TEST_F(FilesTest, AFileHeldForWritingByAnotherProcessCannotBeOpenedForReading) {
  layout_.WriteFile("held.txt", "x");
  // The ready pipe tells the parent that the child's open is done; the release pipe keeps the
  // child, and its open file, alive until the parent has tried its own open.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    File file;
    const ErrorCode code = File::Open(testsupport::WinFile(QStringLiteral("C:\\held.txt")), kAccessWrite,
                                      kShareNone, Disposition::kOpenExisting, &file);
    // 'k' reports a successful open and 'e' a failure; the parent requires 'k' before it tests.
    char byte = code == kOk ? 'k' : 'e';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    // _exit leaves at once, without running the test framework's exit handlers in the child.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'k');
  File file;
  // The child holds write access and shares nothing, so another process's read open is refused.
  EXPECT_EQ(File::Open(testsupport::WinFile(QStringLiteral("C:\\held.txt")), kAccessRead, kShareRead,
                       Disposition::kOpenExisting, &file),
            kErrorSharingViolation);
  (void)!write(release[1], &byte, 1);
  int status = 0;
  // Once the child has exited its hold is gone and the same open succeeds.
  waitpid(child, &status, 0);
  EXPECT_EQ(File::Open(testsupport::WinFile(QStringLiteral("C:\\held.txt")), kAccessRead, kShareRead,
                       Disposition::kOpenExisting, &file),
            kOk);
}

TEST_F(FilesTest, FoldersMovesAndDeletes) {
  // ForceDirectories makes each missing folder on the way, unlike CreateDir, which needs its
  // parent to exist.
  EXPECT_EQ(ForceDirectories(QStringLiteral("C:\\Ve280\\Repback"), testsupport::Env()), kOk);
  EXPECT_TRUE(DirectoryExists(testsupport::WinFile(QStringLiteral("C:\\Ve280\\Repback"))));
  // An existing folder gives kErrorAlreadyExists.
  EXPECT_EQ(CreateDir(testsupport::WinFile(QStringLiteral("C:\\Ve280"))), kErrorAlreadyExists);
  EXPECT_EQ(CreateDir(testsupport::WinFile(QStringLiteral("C:\\No\\Parent"))), kErrorPathNotFound);

  layout_.WriteFile("a.db", "a");
  layout_.WriteFile("b.db", "b");
  // MoveFile does not overwrite an existing target, and b.db keeps its content.
  EXPECT_EQ(MoveFile(testsupport::WinFile(QStringLiteral("C:\\a.db")),
                     testsupport::WinFile(QStringLiteral("C:\\b.db"))),
            kErrorAlreadyExists);
  EXPECT_EQ(layout_.ReadFile("b.db"), QByteArray("b"));
  EXPECT_EQ(MoveFile(testsupport::WinFile(QStringLiteral("C:\\a.db")),
                     testsupport::WinFile(QStringLiteral("C:\\c.db"))),
            kOk);
  // ReplaceFile puts c.db, which holds "a", in place of b.db.
  EXPECT_EQ(ReplaceFile(testsupport::WinFile(QStringLiteral("C:\\c.db")),
                        testsupport::WinFile(QStringLiteral("C:\\b.db"))),
            kOk);
  EXPECT_EQ(layout_.ReadFile("b.db"), QByteArray("a"));
  // Deleting matches any letter case; the second delete finds nothing.
  EXPECT_EQ(DeleteFile(testsupport::WinFile(QStringLiteral("C:\\B.DB"))), kOk);
  EXPECT_EQ(DeleteFile(testsupport::WinFile(QStringLiteral("C:\\b.db"))), kErrorFileNotFound);

  std::vector<DirEntry> entries;
  ASSERT_EQ(ListDirectory(testsupport::WinFile(QStringLiteral("C:\\")), &entries), kOk);
  // a.db was moved to c.db, c.db replaced b.db and b.db was deleted, so only the Ve280 folder is
  // left.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, QStringLiteral("Ve280"));
  EXPECT_TRUE(entries[0].isDirectory);
}

TEST_F(FilesTest, InjectedFaultsHitTheChosenOperation) {
  ScopedFaultReset reset;
  // Only the second write fails; the writes before and after it succeed.
  FaultInjector::FailNthOf(FileOp::kWrite, 2, kErrorDiskFull);
  File file;
  ASSERT_EQ(File::Open(testsupport::WinFile(QStringLiteral("C:\\f.txt")), kAccessWrite, kShareNone,
                       Disposition::kCreateAlways, &file),
            kOk);
  EXPECT_EQ(file.Write("1", 1), kOk);
  EXPECT_EQ(file.Write("2", 1), kErrorDiskFull);
  EXPECT_EQ(file.Write("3", 1), kOk);

  // FailNth fails the first counted operation of any kind, here the CreateDir, which then makes
  // nothing.
  FaultInjector::FailNth(1, kErrorAccessDenied);
  EXPECT_EQ(CreateDir(testsupport::WinFile(QStringLiteral("C:\\d"))), kErrorAccessDenied);
  EXPECT_FALSE(DirectoryExists(testsupport::WinFile(QStringLiteral("C:\\d"))));
  EXPECT_EQ(CreateDir(testsupport::WinFile(QStringLiteral("C:\\d"))), kOk);
  // The count of 2 matches the two CreateDir calls made since FailNth.
  EXPECT_EQ(FaultInjector::Counted(), 2);
}

}  // namespace
