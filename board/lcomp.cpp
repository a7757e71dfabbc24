// liblcomp.so: the simulated acquisition board behind the device interface.
// One board (slot 0). A thread of the library writes the ring at the rate and
// channel count of the stream record in steps of the interrupt step, waking
// every few milliseconds for the steps that came due; in the deterministic
// mode the board moves only when a test advances it.
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/lcompsim.h"
#include "board/ldevice.h"
#include "board/simsignal.h"

#define LCOMP_EXPORT extern "C" __attribute__((visibility("default")))

namespace lcomp {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_loadTime = Clock::now();
// How often the board's thread wakes to write the steps that came due.
constexpr auto kWakePeriod = std::chrono::milliseconds(4);

const char* const kOperations[] = {
    "CreateInstance",   "QueryInterface",      "Release",          "OpenLDevice",
    "LoadBios",         "PlataTest",           "ReadPlataDescr",   "GetSlotParam",
    "FillDAQparameters", "RequestBufferStream", "EnableCorrection", "IoAsync",
    "SetParametersStream", "InitStartLDevice", "StartLDevice",     "StopLDevice",
    "CloseLDevice"};

bool KnownOperation(const std::string& name) {
  for (const char* op : kOperations)
    if (name == op) return true;
  return false;
}

const char* const kSettingKeys[] = {"signal",        "seed",        "noise_mv",
                                    "drift_mv",      "drift_s",     "tube_s",
                                    "gap_s",         "gap_v",       "defects_per_tube",
                                    "defect_ms",     "defect_min_mv", "defect_max_mv",
                                    "defect_phase",  "deterministic"};

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The folder of this library, for its settings file.
std::string LibraryDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryDir), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Settings from the file beside the library, then the environment.
sim::SignalSettings LoadBaseSettings() {
  sim::SignalSettings s;
  const std::string dir = LibraryDir();
  if (!dir.empty()) {
    std::ifstream in(dir + "/liblcomp.conf");
    std::ostringstream text;
    text << in.rdbuf();
    // A refused line keeps the setting's default; the key is named.
    for (const std::string& key : s.SetFromText(text.str()))
      std::fprintf(stderr, "liblcomp.conf: недопустимое значение ключа \"%s\", оставлено прежнее\n",
                   key.c_str());
  }
  for (const char* key : kSettingKeys) {
    std::string name = "LCOMP_";
    for (const char* p = key; *p; ++p) name += static_cast<char>(std::toupper(*p));
    if (const char* v = std::getenv(name.c_str()); v && !s.Set(key, Trim(v)))
      std::fprintf(stderr, "liblcomp: недопустимое значение переменной %s, оставлено прежнее\n",
                   name.c_str());
  }
  return s;
}

bool ValidStream(const StreamParameters& p) {
  if (p.channelCount < 1 || p.channelCount > static_cast<uint32_t>(kChannelWords)) return false;
  if (!(p.rate > 0.0) || p.rate > 1000.0) return false;
  if (p.irqStep == 0 || p.pages == 0) return false;
  const uint64_t ring = static_cast<uint64_t>(p.irqStep) * p.pages;
  if (ring > kMaxRingSamples || ring < p.channelCount) return false;
  return true;
}

class Board final : public ISimulator {
 public:
  Board() { ResetLocked(); }
  ~Board() { StopThread(); }

  // --- operations of the device interface ---------------------------------
  // Counts the call; true when the test armed a failure for it.
  bool Enter(const char* op) {
    std::lock_guard lock(mutex_);
    ++calls_[op];
    return failing_ == op;
  }

  intptr_t Open() {
    if (Enter("OpenLDevice")) return 0;
    std::lock_guard lock(mutex_);
    opened_ = true;
    return 1;
  }
  int32_t Close() {
    if (Enter("CloseLDevice")) return 1;
    StopThread();
    std::lock_guard lock(mutex_);
    running_ = false;
    opened_ = false;
    biosLoaded_ = false;
    return 0;
  }
  int32_t LoadBios(const char* name) {
    if (Enter("LoadBios")) return 1;
    std::lock_guard lock(mutex_);
    if (!opened_ || !name || std::strcmp(name, "l780") != 0) return 1;
    biosLoaded_ = true;
    return 0;
  }
  int32_t PlataTest() {
    if (Enter("PlataTest")) return 1;
    std::lock_guard lock(mutex_);
    return (opened_ && biosLoaded_) ? 0 : 1;
  }
  int32_t ReadDescription(BoardDescription* d) {
    if (Enter("ReadPlataDescr")) return 1;
    std::lock_guard lock(mutex_);
    if (!d || !opened_) return 1;
    *d = BoardDescription{};
    std::strncpy(d->serial, "SIM000780", sizeof d->serial - 1);
    std::strncpy(d->name, "L780-SIM", sizeof d->name - 1);
    d->revision = 'C';
    std::strncpy(d->dspType, "2185", sizeof d->dspType - 1);
    d->quartz = 20000000;
    return 0;
  }
  int32_t SlotParam(SlotParameters* s) {
    if (Enter("GetSlotParam")) return 1;
    std::lock_guard lock(mutex_);
    if (!s || !opened_) return 1;
    *s = SlotParameters{};
    s->boardType = 780;
    s->irq = 11;
    return 0;
  }
  int32_t Fill(StreamParameters* p) {
    if (Enter("FillDAQparameters")) return 1;
    if (!p || !ValidStream(*p)) return 1;
    FillLibraryWords(*p);
    return 0;
  }
  int32_t RequestBuffer(uint32_t* size, uint32_t stream) {
    if (Enter("RequestBufferStream")) return 1;
    std::lock_guard lock(mutex_);
    if (!size || stream != 1 || !opened_) return 1;
    const uint32_t max = kMaxRingSamples * 2 * 32;
    if (*size > max) *size = max;
    bufferBytes_ = *size;
    return 0;
  }
  int32_t EnableCorrection(uint16_t) {
    if (Enter("EnableCorrection")) return 1;
    return 0;
  }
  int32_t IoAsync(AsyncRequest* r) {
    if (Enter("IoAsync")) return 1;
    if (!r) return 1;
    std::lock_guard lock(mutex_);
    if (!opened_) return 1;
    if (r->type == kAsyncDigitalOutConfig) {
      outputConfigMode_ = static_cast<int32_t>(r->mode);
      return 0;
    }
    if (r->type == kAsyncDigitalOut) {
      OutputEvent e;
      e.timeNs = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - g_loadTime).count());
      e.sampleIndex = written_.load(std::memory_order_acquire);
      e.word = static_cast<uint16_t>(r->data[0] & 0xFFFF);
      timeline_.push_back(e);
      return 0;
    }
    return 1;
  }
  int32_t SetParameters(StreamParameters* p, uint32_t* size, void** ring, void** sync,
                        uint32_t stream) {
    if (Enter("SetParametersStream")) return 1;
    if (!p || !ring || !sync || stream != 1 || !ValidStream(*p)) return 1;
    {
      std::lock_guard lock(mutex_);
      if (!opened_) return 1;
    }
    const bool wasRunning = Running();
    StopThread();
    FillLibraryWords(*p);
    {
      std::lock_guard lock(mutex_);
      params_ = *p;
      streamSet_ = true;
      if (size) *size = static_cast<uint32_t>(params_.irqStep * params_.pages * 2);
      ResetPositionLocked();
      running_ = wasRunning;
    }
    *ring = ring_;
    *sync = &sync_;
    if (wasRunning) StartThreadIfLive();
    return 0;
  }
  int32_t InitStart() {
    if (Enter("InitStartLDevice")) return 1;
    StopThread();
    std::lock_guard lock(mutex_);
    if (!streamSet_) return 1;
    running_ = false;
    ResetPositionLocked();
    return 0;
  }
  int32_t Start() {
    if (Enter("StartLDevice")) return 1;
    {
      std::lock_guard lock(mutex_);
      if (!streamSet_ || !opened_) return 1;
      if (running_) return 0;
      running_ = true;
    }
    StartThreadIfLive();
    return 0;
  }
  int32_t Stop() {
    if (Enter("StopLDevice")) return 1;
    StopThread();
    std::lock_guard lock(mutex_);
    running_ = false;
    return 0;
  }

  // --- test hooks ----------------------------------------------------------
  void Reset() override {
    StopThread();
    std::lock_guard lock(mutex_);
    ResetLocked();
  }
  bool Configure(const char* key, const char* value) override {
    if (!key || !value) return false;
    std::lock_guard lock(mutex_);
    return settings_.Set(key, value);
  }
  bool FailOperation(const char* name) override {
    std::lock_guard lock(mutex_);
    if (!name || !*name) {
      failing_.clear();
      return true;
    }
    if (!KnownOperation(name)) return false;
    failing_ = name;
    return true;
  }
  uint32_t CallCount(const char* name) override {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(name ? name : "");
    return it == calls_.end() ? 0 : it->second;
  }
  uint64_t Advance(uint64_t samples) override {
    {
      std::lock_guard lock(mutex_);
      if (!running_ || thread_.joinable()) return 0;
    }
    WriteSamples(samples);
    return samples;
  }
  uint64_t SamplesWritten() override { return written_.load(std::memory_order_acquire); }
  bool Running() override {
    std::lock_guard lock(mutex_);
    return running_;
  }
  uint32_t ChannelCount() override {
    std::lock_guard lock(mutex_);
    return streamSet_ ? params_.channelCount : 0;
  }
  uint32_t ChannelWord(uint32_t index) override {
    std::lock_guard lock(mutex_);
    return index < static_cast<uint32_t>(kChannelWords) ? params_.channels[index] : 0;
  }
  double RateKHz() override {
    std::lock_guard lock(mutex_);
    return streamSet_ ? params_.rate : 0.0;
  }
  uint32_t OutputEventCount() override {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(timeline_.size());
  }
  OutputEvent GetOutputEvent(uint32_t index) override {
    std::lock_guard lock(mutex_);
    return index < timeline_.size() ? timeline_[index] : OutputEvent{};
  }
  int32_t OutputConfigMode() override {
    std::lock_guard lock(mutex_);
    return outputConfigMode_;
  }
  bool TubeAtFrame(uint64_t frame) override {
    std::lock_guard writer(writeMutex_);
    return generator_.TubeAt(frame);
  }

  bool CreateFails() { return Enter("CreateInstance"); }
  bool QueryFails() { return Enter("QueryInterface"); }
  bool ReleaseFails() { return Enter("Release"); }

 private:
  void FillLibraryWords(StreamParameters& p) {
    const uint32_t ring = p.irqStep * p.pages;
    p.filled[0] = ring;
    p.filled[1] = static_cast<uint32_t>(p.rate * 1000.0 * 1000.0 / p.channelCount);
    p.filled[2] = static_cast<uint32_t>(p.irqStep * 1e6 / p.rate);
    p.filled[3] = 'C';
  }

  // Under mutex_.
  void ResetLocked() {
    settings_ = LoadBaseSettings();
    failing_.clear();
    calls_.clear();
    timeline_.clear();
    outputConfigMode_ = -1;
    opened_ = biosLoaded_ = streamSet_ = running_ = false;
    params_ = StreamParameters{};
    bufferBytes_ = 0;
    ResetPositionLocked();
  }

  // Under mutex_, with the thread stopped.
  void ResetPositionLocked() {
    std::lock_guard writer(writeMutex_);
    std::memset(ring_, 0, sizeof ring_);
    ringLength_ = streamSet_ ? params_.irqStep * params_.pages : 12288;
    step_ = streamSet_ ? params_.irqStep : 96;
    writeIndex_ = 0;
    written_.store(0, std::memory_order_release);
    std::atomic_ref<int16_t>(sync_).store(0, std::memory_order_release);
    const double frameRate =
        streamSet_ ? params_.rate * 1000.0 / params_.channelCount : 1000.0;
    generator_.Begin(settings_, params_.channels, streamSet_ ? params_.channelCount : 1, frameRate);
  }

  // Writes n samples and then stores the sync word once. The count of
  // samples is raised before the samples go into the ring, and each sample
  // is stored with release: a reader that finds one of them in the ring
  // (an acquire load) and then reads the count sees it raised, so it can
  // tell that a slot it copied was being overwritten.
  void WriteSamples(uint64_t n) {
    std::lock_guard writer(writeMutex_);
    const uint64_t w = written_.load(std::memory_order_relaxed);
    written_.store(w + n, std::memory_order_relaxed);
    for (uint64_t i = 0; i < n; ++i) {
      std::atomic_ref<int16_t>(ring_[writeIndex_]).store(generator_.Sample(w + i),
                                                          std::memory_order_release);
      if (++writeIndex_ >= ringLength_) writeIndex_ = 0;
    }
    std::atomic_ref<int16_t>(sync_).store(static_cast<int16_t>(writeIndex_),
                                          std::memory_order_release);
  }

  void StartThreadIfLive() {
    std::lock_guard lock(mutex_);
    if (settings_.deterministic || thread_.joinable() || !running_) return;
    {
      std::lock_guard wake(wakeMutex_);
      stop_.store(false);
    }
    const double samplesPerSecond = params_.rate * 1000.0;
    const uint32_t step = step_;
    thread_ = std::thread([this, samplesPerSecond, step] {
      // Named, so that what the simulation costs can be told apart from the
      // program's own work.
      pthread_setname_np(pthread_self(), "lcomp-sim");
      Run(samplesPerSecond, step);
    });
  }

  void StopThread() {
    std::thread t;
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) return;
      {
        std::lock_guard wake(wakeMutex_);
        stop_.store(true);
      }
      wake_.notify_all();
      t = std::move(thread_);
    }
    t.join();
  }

  // The interrupt step lasts a fraction of a millisecond (96 samples: 0.64 ms
  // at 150 kHz, 0.24 ms at 400 kHz). The thread does not wake for each one:
  // at every wake-up it writes all the steps due since the last one, each
  // followed by its sync word as the board's interrupt stores it, then
  // sleeps for kWakePeriod, far inside one lap of the ring even at the
  // highest rate. A stop wakes it at once.
  void Run(double samplesPerSecond, uint32_t step) {
    const auto begin = Clock::now();
    uint64_t steps = 0;
    const double stepSeconds = step / samplesPerSecond;
    auto wake = begin;
    std::unique_lock lock(wakeMutex_);
    while (!stop_.load()) {
      lock.unlock();
      const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
      const uint64_t due = static_cast<uint64_t>(elapsed / stepSeconds);
      while (steps < due && !stop_.load()) {
        WriteSamples(step);
        ++steps;
      }
      // The next wake-up: one period on, and not before a step is due.
      const auto nextStep = begin + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>((steps + 1) * stepSeconds));
      wake = std::max(wake + kWakePeriod, nextStep);
      lock.lock();
      wake_.wait_until(lock, wake, [this] { return stop_.load(); });
    }
  }

  std::mutex mutex_;
  sim::SignalSettings settings_;
  std::string failing_;
  std::map<std::string, uint32_t> calls_;
  std::vector<OutputEvent> timeline_;
  int32_t outputConfigMode_ = -1;
  bool opened_ = false, biosLoaded_ = false, streamSet_ = false, running_ = false;
  StreamParameters params_;
  uint32_t bufferBytes_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex wakeMutex_;  // the thread's sleep and its stop
  std::condition_variable wake_;

  // The writer's side (the thread or Advance).
  std::mutex writeMutex_;
  sim::SignalGenerator generator_;
  uint32_t ringLength_ = 12288;
  uint32_t step_ = 96;
  uint32_t writeIndex_ = 0;
  alignas(64) int16_t ring_[kMaxRingSamples] = {};
  alignas(64) int16_t sync_ = 0;
  std::atomic<uint64_t> written_{0};
};

Board& TheBoard() {
  static Board board;
  return board;
}

// The object the factory hands out; it is its own device interface.
class Device final : public ILDevice {
 public:
  int32_t QueryInterface(const Guid& iid, void** out) override {
    if (!out) return -1;
    *out = nullptr;
    if (TheBoard().QueryFails() || !(iid == kIidLDevice)) return -1;
    AddRef();
    *out = static_cast<ILDevice*>(this);
    return 0;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    if (TheBoard().ReleaseFails()) return 0;
    const uint32_t left = refs_ > 0 ? --refs_ : 0;
    return left;  // the object itself stays with the library until it is unloaded
  }
  intptr_t OpenLDevice() override { return TheBoard().Open(); }
  int32_t CloseLDevice() override { return TheBoard().Close(); }
  int32_t LoadBios(const char* name) override { return TheBoard().LoadBios(name); }
  int32_t PlataTest() override { return TheBoard().PlataTest(); }
  int32_t ReadPlataDescr(BoardDescription* d) override { return TheBoard().ReadDescription(d); }
  int32_t GetSlotParam(SlotParameters* s) override { return TheBoard().SlotParam(s); }
  int32_t FillDAQparameters(StreamParameters* p) override { return TheBoard().Fill(p); }
  int32_t RequestBufferStream(uint32_t* size, uint32_t stream) override {
    return TheBoard().RequestBuffer(size, stream);
  }
  int32_t EnableCorrection(uint16_t enable) override { return TheBoard().EnableCorrection(enable); }
  int32_t IoAsync(AsyncRequest* r) override { return TheBoard().IoAsync(r); }
  int32_t SetParametersStream(StreamParameters* p, uint32_t* size, void** ring, void** sync,
                              uint32_t stream) override {
    return TheBoard().SetParameters(p, size, ring, sync, stream);
  }
  int32_t InitStartLDevice() override { return TheBoard().InitStart(); }
  int32_t StartLDevice() override { return TheBoard().Start(); }
  int32_t StopLDevice() override { return TheBoard().Stop(); }
  uint64_t SamplesWritten() override { return TheBoard().SamplesWritten(); }

 private:
  std::atomic<uint32_t> refs_{1};
};

std::mutex g_devicesMutex;
std::vector<std::unique_ptr<Device>>& Devices() {
  static std::vector<std::unique_ptr<Device>> devices;
  return devices;
}

}  // namespace
}  // namespace lcomp

LCOMP_EXPORT lcomp::IUnknownBoard* CreateInstance(uint32_t slot) {
  using namespace lcomp;
  Board& board = TheBoard();
  if (board.CreateFails() || slot != 0) return nullptr;
  std::lock_guard lock(g_devicesMutex);
  Devices().push_back(std::make_unique<Device>());
  return Devices().back().get();
}

LCOMP_EXPORT lcomp::ISimulator* LcompSimulator() { return &lcomp::TheBoard(); }
