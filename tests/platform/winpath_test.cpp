#include "platform/winpath.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

namespace wp = platform::winpath;

namespace {

QString CurrentOf(QChar letter) {
  if (letter.isNull() || letter == u'c') return QStringLiteral("C:\\Morvalla\\Data");
  return QString(letter.toUpper()) + QStringLiteral(":\\Other");
}

struct ExpandCase {
  const char* name;
  const char* expected;
};

TEST(WinPath, ExpandsAgainstTheCurrentDirectory) {
  const ExpandCase cases[] = {
      {"Logo.jpg", "C:\\Morvalla\\Data\\Logo.jpg"},
      {"..\\Logo0.jpg", "C:\\Morvalla\\Logo0.jpg"},
      {".\\a\\.\\b", "C:\\Morvalla\\Data\\a\\b"},
      {"\\Netdir", "C:\\Netdir"},
      {"C:\\Ve280\\Repback\\", "C:\\Ve280\\Repback"},
      {"c:/x//y", "C:\\x\\y"},
      {"C:\\..\\..", "C:\\"},
      {"D:rel", "D:\\Other\\rel"},
      {"\\\\server\\share\\dir\\..\\f", "\\\\server\\share\\f"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", "C:\\Morvalla\\Data"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(wp::Expand(QString::fromUtf8(c.name), CurrentOf), QString::fromUtf8(c.expected))
        << c.name;
  }
}

TEST(WinPath, NamePartsAndJoins) {
  EXPECT_EQ(wp::Extension(QStringLiteral("C:\\a.b\\Logo.JPEG")), QStringLiteral("JPEG"));
  EXPECT_EQ(wp::Extension(QStringLiteral("C:\\a.b\\Logo")), QString());
  EXPECT_EQ(wp::FileName(QStringLiteral("C:Logo.jpg")), QStringLiteral("Logo.jpg"));
  EXPECT_EQ(wp::Join(QStringLiteral("C:\\"), QStringLiteral("x")), QStringLiteral("C:\\x"));
  EXPECT_EQ(wp::Join(QStringLiteral("C:\\Morvalla"), QStringLiteral("Tangenter.txt")),
            QStringLiteral("C:\\Morvalla\\Tangenter.txt"));
  EXPECT_EQ(wp::RootOf(QStringLiteral("\\\\srv\\sh\\a\\b")), QStringLiteral("\\\\srv\\sh"));
  EXPECT_EQ(wp::ComponentsBelowRoot(QStringLiteral("\\\\srv\\sh\\a\\b")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(wp::IsAbsolute(QStringLiteral("C:rel")));
  EXPECT_FALSE(wp::IsAbsolute(QStringLiteral("\\\\server")));
}

}  // namespace
