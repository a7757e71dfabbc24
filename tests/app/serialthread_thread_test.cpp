// The three workers with a recording owner: colours, beeps, output words and
// progress calls as the main frame would receive them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/serialthread.h"
#include "platform/beep.h"

namespace {

using Clock = std::chrono::steady_clock;

// The overriding methods are called from the worker while the test reads from its own thread, so
// each record is made under mutex_. Those a test waits for also notify cv_, which lets tests wait
// for a state instead of sleeping for a guessed time.
class RecordingOwner : public SerialThreadOwner {
 public:
  struct Progress {
    std::string caption;
    int range, position;
  };

  // Copies under the lock, so a worker never sees a configuration that Configure has only half
  // changed.
  SysConfiguration ConfigurationCopy() override {
    std::lock_guard lock(mutex_);
    return cfg_;
  }
  void SetIndicatorColor(const std::string& name) override {
    std::lock_guard lock(mutex_);
    colours_.push_back(name);
    cv_.notify_all();
  }
  // Word and time are stored under one lock, so times_[i] is always the moment of words_[i].
  void WriteOutputWord(uint16_t word) override {
    std::lock_guard lock(mutex_);
    words_.push_back(word);
    times_.push_back(Clock::now());
    cv_.notify_all();
  }
  void UpdateProgress(const std::string& caption, int range, int position) override {
    std::lock_guard lock(mutex_);
    progress_.push_back({caption, range, position});
    cv_.notify_all();
  }
  void HideProgress() override {
    std::lock_guard lock(mutex_);
    ++hides_;
    cv_.notify_all();
  }
  void KeepUserInterfaceAlive() override {
    std::lock_guard lock(mutex_);
    // There is no notify here: a WaitFor on this count would be looked at again only when another
    // call notifies, or at the timeout.
    ++keepAlive_;
  }

  // The change runs with mutex_ held and must not call the owner's locking methods, because
  // std::mutex is not recursive.
  void Configure(const std::function<void(SysConfiguration&)>& change) {
    std::lock_guard lock(mutex_);
    change(cfg_);
  }
  // Waits until the condition over the owner's records holds.
  bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so an event that came before the wait is not
    // missed. It runs with mutex_ held and therefore reads the fields directly; calling Colours()
    // or Words() in it would lock the mutex twice. The result is false if it still fails after ms.
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), cond);
  }
  std::vector<std::string> Colours() {
    std::lock_guard lock(mutex_);
    return colours_;
  }
  std::vector<uint16_t> Words() {
    std::lock_guard lock(mutex_);
    return words_;
  }
  std::vector<Clock::time_point> Times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  std::vector<Progress> ProgressCalls() {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  int Hides() {
    std::lock_guard lock(mutex_);
    return hides_;
  }

  // Read under the lock inside WaitFor conditions only.
  std::vector<std::string> colours_;
  std::vector<uint16_t> words_;
  std::vector<Clock::time_point> times_;
  std::vector<Progress> progress_;
  int hides_ = 0;
  int keepAlive_ = 0;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  SysConfiguration cfg_{};
};

// Records beeps; optionally holds the first one until released.
class BeepRecorder {
 public:
  // The handler runs in the thread that beeps, so holding it keeps the worker inside its beep. It
  // captures this, so the recorder is declared before the Worker in each test and destroyed after
  // it.
  explicit BeepRecorder(bool holdFirst = false) : hold_(holdFirst) {
    previous_ = vz::SetBeepHandler([this](uint32_t f, uint32_t d) {
      std::unique_lock lock(mutex_);
      beeps_.emplace_back(f, d);
      cv_.notify_all();
      // The beep is recorded before the hold, so WaitForBeeps(1) returns while it still sounds.
      // Waiting gives up mutex_, which Release needs, and a Release that came earlier lets the
      // beep pass at once.
      if (hold_ && beeps_.size() == 1) cv_.wait(lock, [this] { return released_; });
    });
  }
  ~BeepRecorder() {
    // Lets a held beep go before the handler is put back; otherwise its thread would stay in the
    // wait.
    Release();
    vz::SetBeepHandler(previous_);
  }
  bool WaitForBeeps(size_t n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return beeps_.size() >= n; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<std::pair<uint32_t, uint32_t>> Beeps() {
    std::lock_guard lock(mutex_);
    return beeps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::pair<uint32_t, uint32_t>> beeps_;
  bool hold_;
  bool released_ = false;
  vz::BeepHandler previous_;
};

using Beeps = std::vector<std::pair<uint32_t, uint32_t>>;
using Names = std::vector<std::string>;
using Words = std::vector<uint16_t>;

struct Worker {
  // The owner comes before the thread so that it is destroyed after it: the thread keeps a pointer
  // to it.
  RecordingOwner owner;
  SerialThread thread;
  Worker() {
    thread.SetOwner(&owner);
    thread.CreateSuspended();
  }
  // Looks at the latest colour only, so it is already true if an earlier indication ended with the
  // same one.
  bool EndsWith(const char* colour) {
    return owner.WaitFor([&] { return !owner.colours_.empty() && owner.colours_.back() == colour; });
  }
};

TEST(IndicatorThread, YellowBeepsAt880ForTheAlarmDurationThenClears) {
  BeepRecorder beeps;
  Worker w;
  // Index 3 stands for 5000 ms, but the recorder returns at once, so the test does not last that
  // long.
  w.owner.Configure([](SysConfiguration& c) { c.Porogi.ZadergkaIndex = 3; });
  w.thread.WaitIndicator(1);
  ASSERT_TRUE(w.EndsWith("No"));
  EXPECT_EQ(w.owner.Colours(), (Names{"Yellow", "No"}));
  EXPECT_EQ(beeps.Beeps(), (Beeps{{880, 5000}}));
  // "No" is recorded while the worker may still be finishing, so Level and Command are read only
  // once it is suspended.
  ASSERT_TRUE(w.thread.WaitUntilSuspended(10000));
  EXPECT_EQ(w.thread.Level(), 0);
  EXPECT_EQ(w.thread.Command(), SerialThread::kIdle);
  // The idle worker is woken again by the next detection.
  w.owner.Configure([](SysConfiguration& c) { c.Porogi.ZadergkaIndex = 0; });
  w.thread.WaitIndicator(2);
  // Waits for four colours, not for a final "No": the first indication already left "No" at the
  // end, and EndsWith would return before the second began.
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.colours_.size() == 4; }));
  EXPECT_EQ(w.owner.Colours(), (Names{"Yellow", "No", "Red", "No"}));
  EXPECT_EQ(beeps.Beeps(), (Beeps{{880, 5000}, {440, 10}}));
}

TEST(IndicatorThread, LevelTwoWhileLevelOneIsPendingGivesRedAt440) {
  // Requests within the worker's 50 ms of gathering: the higher level wins,
  // whatever the order.
  const std::vector<int> orders[] = {{1, 2}, {2, 1}, {1, 1, 2, 1}};
  for (const auto& levels : orders) {
    BeepRecorder beeps;
    Worker w;
    w.owner.Configure([](SysConfiguration& c) { c.Porogi.ZadergkaIndex = 1; });
    // Nothing may wait between these calls, as they must all fall within the gathering time. In
    // {1, 1, 2, 1} the last 1 does not lower the level, and one red beep results.
    for (int level : levels) w.thread.WaitIndicator(level);
    ASSERT_TRUE(w.EndsWith("No"));
    EXPECT_EQ(w.owner.Colours(), (Names{"Red", "No"})) << levels.size();
    EXPECT_EQ(beeps.Beeps(), (Beeps{{440, 500}})) << levels.size();
    ASSERT_TRUE(w.thread.WaitUntilSuspended(10000));
    EXPECT_EQ(w.thread.Level(), 0);
  }
}

TEST(IndicatorThread, RedDuringAYellowBeepIsCarriedOutAfterIt) {
  BeepRecorder beeps(/*holdFirst=*/true);
  Worker w;
  w.owner.Configure([](SysConfiguration& c) { c.Porogi.ZadergkaIndex = 2; });
  w.thread.WaitIndicator(1);
  // The worker must have taken level 1 before level 2 is requested; sent earlier, the two would
  // merge into a single red indication. Yellow then changes to Red with no "No" between them.
  ASSERT_TRUE(beeps.WaitForBeeps(1));          // the yellow beep is sounding
  w.thread.WaitIndicator(2);
  beeps.Release();
  ASSERT_TRUE(w.EndsWith("No"));
  EXPECT_EQ(w.owner.Colours(), (Names{"Yellow", "Red", "No"}));
  EXPECT_EQ(beeps.Beeps(), (Beeps{{880, 1500}, {440, 1500}}));
}

TEST(IndicatorThread, StartClearingTheCommandDuringABeepEndsTheIndication) {
  BeepRecorder beeps(/*holdFirst=*/true);
  Worker w;
  w.thread.WaitIndicator(2);
  ASSERT_TRUE(beeps.WaitForBeeps(1));
  // The beep is held, so the command is certainly cleared in the middle of the indication. The
  // beep is neither cut short nor repeated, and the colour is still cleared after it.
  w.thread.SetCommand(SerialThread::kIdle);   // what Start and Stop do
  beeps.Release();
  ASSERT_TRUE(w.EndsWith("No"));
  ASSERT_TRUE(w.thread.WaitUntilSuspended(10000));
  EXPECT_EQ(w.owner.Colours(), (Names{"Red", "No"}));
  EXPECT_EQ(beeps.Beeps().size(), 1u);
}

// Each output takes on, delay and duration, the last two in ms. All nine values go in with one
// Configure, so the worker cannot copy a mixture.
void SetOutputs(Worker& w, int on1, int d1, int l1, int on2, int d2, int l2, int on3, int d3, int l3) {
  w.owner.Configure([=](SysConfiguration& c) {
    c.Vihod.bVihodVkl1 = on1, c.Vihod.Zadergka1 = d1, c.Vihod.Dlitelnost1 = l1;
    c.Vihod.bVihodVkl2 = on2, c.Vihod.Zadergka2 = d2, c.Vihod.Dlitelnost2 = l2;
    c.Vihod.bVihodVkl3 = on3, c.Vihod.Zadergka3 = d3, c.Vihod.Dlitelnost3 = l3;
  });
}

// Waits until the output thread has gone idle after writing its final word.
bool WaitIdle(Worker& w) {
  // 0xE000 covers the bits of the three outputs, 0x8000, 0x4000 and 0x2000. A word without them
  // can also be a gap between pulses, so the worker must also be suspended with no command left.
  return w.owner.WaitFor([&] { return !w.owner.words_.empty() && (w.owner.words_.back() & 0xE000) == 0; }) &&
         w.thread.WaitUntilSuspended(10000) && w.thread.Command() == SerialThread::kIdle;
}

TEST(OutputThread, TimelineAfterADetection) {
  Worker w;
  // "Сирена" after 200 ms for 400 ms, "Свет" switched off, "Краскоотметчик" at once for 100 ms.
  SetOutputs(w, 1, 200, 400, 0, 0, 5000, 1, 0, 100);
  w.thread.RequestOutputPulses();
  ASSERT_TRUE(WaitIdle(w));
  // One write per position, "Свет" written as 0 with every step, then the
  // closing write with the three output bits cleared.
  EXPECT_EQ(w.owner.Words(), (Words{0x2000, 0, 0x8000, 0x8000, 0x8000, 0x8000, 0}));
  const auto times = w.owner.Times();
  // Seven writes have six periods between them, 600 ms less 5 ms of tolerance. Only the lower
  // bound is checked, so a slow machine does not fail the test.
  EXPECT_GE(times.back() - times.front(), std::chrono::milliseconds(6 * 100 - 5))
      << "one position per 100 ms period";
  EXPECT_TRUE(w.thread.Schedule().Empty());
  EXPECT_EQ(w.thread.OutputWord(), 0);
}

TEST(OutputThread, ASecondDetectionWhilePlayingExtendsThePulse) {
  Worker w;
  SetOutputs(w, 1, 0, 1000, 0, 0, 0, 0, 0, 0);   // 10 positions
  w.thread.RequestOutputPulses();
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.words_.size() >= 5; }));
  w.thread.RequestOutputPulses();
  ASSERT_TRUE(WaitIdle(w));
  const Words words = w.owner.Words();
  // At least 5 words are out when the second detection adds its 10 positions from the current one
  // on: 5 + 10 set words and the closing 0 make 16. A later request only gives more.
  ASSERT_GE(words.size(), 16u);
  // One continuous pulse longer than one detection's 10 positions, then 0.
  for (size_t i = 0; i + 1 < words.size(); ++i) EXPECT_EQ(words[i], 0x8000) << "step " << i;
  EXPECT_EQ(words.back(), 0);
  EXPECT_GE(words.size() - 1, 15u);
}

TEST(OutputThread, StopTrimsThePulseToTheDelay) {
  Worker w;
  SetOutputs(w, 1, 400, 10000, 0, 0, 0, 0, 0, 0);   // positions 4..103
  w.thread.RequestOutputPulses();
  // Eight words are the four empty positions 0 to 3 and four of the pulse, so the output is on at
  // Stop and WaitIdle cannot take an early 0 for the end.
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.words_.size() >= 8; }));
  // Counted before the request, so a word written in between falls under the one step in flight
  // allowed below.
  const size_t atStop = w.owner.Words().size();
  w.thread.RequestOutputTrim();
  ASSERT_TRUE(WaitIdle(w));
  const Words words = w.owner.Words();
  // After Stop at most the step in flight, the positions before the delay
  // (3 x 100 ms < 400 ms) and the closing 0 are written, not 100 positions.
  EXPECT_LE(words.size(), atStop + 1 + 3 + 1);
  EXPECT_EQ(words.back(), 0);
}

TEST(OutputThread, StopWithNothingQueuedWritesTheOutputsOff) {
  Worker w;
  // No pulse was ever requested, yet the worker still makes its closing write, so Stop switches
  // the outputs off in any case.
  w.thread.RequestOutputTrim();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(w.owner.Words(), (Words{0}));
}

TEST(ProgressThread, ShowsAdvancesAndHides) {
  Worker w;
  // The range is 200 and the position ends at 100, so the window is still in use when the hides
  // are counted.
  w.thread.PostTextCommand("Фильтрация сигнала", 200, 0);
  for (int i = 1; i <= 100; ++i) {
    w.thread.SetProgressPosition(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The worker may skip positions set faster than it shows them, so only the last one and the
  // rising order are checked, not a hundred calls.
  ASSERT_TRUE(w.owner.WaitFor([&] {
    return !w.owner.progress_.empty() && w.owner.progress_.back().position == 100;
  }));
  const auto calls = w.owner.ProgressCalls();
  EXPECT_EQ(calls.front().caption, "Фильтрация сигнала");
  EXPECT_EQ(calls.front().range, 200);
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].position, calls[i - 1].position);
  EXPECT_EQ(w.owner.Hides(), 0);
  w.thread.EndProgress();
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.hides_ == 1; }));
  // Suspended first, so the next command has to wake an idle worker.
  ASSERT_TRUE(w.thread.WaitUntilSuspended(10000));
  // The window can be brought back by the next long operation.
  w.thread.PostTextCommand("Расчет", 10, 5);
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.progress_.back().caption == "Расчет"; }));
  w.thread.EndProgress();
  // hides_ counts over the whole test, so the second operation brings it to 2.
  ASSERT_TRUE(w.owner.WaitFor([&] { return w.owner.hides_ == 2; }));
}

TEST(WorkerIdle, AResumedWorkerWithoutACommandWaits) {
  Worker w;
  // The worker was created suspended, and Resume reports 1 for it. Finding no command, it suspends
  // itself again without touching the owner's colours or output words.
  EXPECT_EQ(w.thread.Resume(), 1);
  ASSERT_TRUE(w.thread.WaitUntilSuspended(10000));
  EXPECT_TRUE(w.owner.Colours().empty());
  EXPECT_TRUE(w.owner.Words().empty());
}

}  // namespace
