/*
 * Copies the frames of each ring read into a ring of whole frames and hands them to one taker.
 * Bind sets the frame size and the capacity that ReadLocked and Take compute with, so it comes
 * before Start. put_ and taken_ are running totals since the last Bind; a total modulo
 * capacityFrames_ gives the slot. Writers take turns through the device lock, while the taker
 * needs no lock: the release stores and acquire loads of the two totals order the copying.
 */
#include "acquisition/acquisitionreader.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "acquisition/vxdtest.h"

namespace vz {

namespace {

// A modest real-time priority: above every ordinary thread, below the
// system's own real-time work.
constexpr int kRealTimePriority = 10;
constexpr int kRaisedNice = -10;

// The priority is clamped to the range the system gives for SCHED_FIFO, since a value outside it
// would be refused. Only the calling thread is changed.
bool TryFifo(int priority) {
  const int lo = sched_get_priority_min(SCHED_FIFO), hi = sched_get_priority_max(SCHED_FIFO);
  if (lo < 0 || hi < lo) return false;
  sched_param param{};
  param.sched_priority = std::clamp(priority, lo, hi);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

bool TryNice(int nice) {
  // setpriority needs the kernel's thread id, not the pthread handle; on Linux the nice value then
  // applies to this thread alone.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, tid, nice) == 0;
}

}  // namespace

ReaderPriority RaiseThreadPriority() {
  if (TryFifo(kRealTimePriority)) return ReaderPriority::RealTime;
  // An unprivileged user may be allowed a lower real-time priority.
  rlimit limit{};
  // Reached when priority 10 was refused: with a limit of 5 the second attempt asks for 5. An
  // infinite limit is left out because it has no meaningful int value.
  if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur != RLIM_INFINITY &&
      TryFifo(static_cast<int>(limit.rlim_cur)))
    return ReaderPriority::RealTime;
  // When nice -10 is refused, the limit decides: 25 gives nice -5. Limits up to 20 are passed
  // over, as they would give nice 0 or worse.
  if (TryNice(kRaisedNice)) return ReaderPriority::Raised;
  // RLIMIT_NICE allows a nice value down to 20 - its limit.
  if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 20 &&
      limit.rlim_cur <= 40 && TryNice(20 - static_cast<int>(limit.rlim_cur)))
    return ReaderPriority::Raised;
  return ReaderPriority::Normal;
}

// capacitySamples_ is declared before buffer_ and so is initialised first; the buffer's size
// depends on that order.
AcquisitionReader::AcquisitionReader(uint32_t capacitySamples)
    : capacitySamples_(std::max<uint32_t>(capacitySamples, CAcquisition::kRingSamples)),
      buffer_(capacitySamples_) {}

AcquisitionReader::~AcquisitionReader() { Stop(); }

void AcquisitionReader::Bind(CAcquisition* acquisition, std::mutex* deviceLock) {
  // The thread must have ended before the pointers, the frame size and the totals change, because
  // it uses them without wakeMutex_.
  Stop();
  acq_ = acquisition;
  deviceLock_ = deviceLock;
  frameSamples_ = acq_ ? std::max(acq_->ReadFrameSamples(), 1) : 1;
  // The division rounds down so that a frame never straddles the buffer's end: 1048576 samples at
  // 32 per frame give 32768 frames. The lower bound of 1 above keeps the divisor from being zero.
  capacityFrames_ = capacitySamples_ / static_cast<uint32_t>(frameSamples_);
  startAbsolute_ = acq_ ? acq_->LastReadAbsolute() : 0;
  put_.store(0);
  taken_.store(0);
  overflow_.store(0);
}

void AcquisitionReader::Start(std::chrono::microseconds period) {
  if (thread_.joinable() || !acq_ || !deviceLock_) return;
  {
    // Cleared before the thread exists; a flag left set by an earlier Stop would end Run before
    // its first read.
    std::lock_guard lock(wakeMutex_);
    stop_ = false;
  }
  priority_.store(ReaderPriority::Normal);
  thread_ = std::thread([this, period] { Run(period); });
}

void AcquisitionReader::Stop() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex so that the change cannot fall between Run's test of the flag and its
    // wait, which would lose the notification. The mutex is released before the join, because Run
    // needs it to see the flag.
    std::lock_guard lock(wakeMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AcquisitionReader::Run(std::chrono::microseconds period) {
  pthread_setname_np(pthread_self(), "vz-acq-reader");
  priority_.store(RaiseThreadPriority());
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(wakeMutex_);
  while (!stop_) {
    // Released during the read, so Stop can set the flag without waiting for the device, and
    // wakeMutex_ is not held while the device lock is taken.
    lock.unlock();
    ReadNow();
    lock.lock();
    // The next wake-up one period on; after a wake-up that came late, one
    // period from now.
    const auto now = std::chrono::steady_clock::now();
    next = std::max(next + period, now);
    // The predicate sends a spurious wake-up back to waiting; only the deadline or stop_ ends the
    // wait.
    wake_.wait_until(lock, next, [this] { return stop_; });
  }
}

void AcquisitionReader::ReadNow() {
  if (!acq_ || !deviceLock_) return;
  std::lock_guard lock(*deviceLock_);
  ReadLocked();
}

void AcquisitionReader::ReadLocked() {
  // The packet is a reference handed out by the acquisition object, so its samples are copied
  // before the device lock is released.
  const DataPacket& packet = acq_->ReadNewFrames();
  if (packet.count == 0) return;
  const uint64_t put = put_.load(std::memory_order_relaxed);
  // The acquire pairs with the release in Take: slots are reused only after the taker has finished
  // copying from them.
  const uint64_t held = put - taken_.load(std::memory_order_acquire);
  const uint32_t room = static_cast<uint32_t>(capacityFrames_ - std::min<uint64_t>(held, capacityFrames_));
  const uint32_t fits = std::min(packet.count, room);
  const size_t fs = static_cast<size_t>(frameSamples_);
  const int16_t* from = packet.samples;
  // Takes at most two passes. With 100 slots, put at 95 and 10 frames to store, 5 go to slots 95
  // to 99 and 5 to slots 0 to 4.
  for (uint32_t done = 0; done < fits;) {
    const uint32_t slot = static_cast<uint32_t>((put + done) % capacityFrames_);
    const uint32_t run = std::min(fits - done, capacityFrames_ - slot);
    std::memcpy(buffer_.data() + slot * fs, from + done * fs, run * fs * sizeof(int16_t));
    done += run;
  }
  // Published after the copying, so a taker that sees the new total also sees the samples.
  put_.store(put + fits, std::memory_order_release);
  // The oldest frames win: with room for 3 of 10, the first 3 are stored and the last 7 are
  // counted as dropped.
  if (fits < packet.count) {
    const uint32_t dropped = packet.count - fits;
    overflow_.fetch_add(dropped, std::memory_order_relaxed);
    acq_->NoteLostFrames(dropped);
  }
}

uint32_t AcquisitionReader::BufferedFrames() const {
  return static_cast<uint32_t>(put_.load(std::memory_order_acquire) - taken_.load(std::memory_order_relaxed));
}

// Runs on the single taker thread, the only one that advances taken_, so a relaxed load of it is
// enough. The copy wraps at the buffer's end as in ReadLocked.
uint32_t AcquisitionReader::Take(int16_t* dest, uint32_t frames) {
  const uint64_t taken = taken_.load(std::memory_order_relaxed);
  frames = std::min(frames, BufferedFrames());
  const size_t fs = static_cast<size_t>(frameSamples_);
  for (uint32_t done = 0; done < frames;) {
    const uint32_t slot = static_cast<uint32_t>((taken + done) % capacityFrames_);
    const uint32_t run = std::min(frames - done, capacityFrames_ - slot);
    std::memcpy(dest + done * fs, buffer_.data() + slot * fs, run * fs * sizeof(int16_t));
    done += run;
  }
  // Gives the slots back to the writer, and so must follow the copying.
  taken_.store(taken + frames, std::memory_order_release);
  return frames;
}

}  // namespace vz
