/*
 * Answers tick and time requests from the system clocks unless a source function is installed. An
 * atomic flag beside each source lets the ordinary path skip the mutex. FakeClock installs both
 * sources over one shared state, so a single Advance moves ticks and seconds together.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace vz {
namespace {

std::mutex g_mutex;
std::function<uint32_t()> g_tick;
std::function<std::time_t()> g_time;
std::atomic<bool> g_hasTick{false};
std::atomic<bool> g_hasTime{false};

}  // namespace

uint32_t GetTickCount() {
  if (g_hasTick.load(std::memory_order_acquire)) {
    std::function<uint32_t()> source;
    {
      std::lock_guard lock(g_mutex);
      source = g_tick;
    }
    // The source may have been removed between the flag test and the lock; an empty copy then
    // falls through to the system clock.
    if (source) return source();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Wraps to 0 after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms.count());
}

std::time_t TimeNow() {
  if (g_hasTime.load(std::memory_order_acquire)) {
    std::function<std::time_t()> source;
    {
      std::lock_guard lock(g_mutex);
      source = g_time;
    }
    if (source) return source();
  }
  return std::time(nullptr);
}

std::tm LocalTimeNow() {
  const std::time_t t = TimeNow();
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

void SetTickSourceForTests(std::function<uint32_t()> source) {
  std::lock_guard lock(g_mutex);
  g_tick = std::move(source);
  g_hasTick.store(static_cast<bool>(g_tick), std::memory_order_release);
}

void SetTimeSourceForTests(std::function<std::time_t()> source) {
  std::lock_guard lock(g_mutex);
  g_time = std::move(source);
  g_hasTime.store(static_cast<bool>(g_time), std::memory_order_release);
}

struct FakeClock::State {
  std::atomic<uint32_t> tick;
  // Kept in 64 bits apart from the tick, so the time runs on when the tick wraps. Whole
  // milliseconds add up: two advances of 1500 give 3 seconds.
  std::atomic<uint64_t> elapsedMs{0};
  std::time_t startTime;
};

FakeClock::FakeClock(uint32_t startTick, std::time_t startTime) : state_(new State) {
  state_->tick.store(startTick);
  state_->startTime = startTime;
  State* s = state_;
  SetTickSourceForTests([s] { return s->tick.load(); });
  SetTimeSourceForTests(
      [s] { return s->startTime + static_cast<std::time_t>(s->elapsedMs.load() / 1000); });
}

FakeClock::~FakeClock() {
  // Both sources hold a raw pointer to the state, so they are removed before it is deleted.
  SetTickSourceForTests({});
  SetTimeSourceForTests({});
  delete state_;
}

void FakeClock::Advance(uint32_t ms) {
  state_->tick.fetch_add(ms);
  state_->elapsedMs.fetch_add(ms);
}

uint32_t FakeClock::Tick() const { return state_->tick.load(); }

}  // namespace vz
