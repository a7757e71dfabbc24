#pragma once
// The three worker threads of the main frame: the indicator thread (status
// indicator colour and beep), the output thread (pulse schedules on the
// three signal outputs "Сирена", "Свет", "Краскоотметчик") and the progress
// thread (the progress window of long operations). One class, driven by the
// command word: the user-interface thread writes a command and resumes the
// thread, the thread carries it out and suspends itself.
//
// A worker touches no widget and no board object itself: everything it
// shows or writes goes through its owner (SerialThreadOwner), which hands
// colours and the progress window to the user-interface thread with queued
// calls and serialises the output-word write with the ring reading.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/serialthread.h"
#include "settings/sysconfiguration.h"

// What a worker needs of the main frame. The calls come from the worker's
// own thread unless said otherwise.
class SerialThreadOwner {
 public:
  virtual ~SerialThreadOwner() = default;
  // A whole copy of the current configuration (safe from any thread).
  virtual SysConfiguration ConfigurationCopy() = 0;
  // Colours the status indicator by name: "Yellow", "Red", anything else
  // (the worker uses "No") white. Must return at once (queued to the UI).
  virtual void SetIndicatorColor(const std::string& name) = 0;
  // Writes the 16-bit digital output word to the board (asynchronous
  // request of type 8, first data word = the word). The result is not used.
  virtual void WriteOutputWord(uint16_t word) = 0;
  // The progress window: create it on first use, set the bar's range to
  // 0..range when it differs, show it when hidden, set the static text when
  // it differs, set the bar to position. Must return at once (queued).
  virtual void UpdateProgress(const std::string& caption, int range, int position) = 0;
  // Sets the static text to "" and hides the progress window (queued).
  virtual void HideProgress() = 0;
  // Called on the thread of a long operation as it reports its position
  // (SerialThread::SetProgressPosition), at most every 30 ms: lets the user
  // interface repaint and take the queued progress updates meanwhile.
  virtual void KeepUserInterfaceAlive() {}
};

// The pulse schedules of the three outputs: per output 128 positions of
// one period each, position 0 played next; bit q of word 0 is position q,
// bit q of word 1 is position 64 + q.
struct OutputSchedule {
  static constexpr int kOutputs = 3;
  static constexpr int kPositions = 128;
  // The one period of every schedule position: building, playing and the
  // trimming at Stop all count 100 ms per position, so the configured delays
  // and durations hold. 128 positions span 12.8 s: every delay (up to 10 s)
  // plus duration (up to 2 s) that the outputs page allows.
  static constexpr int kPeriodMs = 100;
  static constexpr int kLongestPulseEndMs = 10000 + 2000;
  static_assert(kPositions * kPeriodMs > kLongestPulseEndMs);

  std::array<std::array<uint64_t, 2>, kOutputs> masks{};

  bool Empty() const;
  bool Position(int output, int q) const;
  void Set(int output, int q);
  void Clear(int output, int q);
  // Schedules are cumulative: new pulses are ORed into what is queued.
  void Add(const OutputSchedule& pulses);
  // Stop: every position that ends at or after the output's delay counted
  // from now ((q + 1) x P >= delay) is dropped, switch on or off.
  void TrimAtStop(const VihodConfiguration& outputs);
  // One step of the player: sets bit 0x8000 >> k of word from position 0 of
  // output k (clears it otherwise), then shifts every schedule by one
  // position. Returns the word to write.
  uint16_t Step(uint16_t word);
};

// The pulses of one detection: for each output whose switch is on, position
// q is set when delay <= q x P < delay + duration (ms).
OutputSchedule BuildOutputPulses(const VihodConfiguration& outputs);

// The alarm duration of "ZadergkaIndex": 0 -> 10, 1 -> 500, 2 -> 1500,
// 3 -> 5000 ms, any other -> 0.
int AlarmDurationMs(int index);

class SerialThread : public vz::WorkerThread {
 public:
  // Command words.
  static constexpr int16_t kIdle = 0;
  static constexpr int16_t kIndicate = 1;
  static constexpr int16_t kIndicating = 12;
  static constexpr int16_t kAddPulses = 2;
  static constexpr int16_t kTrimAtStop = 5;
  static constexpr int16_t kPlay = 11;
  static constexpr int16_t kProgress = 4;

  SerialThread();
  ~SerialThread() override;

  // Set before the thread is resumed the first time; the owner outlives the thread.
  void SetOwner(SerialThreadOwner* owner) { owner_.store(owner); }

  // --- indicator thread (called on the user-interface thread) ---
  // The level becomes the larger of level and the current level, the
  // command 1; then the thread is resumed until it runs.
  void WaitIndicator(int level);
  int Level() const;

  // --- output thread (called on the user-interface thread) ---
  // A detection: command 2, resumed until the thread runs.
  void RequestOutputPulses();
  // Stop: command 5, resumed once.
  void RequestOutputTrim();
  // The new pulses from a fresh configuration copy (the worker calls it for
  // command 2).
  void BuildOutputMasks();
  OutputSchedule Schedule() const;
  OutputSchedule NewPulses() const;
  uint16_t OutputWord() const;

  // --- progress thread ---
  // Stores caption, range and position, command 4, resumes the thread.
  void PostTextCommand(const std::string& caption, int range, int position);
  // The caller of a long operation reports its advance here (on its own
  // thread); the owner is given the chance to keep the interface alive.
  void SetProgressPosition(int position);
  int ProgressPosition() const { return progressPosition_.load(); }
  int ProgressRange() const { return progressRange_.load(); }
  std::string ProgressCaption() const;
  // Ends the progress window: command 0 (the worker hides the window).
  void EndProgress();

 protected:
  void Run() override;

 private:
  void IndicationPass();
  void PlayPass();
  void ProgressPass();
  bool SwapCommand(int16_t from, int16_t to);
  void ResumeUntilRunning();

  std::atomic<SerialThreadOwner*> owner_{nullptr};

  mutable std::mutex mutex_;  // level, schedules, caption
  int32_t level_ = 0;
  OutputSchedule schedule_;
  OutputSchedule newPulses_;
  std::atomic<uint16_t> outputWord_{0};
  bool playing_ = false;
  std::chrono::steady_clock::time_point nextStep_{};

  std::atomic<int32_t> progressRange_{100};
  std::atomic<int32_t> progressPosition_{0};
  std::string progressCaption_;
  bool progressShown_ = false;
  std::atomic<int64_t> lastKeepAliveMs_{0};
};
