/*
 * Checks that the title is the program file's name up to its first dot, from backslash or slash
 * paths, with the case changes the rows show.
 */
#include "platform/apptitle.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

TEST(ApplicationTitle, FromProgramFileName) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"C:\\Program Files\\Morvalla\\INSTALL.EXE", "Install"},
      {"C:\\Prog\\install.exe", "install"},
      {"C:\\Prog\\iNSTALL", "install"},
      {"/usr/bin/Install", "Install"},
      {"C:\\my.dir\\Setup.Morvalla.exe", "Setup"},
      {"C:\\Prog\\ÅTERSTÄLL.EXE", "Återställ"},
      {"C:\\Prog\\.hidden", ""},
      {"X", "X"},
  };
  // Each failure prints its path, which names the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ApplicationTitleFromPath(QString::fromUtf8(c.path)),
              QString::fromUtf8(c.title))
        << c.path;
  }
}
