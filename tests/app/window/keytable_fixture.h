// A window on a throw-away drive layout with the data directory C:\Morvalla,
// activated, with the boxes answered and recorded, for the key table tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/InstallU.h"
#include "tests/app/window_fixture.h"

namespace keytabletest {

class KeyTableWindow : public apptest::WindowOnLayout {
 protected:
  KeyTableWindow() {
    Run(&app::TForm2::FormActivate);
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  }

  void Click6() { Run(&app::TForm2::Button6Click); }
  void Click7() { Run(&app::TForm2::Button7Click); }

  void WriteKeys(const QByteArray& bytes) { layout_.WriteFile("Morvalla/Tangenter.txt", bytes); }
};

}  // namespace keytabletest
