// Entry point of the widget test programs: offscreen unless a platform is
// chosen, one QApplication for all tests, the test home as for core tests.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/testhome.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  vz::test::SetUpTestHome();
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  vz::test::TearDownTestHome();
  return rc;
}
