/*
 * Sounds a beep through the replacement handler if set, else the system one, else just sleeps for
 * the duration.
 */
#include "platform/beep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace vz {
namespace {

std::mutex g_mutex;
BeepHandler g_handler;
BeepHandler g_system;

}  // namespace

void Beep(uint32_t frequencyHz, uint32_t durationMs) {
  BeepHandler handler;
  {
    // The handler is copied under the lock but called outside it, so it may itself call
    // SetBeepHandler without deadlock.
    std::lock_guard lock(g_mutex);
    handler = g_handler ? g_handler : g_system;
  }
  if (handler) {
    handler(frequencyHz, durationMs);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

BeepHandler SetBeepHandler(BeepHandler handler) {
  std::lock_guard lock(g_mutex);
  BeepHandler previous = std::move(g_handler);
  g_handler = std::move(handler);
  return previous;
}

void SetSystemBeep(BeepHandler systemBeep) {
  std::lock_guard lock(g_mutex);
  g_system = std::move(systemBeep);
}

}  // namespace vz
