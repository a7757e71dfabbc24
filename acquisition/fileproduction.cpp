/*
 * Counts the living FileProduction objects and keeps one postponed redraw per owner until the last
 * of them is destroyed. A mutex guards the shared state.
 */
#include "acquisition/fileproduction.h"

#include <map>
#include <mutex>
#include <utility>

namespace vz {
namespace {

struct Pending {
  std::mutex mutex;
  int running = 0;
  std::map<const void*, std::function<void()>> redraws;
};

Pending& State() {
  static Pending p;
  return p;
}

}  // namespace

FileProduction::FileProduction() {
  Pending& p = State();
  std::lock_guard lock(p.mutex);
  ++p.running;
}

FileProduction::~FileProduction() {
  Pending& p = State();
  std::map<const void*, std::function<void()>> due;
  {
    std::lock_guard lock(p.mutex);
    if (--p.running > 0) return;
    // Emptied under the lock and run after it is released, so a redraw may itself call WhenDone or
    // start an operation without deadlock.
    due.swap(p.redraws);
  }
  for (auto& [owner, redraw] : due) {
    if (redraw) redraw();
  }
}

bool FileProduction::Running() {
  Pending& p = State();
  std::lock_guard lock(p.mutex);
  return p.running > 0;
}

void FileProduction::WhenDone(const void* owner, std::function<void()> redraw) {
  Pending& p = State();
  {
    std::lock_guard lock(p.mutex);
    if (p.running > 0) {
      // An empty function replaces the owner's earlier redraw and is skipped at the end.
      p.redraws[owner] = std::move(redraw);
      return;
    }
  }
  if (redraw) redraw();
}

}  // namespace vz
