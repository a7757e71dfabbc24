// The board's seed from liblcomp.conf or LCOMP_SEED: a value that does not
// fit 64 bits is refused with its key named, never cast.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/board/simboard.h"

TEST(BoardSeed, ValueThatDoesNotFitIsRefused) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  for (const char* bad : {"1e300", "-1", "18446744073709551616", "99999999999999999999999", "1.5", "nan", ""})
    EXPECT_FALSE(sim->Configure("seed", bad)) << bad;
  EXPECT_TRUE(sim->Configure("seed", "18446744073709551615"));
  EXPECT_TRUE(sim->Configure("seed", "0"));

  ::setenv("LCOMP_SEED", "1e300", 1);
  testing::internal::CaptureStderr();
  sim->Reset();
  const std::string said = testing::internal::GetCapturedStderr();
  ::unsetenv("LCOMP_SEED");
  EXPECT_NE(said.find("LCOMP_SEED"), std::string::npos) << said;
  simboard::Fresh();
}
