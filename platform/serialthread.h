#pragma once
// The worker-thread model of SerialThread: a thread created suspended,
// resumed and suspending itself, driven by a 16-bit command word. Over
// std::thread with a mutex and a condition variable: suspend is a wait,
// resume a notify, the command word an atomic. The run loop itself belongs
// to the worker (app/); this is only the mechanism.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vz {

class WorkerThread {
 public:
  WorkerThread();
  virtual ~WorkerThread();  // stops and joins the thread
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread suspended (suspend count 1). Run() is called once the
  // thread is first resumed; it must return when StopRequested() is true.
  void CreateSuspended();
  // ResumeThread: decrements the suspend count and wakes the thread when it
  // reaches 0; returns the previous suspend count (0 when it was running).
  int Resume();
  // SuspendThread from outside: increments the suspend count; the worker
  // stops at its next SuspendPoint(). Returns the previous count.
  int Suspend();

  int16_t Command() const { return command_.load(); }
  void SetCommand(int16_t command) { command_.store(command); }
  std::atomic<int16_t>& CommandWord() { return command_; }

  bool StopRequested() const { return stop_.load(); }
  bool Started() const { return thread_.joinable(); }

  // True while the thread waits in a suspension (its own or an outside one)
  // or has not been resumed yet.
  bool IsSuspended();
  // Waits up to timeoutMs for the thread to be suspended; true when it is.
  bool WaitUntilSuspended(int timeoutMs);

 protected:
  virtual void Run() = 0;
  // The worker suspends itself: waits until resumed (or stop requested).
  // A Resume that came while the thread was running is not lost: the next
  // SuspendSelf returns at once, so a command written and resumed just
  // before the worker suspends is still carried out.
  void SuspendSelf();
  // Waits while an outside Suspend holds the thread.
  void SuspendPoint();
  // Sleeps up to ms milliseconds; returns early when stop is requested.
  void SleepMs(int ms);
  // Call at the start of the derived destructor, before its members go.
  void StopAndJoin();

 private:
  void Main();
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int suspendCount_ = 0;
  bool wakePending_ = false;
  bool waiting_ = false;
  std::atomic<int16_t> command_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace vz
