/*
 * Drives ShellOpenFile against FakeOpener, whose opener on PATH records one line per start. Each
 * test compares a running call count with CallsAfter, which waits for the expected number and a
 * little longer. A missing start and a surplus start both show up as a size mismatch. The cases
 * cover whole addresses, no opener on PATH, a failing opener, an injected start failure, local
 * documents named by Windows paths, and missing documents or directories.
 */
#include "weblinks/fmxutils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/faults.h"
#include "tests/support/qt_print.h"
#include "tests/support/temp_layout.h"
#include "tests/weblinks/fake_opener.h"

namespace weblinks {
namespace {

using weblinks_test::AnyWindowShown;
using weblinks_test::CapturedStderr;
using weblinks_test::FakeOpener;
using weblinks_test::OpenerCall;
using weblinks_test::ScopedPath;

// Pads the 29-character prefix with letters cycling from a to z until the length is reached; 79
// gives the prefix plus 50 letters, a to z then a to x. A length below 29 returns the prefix
// unchanged.
QString AddressOfLength(int length) {
  QString address = QStringLiteral("http://www.long-host.example/");
  for (int i = 0; address.size() < length; ++i) address += QChar(u'a' + i % 26);
  return address;
}

TEST(ShellOpenFileTest, GivesTheOpenerTheAddressWholeAndAlone) {
  const QString cases[] = {
      QStringLiteral("http://h.example/"),
      AddressOfLength(79),
      AddressOfLength(80),
      AddressOfLength(300),
      QStringLiteral("http://h.example/a b/Dagrapport för kassa 2.html?x=1&y=\"2\"#del"),
      QStringLiteral("mailto:kassa@h.example"),
  };
  // One opener serves all cases, so its record grows by one per case and the expected count is
  // raised before each wait.
  FakeOpener opener;
  int count = 0;
  for (const QString& address : cases) {
    SCOPED_TRACE(address.toStdString());
    EXPECT_GT(ShellOpenFile(address, QStringLiteral("-x"), QString(), 0), 32);
    const std::vector<OpenerCall> calls = opener.CallsAfter(++count);
    ASSERT_EQ(calls.size(), static_cast<size_t>(count));
    // The opener must get exactly one argument equal to the address, so any splitting at spaces,
    // quoting or escaping fails here.
    EXPECT_EQ(calls.back().arguments, QStringList{address});
  }
}

TEST(ShellOpenFileTest, WithoutAnOpenerReportsNoAssociationAndShowsNothing) {
  QTemporaryDir empty;
  ScopedPath path(empty.path().toUtf8());
  CapturedStderr err;
  EXPECT_EQ(ShellOpenFile(QStringLiteral("http://h.example/"), QString(), QString(), 0),
            kShellNoAssociation);
  EXPECT_FALSE(AnyWindowShown());
  EXPECT_EQ(err.Text(), QByteArray());
}

TEST(ShellOpenFileTest, AFailingOpenerShowsNothing) {
  FakeOpener opener;
  opener.SetFailing(true);
  CapturedStderr err;
  // The opener started; that it found no browser is its own business.
  EXPECT_GT(ShellOpenFile(QStringLiteral("http://h.example/"), QString(), QString(), 0), 32);
  EXPECT_EQ(opener.CallsAfter(1).size(), 1u);
  EXPECT_FALSE(AnyWindowShown());
  // The start counts as successful, with a result above 32, and the opener's complaint must not
  // appear on this process's standard error.
  EXPECT_FALSE(err.Text().contains(FakeOpener::Complaint()));
}

TEST(ShellOpenFileTest, AStartThatFailsReportsNoAssociationAndStartsNothing) {
  FakeOpener opener;
  {
    platform::ScopedFaultReset reset;
    platform::FaultInjector::FailNthOf(platform::FileOp::kStart, 1, platform::kErrorAccessDenied);
    EXPECT_EQ(ShellOpenFile(QStringLiteral("http://h.example/a"), QString(), QString(), 0),
              kShellNoAssociation);
  }
  // Only the second, unhindered open reached the opener.
  EXPECT_GT(ShellOpenFile(QStringLiteral("http://h.example/b"), QString(), QString(), 0), 32);
  // Waiting for one call also gives a stray start from the failed attempt time to show up as a
  // second record.
  const std::vector<OpenerCall> calls = opener.CallsAfter(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.front().arguments, QStringList{QStringLiteral("http://h.example/b")});
}

TEST(ShellOpenFileTest, OpensALocalDocumentByItsHostPath) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  layout.WriteFile("Morvalla/Dagrapport.ini", "[Dagrapport]\r\n");
  const std::string hostDir = std::filesystem::canonical(layout.Host("Morvalla")).string();
  FakeOpener opener;

  struct Case {
    const char* file;
    const char* directory;
  };
  // A name relative to a given directory, and a differently cased absolute path with no directory,
  // which must both reach the same host file.
  const Case cases[] = {
      {"Dagrapport.ini", "C:\\Morvalla"},
      {"C:\\Morvalla\\DAGRAPPORT.INI", ""},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_GT(ShellOpenFile(QString::fromUtf8(c.file), QString(), QString::fromUtf8(c.directory), 0),
              32);
    const std::vector<OpenerCall> calls = opener.CallsAfter(++count);
    ASSERT_EQ(calls.size(), static_cast<size_t>(count));
    ASSERT_EQ(calls.back().arguments.size(), 1);
    // canonical throws when its argument does not exist, so the opener must receive a path to the
    // existing host file.
    EXPECT_EQ(std::filesystem::canonical(calls.back().arguments[0].toStdString()).string(),
              hostDir + "/Dagrapport.ini");
  }
  // A given directory is also where the opener runs.
  EXPECT_EQ(opener.CallsAfter(count).front().workingDirectory.toStdString(), hostDir);
}

TEST(ShellOpenFileTest, MissingDocumentsAndDirectoriesOpenNothing) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  FakeOpener opener;
  struct Case {
    const char* file;
    const char* directory;
    int result;
  };
  // Missing files give kShellFileNotFound, and a missing working directory gives
  // kShellPathNotFound even for a web address; none may reach the opener.
  const Case cases[] = {
      {"Saknas.ini", "C:\\Morvalla", kShellFileNotFound},
      {"C:\\Saknas\\Dagrapport.ini", "", kShellFileNotFound},
      {"Q:\\Dagrapport.ini", "", kShellFileNotFound},
      {"http://h.example/", "C:\\Saknas", kShellPathNotFound},
      {"http://h.example/", "Q:\\", kShellPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.directory);
    EXPECT_EQ(ShellOpenFile(QString::fromUtf8(c.file), QString(), QString::fromUtf8(c.directory), 0),
              c.result);
  }
  EXPECT_TRUE(opener.CallsAfter(0).empty());
}

}  // namespace
}  // namespace weblinks
