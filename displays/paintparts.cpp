#include "displays/paintparts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vz {
namespace {

// Set while this thread runs parts of a round: a call from inside a part
// runs its own parts one after another, without the round's lock this very
// thread may hold.
thread_local bool runningParts = false;

// The paint threads: each waits for a new round, runs its part of it, and
// says so; they are stopped and joined at exit.
class PaintThreads {
 public:
  PaintThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    parts_ = std::clamp(static_cast<int>(cores / 2), 1, kMaxPaintParts);
    for (int i = 1; i < parts_; ++i) threads_.emplace_back([this, i] { Serve(i); });
  }
  ~PaintThreads() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int Parts() const { return parts_; }

  void Run(int n, const std::function<void(int)>& part) {
    n = std::max(n, 0);
    auto oneByOne = [&] {
      for (int i = 0; i < n; ++i) part(i);
    };
    if (runningParts || n <= 1 || parts_ == 1) return oneByOne();
    // Another thread's round under way: this one's parts run here.
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) return oneByOne();
    struct Running {
      Running() { runningParts = true; }
      ~Running() { runningParts = false; }
    } running;
    // With more parts than threads, each thread runs every so many.
    const int used = std::min(n, parts_);
    {
      std::lock_guard lock(mutex_);
      part_ = &part;
      count_ = n;
      used_ = used;
      pending_ = used - 1;
      ++round_;
    }
    wake_.notify_all();
    for (int i = 0; i < n; i += used) part(i);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    part_ = nullptr;
  }

 private:
  void Serve(int index) {
    runningParts = true;  // this thread runs nothing but parts
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* part = nullptr;
      int count = 0, used = 0;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        if (index >= used_) continue;
        part = part_;
        count = count_;
        used = used_;
      }
      for (int i = index; i < count; i += used) (*part)(i);
      {
        std::lock_guard lock(mutex_);
        --pending_;
      }
      done_.notify_one();
    }
  }

  int parts_ = 1;
  std::vector<std::thread> threads_;
  std::mutex busy_;  // one round at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* part_ = nullptr;
  int count_ = 0, used_ = 0, pending_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
};

std::atomic<int> limit{0};

PaintThreads& Threads() {
  static PaintThreads threads;
  return threads;
}

}  // namespace

int PaintParts() {
  const int n = limit.load();
  return n > 0 ? std::min(n, Threads().Parts()) : Threads().Parts();
}

int SetPaintParts(int n) { return limit.exchange(std::max(n, 0)); }

void RunPaintParts(int n, const std::function<void(int)>& part) { Threads().Run(n, part); }

}  // namespace vz
