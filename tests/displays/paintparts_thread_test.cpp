// The paint parts: every part of every round runs once, whatever the number
// asked for, from one caller or several at once, and from inside a part.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "displays/paintparts.h"

namespace {

// Runs rounds of 0 to 6 parts, each part adding its index + 1 to its own
// slot, and checks that each slot got exactly what one run of it gives.
void RunRounds(int rounds, int salt) {
  for (int r = 0; r < rounds; ++r) {
    const int n = (r + salt) % 7;
    std::vector<int> slots(static_cast<size_t>(n), 0);
    vz::RunPaintParts(n, [&](int i) { slots[static_cast<size_t>(i)] += i + 1; });
    for (int i = 0; i < n; ++i) ASSERT_EQ(slots[static_cast<size_t>(i)], i + 1) << "round " << r << ", part " << i;
  }
}

TEST(PaintParts, EveryPartOfEveryRoundRunsOnce) {
  ASSERT_GE(vz::PaintParts(), 1);
  ASSERT_LE(vz::PaintParts(), vz::kMaxPaintParts);
  RunRounds(2000, 0);
}

TEST(PaintParts, PartsRunAtOnceWhereThereAreThreads) {
  if (vz::PaintParts() < 2) GTEST_SKIP() << "one part at a time here";
  // Part 0 waits for part 1: only parts that run at once finish.
  std::atomic<bool> second{false};
  vz::RunPaintParts(2, [&](int i) {
    if (i == 1) second = true;
    else
      while (!second) std::this_thread::yield();
  });
  EXPECT_TRUE(second);
}

TEST(PaintParts, CallersAtOnceAndCallsFromInsideAPartEachGetTheirRounds) {
  std::thread other([] { RunRounds(500, 3); });
  RunRounds(500, 5);
  other.join();
  // A call from inside a part, on the calling thread (part 0) as on a paint
  // thread, runs its parts one after another on the thread of that part.
  std::atomic<int> inner{0}, elsewhere{0};
  vz::RunPaintParts(3, [&](int) {
    const std::thread::id self = std::this_thread::get_id();
    vz::RunPaintParts(2, [&](int j) {
      inner += j + 1;
      if (std::this_thread::get_id() != self) ++elsewhere;
    });
  });
  EXPECT_EQ(inner.load(), 9);
  EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
