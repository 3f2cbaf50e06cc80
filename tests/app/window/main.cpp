// The window tests run in the program's own application object (its font and
// its event guard) on the offscreen platform.
#include <gtest/gtest.h>

#include "app/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  app::TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
