#pragma once
// The acquisition reader: a thread of its own that empties the board's ring
// into a buffer of the program's own, so that the frames outlive a user-
// interface thread that is held up (a modal box, a slow folder, an fsync, the
// window manager). The board's ring holds 82 ms at 150 kHz and 31 ms at
// 400 kHz; the buffer holds seconds.
//
// The thread wakes at the acquisition timer's period, reads the ring through
// the acquisition object and copies the new frames into the buffer at once.
// It asks for real-time scheduling (SCHED_FIFO), else for a raised priority,
// and goes on with what the system grants. The timer tick on the user-
// interface thread reads the ring once more itself (so it takes everything
// that has arrived, as it always has) and then takes its frames from the
// buffer. When the buffer is full, the frames that do not fit are dropped and
// counted as lost frames of the acquisition object; the tick reports them.
//
// Threads: one writer of the buffer at a time (the reader thread or a ring
// read of the tick, both under the device lock), one taker (the tick).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CAcquisition;

namespace vz {

// What the reader thread was granted.
enum class ReaderPriority { Normal, Raised, RealTime };

class AcquisitionReader {
 public:
  // 2^20 samples: 2.6 s at the board's highest total rate (400 kHz), 7 s at
  // the default 150 kHz.
  static constexpr uint32_t kDefaultCapacitySamples = 1u << 20;

  explicit AcquisitionReader(uint32_t capacitySamples = kDefaultCapacitySamples);
  ~AcquisitionReader();  // stops the thread
  AcquisitionReader(const AcquisitionReader&) = delete;
  AcquisitionReader& operator=(const AcquisitionReader&) = delete;

  // Binds the acquisition object and the lock that serialises its ring
  // reads and device calls (the output worker writes through the same
  // device), and empties the buffer. Frames are the acquisition object's
  // read frames (CAcquisition::ReadFrameSamples). Call with the thread stopped.
  void Bind(CAcquisition* acquisition, std::mutex* deviceLock);
  // Starts the thread, reading every `period`. Bind first; a running thread
  // is left as it is.
  void Start(std::chrono::microseconds period);
  // Stops and joins the thread. What is buffered stays.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  CAcquisition* Acquisition() const { return acq_; }
  // Reads the ring once on the calling thread into the buffer.
  void ReadNow();

  // Whole frames in the buffer.
  uint32_t BufferedFrames() const;
  // Moves the `frames` oldest buffered frames (at most BufferedFrames())
  // to `dest`, which holds frames x FrameSamples() samples; returns how many.
  uint32_t Take(int16_t* dest, uint32_t frames);
  int FrameSamples() const { return frameSamples_; }
  uint32_t CapacityFrames() const { return capacityFrames_; }
  // Frames dropped because the buffer was full, since the last Bind.
  uint64_t OverflowFrames() const { return overflow_.load(std::memory_order_relaxed); }
  // The acquisition object's absolute read position when the buffer was
  // emptied (the first buffered frame starts there).
  uint64_t StartAbsolute() const { return startAbsolute_; }
  ReaderPriority Priority() const { return priority_.load(); }

 private:
  void Run(std::chrono::microseconds period);
  // Under the device lock.
  void ReadLocked();

  const uint32_t capacitySamples_;
  std::vector<int16_t> buffer_;
  CAcquisition* acq_ = nullptr;
  std::mutex* deviceLock_ = nullptr;
  int frameSamples_ = 1;
  uint32_t capacityFrames_ = 0;
  uint64_t startAbsolute_ = 0;
  // Frames ever put and taken; their difference is what the buffer holds.
  std::atomic<uint64_t> put_{0};
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> overflow_{0};
  std::atomic<ReaderPriority> priority_{ReaderPriority::Normal};

  std::thread thread_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // under wakeMutex_
};

// Asks for real-time scheduling of the calling thread, else for a raised
// priority; returns what was granted.
ReaderPriority RaiseThreadPriority();

}  // namespace vz
