/*
 * Tests Folder and FilePath: a Folder is resolved once, from a Windows name or a host folder, and
 * the names built from it through File, Parent, Sibling and Itself keep to the host folder found
 * then. Relative names are joined onto the folder, "." and ".." are folded, a trailing dot or
 * separator is dropped, and a name with its own drive or root is read as if the folder were the
 * current directory. Each derived name must map to the same host path, with the same error code,
 * as its Windows name read afresh in the same layout.
 */
#include "platform/folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

using platform::FilePath;
using platform::Folder;

// The result of one ToHost call: the error code and the host path it wrote.
struct HostAnswer {
  platform::ErrorCode code;
  std::string host;
};

HostAnswer HostOf(const FilePath& path) {
  HostAnswer answer{platform::kOk, {}};
  // host stays empty unless ToHost writes it; the code is kept as ToHost returns it.
  answer.code = path.ToHost(&answer.host);
  return answer;
}

// One row of kCases: the name given, the folder's resolved Path and the name of Kassa.DB in it.
struct FolderCase {
  const char16_t* name;
  const char16_t* path;
  const char16_t* kassa;  // File("Kassa.DB")
};

// With C:\Morvalla as the current directory.
const FolderCase kCases[] = {
    {u"C:\\Morvalla", u"C:\\Morvalla", u"C:\\Morvalla\\Kassa.DB"},
    {u"C:\\Morvalla\\", u"C:\\Morvalla", u"C:\\Morvalla\\Kassa.DB"},
    {u"C:/Morvalla/", u"C:\\Morvalla", u"C:\\Morvalla\\Kassa.DB"},
    {u"C:\\", u"C:\\", u"C:\\Kassa.DB"},
    // A bare drive is its root, whatever the drive's current directory.
    {u"C:", u"C:\\", u"C:\\Kassa.DB"},
    {u"D:", u"D:\\", u"D:\\Kassa.DB"},
    {u"", u"C:\\Morvalla", u"C:\\Morvalla\\Kassa.DB"},
    {u"Data", u"C:\\Morvalla\\Data", u"C:\\Morvalla\\Data\\Kassa.DB"},
    {u"C:\\Morvalla\\..", u"C:\\", u"C:\\Kassa.DB"},
    {u"C:\\Morvalla.", u"C:\\Morvalla", u"C:\\Morvalla\\Kassa.DB"},
    {u"\\\\srv\\share", u"\\\\srv\\share", u"\\\\srv\\share\\Kassa.DB"},
    {u"\\\\srv\\share\\Dag", u"\\\\srv\\share\\Dag", u"\\\\srv\\share\\Dag\\Kassa.DB"},
};

TEST(FolderTest, NamesAreMadeAbsoluteAndFilesNamedInThem) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla");
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\Morvalla")), platform::kOk);
  // For example "C:\Morvalla." loses its trailing dot, an empty name is the current directory,
  // "Data" is joined onto it, and "C:\Morvalla\.." folds to "C:\".
  for (const FolderCase& c : kCases) {
    const QString name = QString::fromUtf16(c.name);
    const Folder folder = testsupport::WinFolder(name);
    // In these cases Path ends with a separator only at a drive root.
    EXPECT_EQ(folder.Path(), QString::fromUtf16(c.path)) << name.toStdString();
    EXPECT_EQ(folder.File(QStringLiteral("Kassa.DB")).Name(), QString::fromUtf16(c.kassa)) << name.toStdString();
  }
}

TEST(FolderTest, AFolderStaysWhereItWasResolved) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla/Data");
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\Morvalla")), platform::kOk);
  // An empty name resolves to the current directory at this moment.
  const Folder current = testsupport::WinFolder(QString());
  const Folder relative = testsupport::WinFolder(QStringLiteral("Data"));
  // Changing the current directory after both folders were made does not move them.
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\")), platform::kOk);
  EXPECT_EQ(current.File(QStringLiteral("Tangenter.txt")).Name(), QStringLiteral("C:\\Morvalla\\Tangenter.txt"));
  EXPECT_EQ(relative.File(QStringLiteral("Tangenter.txt")).Name(),
            QStringLiteral("C:\\Morvalla\\Data\\Tangenter.txt"));
}

TEST(FolderTest, FileNamesFoldBelowTheFolder) {
  testsupport::TempLayout layout;
  const Folder folder = testsupport::WinFolder(QStringLiteral("C:\\Morvalla"));
  // ".." may climb out of the folder: the parent of Morvalla is "C:\".
  EXPECT_EQ(folder.File(QStringLiteral("..\\Kassa.DB")).Name(), QStringLiteral("C:\\Kassa.DB"));
  // "." parts are dropped.
  EXPECT_EQ(folder.File(QStringLiteral("Sub\\.\\Kassa.DB")).Name(), QStringLiteral("C:\\Morvalla\\Sub\\Kassa.DB"));
}

// A name with its own root is read with the folder as the current directory,
// as a statement's table name is.
TEST(FolderTest, RootedNamesAreReadFromTheFolder) {
  testsupport::TempLayout layout;
  const Folder folder = testsupport::WinFolder(QStringLiteral("C:\\Morvalla"));
  const struct {
    const char16_t* name;
    const char16_t* file;
  } cases[] = {
      {u"C:\\Morvalla\\Sub\\Kassa.DB", u"C:\\Morvalla\\Sub\\Kassa.DB"},
      {u"c:\\morvalla\\Kassa.DB", u"c:\\morvalla\\Kassa.DB"},
      {u"\\Kassa.DB", u"C:\\Kassa.DB"},
      {u"/Data/Kassa.DB", u"C:\\Data\\Kassa.DB"},
      {u"C:Kassa.DB", u"C:\\Morvalla\\Kassa.DB"},
      {u"D:Kassa.DB", u"D:\\Kassa.DB"},
      {u"D:\\Data\\Kassa.DB", u"D:\\Data\\Kassa.DB"},
      {u"\\\\srv\\share\\Kassa.DB", u"\\\\srv\\share\\Kassa.DB"},
  };
  // C:Kassa.DB takes the folder as the current directory of C: and lands in C:\Morvalla;
  // D:Kassa.DB is on another drive and lands at its root; \Kassa.DB takes the folder's drive.
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
    const FilePath file = folder.File(QString::fromUtf16(c.name));
    // The result keeps the spelling given, so c:\morvalla stays lower case.
    EXPECT_EQ(file.Name(), QString::fromUtf16(c.file));
    // The file must also reach the same host path as its full Windows name.
    EXPECT_EQ(HostOf(file).host, HostOf(testsupport::WinFile(QString::fromUtf16(c.file))).host);
  }
}

// A name that a folder gives out maps below the host folder found once; it
// must land where its Windows name lands, with the same failures, for every
// kind of folder and name.
TEST(FolderTest, ItsFilesMapAsTheirWindowsNamesDo) {
  testsupport::TempLayout layout;
  layout.WriteFile("Morvalla/Kassa.DB", "k");
  layout.WriteFile("Morvalla/Sub/Kassa.DB", "s");
  layout.WriteFile("Kassa.DB", "r");
  std::filesystem::create_directories(layout.Prefix() + "/dosdevices/unc/srv/share");
  // Folders include a missing one, an unknown share and one with an invalid character; files
  // include other letter cases, "..", a trailing dot or separator, NUL and an invalid character.
  const char16_t* folders[] = {
      u"C:\\Morvalla", u"c:\\MORVALLA", u"C:\\Missing\\Deeper", u"C:\\", u"D:\\", u"D:\\Sub",
      u"\\\\srv\\share", u"\\\\srv\\nosuch", u"C:\\Mor<valla",
  };
  const char16_t* files[] = {
      u"Kassa.DB", u"KASSA.db", u"Sub\\Kassa.DB", u"sub\\kassa.db", u"..\\Kassa.DB",
      u"Kassa.DB.", u"Sub\\", u"NUL", u"a?b.DB",
  };
  for (const char16_t* folderName : folders) {
    const Folder folder = testsupport::WinFolder(QString::fromUtf16(folderName));
    for (const char16_t* fileName : files) {
      const FilePath file = folder.File(QString::fromUtf16(fileName));
      // The same name read afresh as a Windows path is the reference each derived name must match.
      const FilePath windows = testsupport::WinFile(file.Name());
      SCOPED_TRACE(file.Name().toStdString());
      const HostAnswer mine = HostOf(file);
      const HostAnswer expected = HostOf(windows);
      // Codes are compared as well as paths, so a failure must be the same failure.
      EXPECT_EQ(mine.code, expected.code);
      EXPECT_EQ(mine.host, expected.host);
      EXPECT_EQ(platform::FileExists(file), platform::FileExists(windows));
      // A trailing separator on the file name must survive in both forms.
      EXPECT_EQ(file.EndsWithSeparator(), windows.EndsWithSeparator());
    }
  }
}

TEST(FolderTest, ItsFilesStayInTheHostFolderFoundWhenItWasResolved) {
  testsupport::TempLayout first;
  first.WriteFile("Morvalla/Kassa.DB", "first");
  first.WriteFile("Rot.DB", "root");
  // Resolved while only the first layout exists.
  const Folder folder = testsupport::WinFolder(QStringLiteral("C:\\Morvalla"));
  const FilePath wholeName = testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Kassa.DB"));
  testsupport::TempLayout second;  // another drive C:, installed over the first
  second.MakeDir("Morvalla");
  // Though made after the second layout, File still works from the host folder found on the first.
  const FilePath kassa = folder.File(QStringLiteral("Kassa.DB"));
  // The same Windows name read afresh goes to the second drive, where no Kassa.DB exists.
  EXPECT_FALSE(platform::FileExists(testsupport::WinFile(kassa.Name())));
  EXPECT_TRUE(platform::FileExists(kassa));
  // A whole Windows name stays on the drive it was resolved on, and so does
  // a name that leads out of the folder.
  EXPECT_TRUE(platform::FileExists(wholeName));
  // Rot.DB is only in the first layout, so these show rooted and ".." names staying on the first
  // drive.
  EXPECT_TRUE(platform::FileExists(folder.File(QStringLiteral("\\Rot.DB"))));
  EXPECT_TRUE(platform::FileExists(folder.File(QStringLiteral("..\\Rot.DB"))));
  // Also when the name given is the file's full name.
  EXPECT_TRUE(platform::FileExists(folder.File(QStringLiteral("C:\\Morvalla\\Kassa.DB"))));
  QByteArray bytes;
  // The bytes read are the first layout's.
  ASSERT_EQ(platform::ReadFileBytes(kassa, platform::kShareRead, &bytes), platform::kOk);
  EXPECT_EQ(bytes, "first");
  // Names derived from it stay there too.
  ASSERT_EQ(platform::MoveFile(kassa, kassa.Sibling(QStringLiteral("Kassa.PX"))), platform::kOk);
  // The Sibling used as the move target also stayed in the first layout.
  EXPECT_TRUE(first.Exists("Morvalla/Kassa.PX"));
  std::vector<platform::DirEntry> entries;
  // Parent lists the first layout's Morvalla, where Kassa.DB has become Kassa.PX.
  ASSERT_EQ(platform::ListDirectory(kassa.Parent(), &entries), platform::kOk);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, QStringLiteral("Kassa.PX"));
}

TEST(FolderTest, AHostFolderNeedsNoDrive) {
  testsupport::TempLayout layout;
  layout.WriteFile("Data/Kassa.DB", "k");
  const std::string host = layout.Host("Data");
  const platform::ScopedEnvironment noDrives("", "/");
  // OfHost takes the host folder as it is, so its Name and Path are the host path itself.
  const Folder folder = Folder::OfHost(host);
  EXPECT_EQ(folder.Name(), QString::fromStdString(host));
  EXPECT_EQ(folder.Path(), QString::fromStdString(host));
  const FilePath kassa = folder.File(QStringLiteral("kassa.db"));
  // The file name keeps the given case, while ToHost below finds the existing Kassa.DB.
  EXPECT_EQ(kassa.Name(), QString::fromStdString(host + "/kassa.db"));
  EXPECT_EQ(HostOf(kassa).host, host + "/Kassa.DB");  // found in any letter case
  EXPECT_TRUE(platform::FileExists(kassa));
  EXPECT_EQ(kassa.Leaf(), QStringLiteral("kassa.db"));
  // A Sibling that does not exist keeps its given spelling on the host.
  EXPECT_EQ(HostOf(kassa.Sibling(QStringLiteral("Kassa.PX"))).host, host + "/Kassa.PX");
  // ".." does not climb above a host folder: it lands on the same Kassa.DB in Data.
  EXPECT_EQ(HostOf(folder.File(QStringLiteral("..\\Kassa.DB"))).host, host + "/Kassa.DB");
  // A '|' is still an invalid name without any drive.
  EXPECT_EQ(HostOf(folder.File(QStringLiteral("a|b"))).code, platform::kErrorInvalidName);
}

// One row of NamesBesideAndAbove: the name, its Leaf, its Parent's name and the name of its
// sibling Kassa.PX.
struct PathCase {
  const char16_t* name;
  const char16_t* leaf;
  const char16_t* parent;
  const char16_t* sibling;  // Sibling("Kassa.PX")
};

TEST(FolderTest, NamesBesideAndAbove) {
  testsupport::TempLayout layout;
  const Folder folder = testsupport::WinFolder(QStringLiteral("C:\\Morvalla"));
  const PathCase cases[] = {
      {u"C:\\Morvalla\\Kassa.DB", u"Kassa.DB", u"C:\\Morvalla\\", u"C:\\Morvalla\\Kassa.PX"},
      {u"C:Kassa.DB", u"Kassa.DB", u"C:\\", u"C:\\Kassa.PX"},
      {u"Kassa.DB", u"Kassa.DB", u"C:\\", u"C:\\Kassa.PX"},
      {u"C:\\Morvalla\\", u"", u"C:\\Morvalla\\", u"C:\\Morvalla\\Kassa.PX"},
      {u"C:\\", u"", u"C:\\", u"C:\\Kassa.PX"},
  };
  // Kassa.DB and C:Kassa.DB are read from the current directory, "C:\" in a fresh layout; a name
  // ending in a separator has an empty leaf, so its sibling lands inside it.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
    const FilePath named = testsupport::WinFile(QString::fromUtf16(c.name));
    EXPECT_EQ(named.Leaf(), QString::fromUtf16(c.leaf));
    // Parent names end with a separator.
    EXPECT_EQ(named.Parent().Name(), QString::fromUtf16(c.parent));
    EXPECT_EQ(named.Sibling(QStringLiteral("Kassa.PX")).Name(), QString::fromUtf16(c.sibling));
    // The sibling must reach the same host path as its Windows name read afresh.
    EXPECT_EQ(HostOf(named.Sibling(QStringLiteral("Kassa.PX"))).host,
              HostOf(testsupport::WinFile(QString::fromUtf16(c.sibling))).host);
  }
  const FilePath kassa = folder.File(QStringLiteral("Sub\\Kassa.DB"));
  EXPECT_EQ(kassa.Parent().Name(), QStringLiteral("C:\\Morvalla\\Sub\\"));
  // A trailing dot on the sibling's name is dropped.
  EXPECT_EQ(kassa.Sibling(QStringLiteral("Kassa.PX.")).Name(), QStringLiteral("C:\\Morvalla\\Sub\\Kassa.PX"));
  // Itself names the folder with a trailing separator, while its host path has none.
  EXPECT_EQ(folder.Itself().Name(), QStringLiteral("C:\\Morvalla\\"));
  EXPECT_EQ(HostOf(folder.Itself()).host, layout.Prefix() + "/dosdevices/c:/Morvalla");
}

}  // namespace
