#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/message.h"
#include "platform/serialthread.h"

namespace vz {
namespace {

// Counts the commands it carries out and suspends itself after each one,
// the way the program's workers do.
class CountingWorker : public WorkerThread {
 public:
  ~CountingWorker() override { StopAndJoin(); }
  std::atomic<int> runs{0};
  std::atomic<int> done{0};
  std::atomic<int> passes{0};

 protected:
  void Run() override {
    runs++;
    while (!StopRequested()) {
      SuspendPoint();
      passes++;
      if (Command() != 0) {
        SetCommand(0);
        done++;
      }
      SuspendSelf();
    }
  }
};

bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WorkerThread, CreatedSuspendedAndResumeCounts) {
  CountingWorker w;
  w.CreateSuspended();
  EXPECT_TRUE(w.Started());
  EXPECT_TRUE(w.WaitUntilSuspended(5000));
  EXPECT_EQ(w.runs.load(), 0) << "nothing runs before the first resume";
  // Outside suspensions stack on the initial one.
  EXPECT_EQ(w.Suspend(), 1);
  EXPECT_EQ(w.Resume(), 2);
  EXPECT_EQ(w.Resume(), 1);
  ASSERT_TRUE(WaitFor([&] { return w.passes.load() == 1; }));
  ASSERT_TRUE(w.WaitUntilSuspended(5000));
  EXPECT_EQ(w.runs.load(), 1);
  // Each command: the worker is suspended (count 1), runs it, suspends again.
  for (int i = 1; i <= 3; ++i) {
    w.SetCommand(2);
    EXPECT_EQ(w.Resume(), 1);
    ASSERT_TRUE(WaitFor([&] { return w.done.load() == i; }));
    ASSERT_TRUE(WaitFor([&] { return w.IsSuspended(); }));
  }
  EXPECT_EQ(w.Resume(), 1);
  ASSERT_TRUE(WaitFor([&] { return w.passes.load() == 5; }));
}

TEST(WorkerThread, ResumeWhileRunningIsNotLost) {
  // Many rounds of "command, resume" racing the worker's own suspension:
  // every command is carried out.
  CountingWorker w;
  w.CreateSuspended();
  w.Resume();
  for (int i = 1; i <= 300; ++i) {
    ASSERT_TRUE(WaitFor([&] { return w.Command() == 0; }));
    w.SetCommand(1);
    // Resume until the thread runs, as the main frame does it.
    while (w.Resume() > 1) {
    }
    ASSERT_TRUE(WaitFor([&] { return w.done.load() == i; })) << "request " << i << " lost";
  }
}

TEST(WorkerThread, OutsideSuspendHoldsTheThreadAtItsNextSuspendPoint) {
  CountingWorker w;
  w.CreateSuspended();
  w.Resume();
  ASSERT_TRUE(WaitFor([&] { return w.passes.load() == 1 && w.IsSuspended(); }));
  EXPECT_EQ(w.Suspend(), 1);        // suspended itself, now held from outside as well
  w.SetCommand(2);
  EXPECT_EQ(w.Resume(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(w.done.load(), 0);
  EXPECT_EQ(w.Resume(), 1);
  ASSERT_TRUE(WaitFor([&] { return w.done.load() == 1; }));
}

TEST(WorkerThread, DestructionEndsASuspendedOrNeverStartedThread) {
  {
    CountingWorker never;
    never.CreateSuspended();
  }
  {
    CountingWorker held;
    held.CreateSuspended();
    held.Resume();
    ASSERT_TRUE(WaitFor([&] { return held.passes.load() == 1; }));
    held.Suspend();
  }
  CountingWorker none;  // never created: nothing to join
  EXPECT_FALSE(none.Started());
}

class SleepyWorker : public WorkerThread {
 public:
  ~SleepyWorker() override { StopAndJoin(); }
  std::atomic<bool> returned{false};

 protected:
  void Run() override {
    SleepMs(60000);
    returned = true;
  }
};

TEST(WorkerThread, SleepEndsEarlyOnStop) {
  const auto start = std::chrono::steady_clock::now();
  {
    SleepyWorker w;
    w.CreateSuspended();
    w.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(MessageGuardThreads, GuardBelongsToItsOwnThread) {
  MessageRecorder rec;
  MessageGuard guard;
  std::thread other([] { ShowMessage("Из потока"); });
  other.join();
  EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Из потока"});
}

}  // namespace
}  // namespace vz
