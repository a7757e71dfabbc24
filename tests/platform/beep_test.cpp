/*
 * Checks where Beep() sends a call: to the installed handler, or to the system beep when there is
 * none. Both outlast a test, so each test takes its own out again.
 */
#include "platform/beep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vz {
namespace {

TEST(Beep, HandlerReceivesFrequencyAndDuration) {
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  const BeepHandler previous = SetBeepHandler([&](uint32_t f, uint32_t d) { calls.emplace_back(f, d); });
  Beep(880, 500);
  Beep(440, 5000);
  // The handler refers to the local calls, so it must be gone before the test returns.
  SetBeepHandler(previous);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{880, 500}, {440, 5000}}));
}

TEST(Beep, EmptyHandlerRestoresTheSystemBeepWhichTakesItsDuration) {
  int system = 0;
  SetSystemBeep([&](uint32_t, uint32_t) { ++system; });
  SetBeepHandler([](uint32_t, uint32_t) {});
  Beep(880, 10);
  EXPECT_EQ(system, 0);
  // An empty function removes the handler, so just the second beep is counted.
  SetBeepHandler({});
  Beep(880, 10);
  EXPECT_EQ(system, 1);
  SetSystemBeep({});
  // Without a sound the beep still blocks for its duration.
  const auto start = std::chrono::steady_clock::now();
  Beep(880, 30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace vz
