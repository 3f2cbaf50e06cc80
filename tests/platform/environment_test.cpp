/*
 * Tests how drive letters and shares map between Windows names and host folders, and how the
 * current directory is set, read and used. DriveLayout is built from a prefix folder whose
 * dosdevices entries give the drive roots and whose unc tree gives servers and shares. ToWindows
 * turns a host path into a Windows name from the deepest root that covers it, while
 * Environment::Current().ToHost goes the other way and matches existing components in any letter
 * case. Only the current drive keeps a current directory, and CheckDir resolves a folder against a
 * given base without entering it.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/current_dir.h"
#include "platform/files.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace fs = std::filesystem;
using platform::DriveLayout;

namespace {

TEST(DriveLayout, MapsWindowsPathsToHostFoldersAndBack) {
  testsupport::TempLayout layout;
  // AddDrive returns the host folder of the new drive, used below to check that the root of D:
  // maps back to "D:\".
  const std::string driveD = layout.AddDrive('d');
  // Z: for "/" is the shallowest root and loses to any deeper one.
  fs::create_directory_symlink("/", layout.Prefix() + "/dosdevices/z:");
  layout.MakeDir("Morvalla/Sub");
  fs::create_directories(layout.Prefix() + "/dosdevices/unc/srv/share/dir");
  // Constructed after every link and folder above is made, so Letters and ToWindows below see them
  // all.
  DriveLayout drives(layout.Prefix());

  // Letters come back in alphabetical order; C: comes from TempLayout itself, as no AddDrive call
  // made it.
  EXPECT_EQ(drives.Letters(), (std::vector<char>{'c', 'd', 'z'}));
  EXPECT_EQ(drives.ToWindows(layout.Host("Morvalla/Sub")), QStringLiteral("C:\\Morvalla\\Sub"));
  // A drive root maps to its letter with a trailing backslash, so "C:\" rather than "C:".
  EXPECT_EQ(drives.ToWindows(layout.DriveC()), QStringLiteral("C:\\"));
  EXPECT_EQ(drives.ToWindows(driveD), QStringLiteral("D:\\"));
  // /usr/share lies under no drive but Z:, whose root is /, so it is named from Z:.
  EXPECT_EQ(drives.ToWindows("/usr/share"), QStringLiteral("Z:\\usr\\share"));
  // A folder in the unc tree becomes a UNC name whose first two parts are the server and the
  // share.
  EXPECT_EQ(drives.ToWindows(layout.Prefix() + "/dosdevices/unc/srv/share/dir"),
            QStringLiteral("\\\\srv\\share\\dir"));

  layout.Restart(QStringLiteral("C:\\"));
  std::string host;
  ASSERT_EQ(platform::Environment::Current().ToHost(QStringLiteral("c:\\morvalla\\SUB\\new.txt"),
                                                    &host),
            platform::kOk);
  // Existing components are found under their own spelling; the new name
  // keeps the spelling the program gave.
  EXPECT_EQ(host, layout.Prefix() + "/dosdevices/c:/Morvalla/Sub/new.txt");
  // Server, share and folder are matched in any letter case, and the result is the real folder
  // made above.
  ASSERT_EQ(platform::Environment::Current().ToHost(QStringLiteral("\\\\SRV\\Share\\DIR"), &host),
            platform::kOk);
  EXPECT_TRUE(fs::is_directory(host));
  // Unknown drives and shares lie where their links would be, their roots
  // fail.
  ASSERT_EQ(platform::Environment::Current().ToHost(QStringLiteral("Q:\\x"), &host),
            platform::kOk);
  // The unknown drive q still gets a host path under dosdevices/q:, though nothing exists there.
  EXPECT_EQ(host, layout.Prefix() + "/dosdevices/q:/x");
  EXPECT_EQ(platform::Environment::Current().ToHost(QStringLiteral("Q:\\"), &host),
            platform::kErrorPathNotFound);
  ASSERT_EQ(platform::Environment::Current().ToHost(QStringLiteral("\\\\nohost\\s\\x"), &host),
            platform::kOk);
  // An unknown server is handled like an unknown drive: the name maps under dosdevices/unc without
  // any check.
  EXPECT_EQ(host, layout.Prefix() + "/dosdevices/unc/nohost/s/x");
  // Neither a share nor a drive comes into being by creating its root.
  EXPECT_EQ(platform::CreateDir(testsupport::WinFile(QStringLiteral("\\\\srv\\newshare"))),
            platform::kErrorAccessDenied);
  // The refused create leaves no folder behind in the unc tree.
  EXPECT_FALSE(fs::exists(layout.Prefix() + "/dosdevices/unc/srv/newshare"));
  // A new drive root gives path-not-found, while a new share root gives access-denied.
  EXPECT_EQ(platform::CreateDir(testsupport::WinFile(QStringLiteral("Q:\\"))), platform::kErrorPathNotFound);
  EXPECT_FALSE(fs::exists(layout.Prefix() + "/dosdevices/q:"));
  // A '|' in the name is rejected as an invalid name.
  EXPECT_EQ(platform::Environment::Current().ToHost(QStringLiteral("C:\\a|b"), &host),
            platform::kErrorInvalidName);
  // A last part named nul.txt gives file-not-found, even with its extension and under a folder x
  // that does not exist.
  EXPECT_EQ(platform::Environment::Current().ToHost(QStringLiteral("C:\\x\\nul.txt"), &host),
            platform::kErrorFileNotFound);
}

TEST(DriveLayout, WithoutALayoutOnlyZExists) {
  DriveLayout drives("/nonexistent-prefix-for-test");
  // With no dosdevices folder to read, Z: is the only drive and its root is /, so any host path is
  // named from Z:.
  EXPECT_EQ(drives.Letters(), std::vector<char>{'z'});
  EXPECT_EQ(drives.HostRootOfDrive('z'), "/");
  EXPECT_EQ(drives.ToWindows("/tmp"), QStringLiteral("Z:\\tmp"));
}

TEST(CurrentDirectory, SetReadAndRelativeNames) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  layout.AddDrive('d');
  // A fresh TempLayout starts with "C:\" as the current directory.
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\"));

  // The current directory keeps the spelling it was given, but no trailing
  // separator.
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("c:\\MORVALLA\\")), platform::kOk);
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("c:\\MORVALLA"));
  // A bare relative name is joined onto the current directory as it is spelled.
  EXPECT_EQ(testsupport::ExpandFileName(QStringLiteral("Logo.jpg")),
            QStringLiteral("c:\\MORVALLA\\Logo.jpg"));

  // A missing last part gives file-not-found and a missing earlier part path-not-found; on the
  // unknown drive Q: the root itself is path-not-found; an empty name is invalid.
  const struct {
    const char* path;
    platform::ErrorCode code;
  } failures[] = {
      {"C:\\Missing", platform::kErrorFileNotFound},
      {"C:\\Missing\\Deeper", platform::kErrorPathNotFound},
      {"Q:\\", platform::kErrorPathNotFound},
      {"Q:\\x", platform::kErrorFileNotFound},
      {"Q:\\x\\y", platform::kErrorPathNotFound},
      {"", platform::kErrorInvalidName},
  };
  layout.WriteFile("plain.txt", "x");
  // An existing regular file is no directory, so entering it fails with kErrorDirectory.
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\plain.txt")), platform::kErrorDirectory);
  for (const auto& f : failures) {
    EXPECT_EQ(testsupport::SetCurrentDir(QString::fromUtf8(f.path)), f.code) << f.path;
    // Each failed set leaves the earlier current directory in place.
    EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("c:\\MORVALLA")) << "unchanged";
  }

  // Only the current drive has a current directory: another drive is
  // entered at its root.
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("D:\\")), platform::kOk);
  // C: is no longer current, so C:x is resolved from the root of C:, not from c:\MORVALLA.
  EXPECT_EQ(testsupport::ExpandFileName(QStringLiteral("C:x")), QStringLiteral("C:\\x"));
  // A name with a root but no drive takes the current drive, now D:.
  EXPECT_EQ(testsupport::ExpandFileName(QStringLiteral("\\top")), QStringLiteral("D:\\top"));
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:")), platform::kOk);
  // Entering a bare C: goes to its root: the earlier c:\MORVALLA is not remembered.
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\"));
}

// A check from another folder than the current one gives what entering from
// there would, and enters nothing.
TEST(CurrentDirectory, CheckedFromAnotherFolder) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla/Sub");
  fs::create_directories(layout.AddDrive('d') + "/Kassa");
  // A base on the same drive keeps its own letter case, so "d:\" with "D:Kassa" gives "d:\Kassa",
  // while from "C:\Morvalla" the same name is read at the root of D:.
  const struct {
    const char* base;
    const char* path;
    platform::ErrorCode code;
    const char* directory;
  } cases[] = {
      {"C:\\Morvalla", "Sub", platform::kOk, "C:\\Morvalla\\Sub"},
      {"c:\\morvalla", "sub\\", platform::kOk, "c:\\morvalla\\sub"},
      {"C:\\Morvalla", "..", platform::kOk, "C:\\"},
      {"C:\\Morvalla", "\\Morvalla\\Sub", platform::kOk, "C:\\Morvalla\\Sub"},
      {"C:\\Morvalla", "D:Kassa", platform::kOk, "D:\\Kassa"},
      {"d:\\", "D:Kassa", platform::kOk, "d:\\Kassa"},
      {"C:\\Morvalla", "Missing", platform::kErrorFileNotFound, ""},
      {"C:\\Morvalla", "Missing\\Sub", platform::kErrorPathNotFound, ""},
  };
  for (const auto& c : cases) {
    // Preset so a successful check is seen to write it; on failure its contents are not checked.
    QString directory = QStringLiteral("untouched");
    EXPECT_EQ(testsupport::CheckDir(QString::fromLatin1(c.path), QString::fromLatin1(c.base), &directory),
              c.code)
        << c.base << " " << c.path;
    if (c.code == platform::kOk) {
      EXPECT_EQ(directory, QString::fromLatin1(c.directory)) << c.path;
    }
    // Each check, failing or not, leaves the current directory at the starting "C:\".
    EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\"));
  }
}

}  // namespace
