/*
 * Checks that the tick and the time follow a fake clock or injected functions, and come from the
 * system again once these are gone. The sources are shared by the whole process, so each test has
 * to give them back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace vz {
namespace {

TEST(Clock, FakeClockDrivesTickAndTime) {
  {
    // The start is 296 ms below 2^32, so advancing 1000 ms in all wraps the tick to 704.
    FakeClock clock(4294967000u, 1766318400);
    EXPECT_EQ(GetTickCount(), 4294967000u);
    EXPECT_EQ(TimeNow(), 1766318400);
    // 999 ms is not yet a full second; the next millisecond completes it.
    clock.Advance(999);
    EXPECT_EQ(TimeNow(), 1766318400);
    clock.Advance(1);
    EXPECT_EQ(TimeNow(), 1766318401);
    EXPECT_EQ(GetTickCount(), 704u);   // the tick wraps at 32 bits
    EXPECT_EQ(clock.Tick(), GetTickCount());
    std::tm expected{};
    const std::time_t t = 1766318401;
    localtime_r(&t, &expected);
    const std::tm now = LocalTimeNow();
    EXPECT_EQ(now.tm_year, expected.tm_year);
    EXPECT_EQ(now.tm_yday, expected.tm_yday);
    EXPECT_EQ(now.tm_hour, expected.tm_hour);
    EXPECT_EQ(now.tm_sec, expected.tm_sec);
  }
  // Without the fake the system sources are back.
  const std::time_t real = std::time(nullptr);
  // One second of difference is allowed, as the second may change between the two reads.
  EXPECT_LE(std::abs(static_cast<long>(TimeNow() - real)), 1);
  const uint32_t a = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint32_t b = GetTickCount();
  // Unsigned subtraction stays right even if the tick wraps between the reads.
  EXPECT_GE(static_cast<uint32_t>(b - a), 19u);
}

TEST(Clock, InjectedSources) {
  uint32_t tick = 7;
  SetTickSourceForTests([&] { return tick; });
  SetTimeSourceForTests([] { return std::time_t{86400}; });
  EXPECT_EQ(GetTickCount(), 7u);
  tick = 8;
  EXPECT_EQ(GetTickCount(), 8u);
  EXPECT_EQ(TimeNow(), 86400);
  SetTickSourceForTests({});
  SetTimeSourceForTests({});
  EXPECT_NE(TimeNow(), 86400);
}

}  // namespace
}  // namespace vz
