// Entry point of the Qt-free test programs.
#include <gtest/gtest.h>

#include "tests/support/testhome.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vz::test::SetUpTestHome();
  const int rc = RUN_ALL_TESTS();
  vz::test::TearDownTestHome();
  return rc;
}
