#include "platform/folder.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "tests/support/temp_layout.h"

namespace {

using platform::Folder;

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
  ASSERT_EQ(platform::SetCurrentDir(QStringLiteral("C:\\Morvalla")), platform::kOk);
  for (const FolderCase& c : kCases) {
    const QString name = QString::fromUtf16(c.name);
    const Folder folder = Folder::Resolve(name);
    EXPECT_EQ(folder.Path(), QString::fromUtf16(c.path)) << name.toStdString();
    EXPECT_EQ(folder.File(QStringLiteral("Kassa.DB")).Name(), QString::fromUtf16(c.kassa)) << name.toStdString();
  }
}

TEST(FolderTest, AFolderStaysWhereItWasResolved) {
  testsupport::TempLayout layout;
  layout.MakeDir("Morvalla/Data");
  ASSERT_EQ(platform::SetCurrentDir(QStringLiteral("C:\\Morvalla")), platform::kOk);
  const Folder current = Folder::Resolve(QString());
  const Folder relative = Folder::Resolve(QStringLiteral("Data"));
  ASSERT_EQ(platform::SetCurrentDir(QStringLiteral("C:\\")), platform::kOk);
  EXPECT_EQ(current.File(QStringLiteral("Tangenter.txt")).Name(), QStringLiteral("C:\\Morvalla\\Tangenter.txt"));
  EXPECT_EQ(relative.File(QStringLiteral("Tangenter.txt")).Name(),
            QStringLiteral("C:\\Morvalla\\Data\\Tangenter.txt"));
}

TEST(FolderTest, FileNamesFoldBelowTheFolder) {
  testsupport::TempLayout layout;
  const Folder folder = Folder::Resolve(QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(folder.File(QStringLiteral("..\\Kassa.DB")).Name(), QStringLiteral("C:\\Kassa.DB"));
  EXPECT_EQ(folder.File(QStringLiteral("Sub\\.\\Kassa.DB")).Name(), QStringLiteral("C:\\Morvalla\\Sub\\Kassa.DB"));
}

}  // namespace
