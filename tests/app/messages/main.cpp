// The boxes need a running application; the tests run on the offscreen
// platform (QT_QPA_PLATFORM=offscreen), where windows show and take keys
// without a display.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no platform, and none may be at hand then.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
