#pragma once
// GetTickCount and CTime: a 32-bit millisecond monotonic clock and the local
// time, both injectable for tests.
#include <cstdint>
#include <ctime>
#include <functional>

namespace vz {

uint32_t GetTickCount();
// Local broken-down time now (struct tm as localtime_r fills it).
std::tm LocalTimeNow();
// Seconds since the epoch (time(nullptr)), injectable.
std::time_t TimeNow();

// Tests: replace the sources; an empty function restores the system one.
void SetTickSourceForTests(std::function<uint32_t()> source);
void SetTimeSourceForTests(std::function<std::time_t()> source);

// A manual clock for tests: installs itself as the tick and time source.
class FakeClock {
 public:
  explicit FakeClock(uint32_t startTick = 1000, std::time_t startTime = 1766318400);
  ~FakeClock();
  void Advance(uint32_t ms);
  uint32_t Tick() const;

 private:
  struct State;
  State* state_;
};

}  // namespace vz
