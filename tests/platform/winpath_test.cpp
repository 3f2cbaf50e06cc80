/*
 * Checks the Windows path helpers in wp: Expand turns a name into a full path against a given
 * current directory, and the name helpers split, join and classify paths. Each expansion case is a
 * name and its expected result, run in a loop whose failure message carries the name.
 */
#include "platform/winpath.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

namespace wp = platform::winpath;

namespace {

struct ExpandCase {
  const char* name;
  const char* expected;
};

// The answers a Windows program gets from the system's full-path rule with
// the current directory C:\Morvalla\Data (the wine peer test holds the
// layer against the system itself).
TEST(WinPath, ExpandsAgainstTheCurrentDirectory) {
  const QString current = QStringLiteral("C:\\Morvalla\\Data");
  // Cases worth tracing: "x. ." loses its trailing dots and spaces, and "..." collapses to the
  // current directory with a closing backslash. "D:rel" names a drive other than the current one,
  // so it starts at D:'s root. A device name counts only as the last component, so "aux\x" stays a
  // plain path and COM10 is no device.
  const ExpandCase cases[] = {
      {"Logo.jpg", "C:\\Morvalla\\Data\\Logo.jpg"},
      {"..\\Logo0.jpg", "C:\\Morvalla\\Logo0.jpg"},
      {".\\a\\.\\b", "C:\\Morvalla\\Data\\a\\b"},
      {"\\Netdir", "C:\\Netdir"},
      {"C:\\Ve280\\Repback\\", "C:\\Ve280\\Repback\\"},
      {"c:/x//y", "c:\\x\\y"},
      {"C:\\..\\..", "C:\\"},
      {"C:\\a\\b\\..", "C:\\a"},
      {"b\\..\\", "C:\\Morvalla\\Data\\"},
      {"a.\\b", "C:\\Morvalla\\Data\\a\\b"},
      {"a \\b", "C:\\Morvalla\\Data\\a \\b"},
      {"x. .", "C:\\Morvalla\\Data\\x"},
      {"...", "C:\\Morvalla\\Data\\"},
      {"D:rel", "D:\\rel"},
      {"c:rel", "C:\\Morvalla\\Data\\rel"},
      {"C:", "C:\\Morvalla\\Data\\"},
      {"\\\\server\\share\\dir\\..\\f", "\\\\server\\share\\f"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\dir\\..", "\\\\server\\share\\"},
      {"NUL", "\\\\.\\NUL"},
      {"C:\\x\\com1.txt", "\\\\.\\com1"},
      {"aux\\x", "C:\\Morvalla\\Data\\aux\\x"},
      {"COM10", "C:\\Morvalla\\Data\\COM10"},
      {"", "C:\\Morvalla\\Data"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(wp::Expand(QString::fromUtf8(c.name), current), QString::fromUtf8(c.expected))
        << c.name;
  }
  // A UNC current directory cannot be climbed above its share, and a leading backslash starts at
  // the share rather than at a drive.
  EXPECT_EQ(wp::Expand(QStringLiteral("..\\..\\.."), QStringLiteral("\\\\server\\share\\dir")),
            QStringLiteral("\\\\server\\share\\"));
  EXPECT_EQ(wp::Expand(QStringLiteral("\\top"), QStringLiteral("\\\\server\\share\\dir")),
            QStringLiteral("\\\\server\\share\\top"));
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
  // A server name alone, without a share, is not absolute.
  EXPECT_FALSE(wp::IsAbsolute(QStringLiteral("\\\\server")));
}

}  // namespace
