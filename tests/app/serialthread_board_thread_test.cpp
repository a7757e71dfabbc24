// The output and indicator workers on the simulated board: a detection
// raises the indication and plays the output schedules into the board's
// digital output word while this thread keeps running acquisition ticks
// (ring reading and block processing), as the user-interface thread does.
// The board's own timeline shows the pulses at their delays and for their
// durations.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "platform/beep.h"
#include "processing/liveacquisition.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

namespace {

using namespace std::chrono_literals;

// The main frame's side of the workers: the configuration, the indicator
// colours it was asked for and the output word written through live
// acquisition, as the frame wires it.
class BoardOwner : public SerialThreadOwner {
 public:
  explicit BoardOwner(vz::LiveAcquisition& live) : live_(live) {}
  SysConfiguration ConfigurationCopy() override {
    std::lock_guard lock(mutex_);
    return cfg_;
  }
  void SetIndicatorColor(const std::string& name) override {
    std::lock_guard lock(mutex_);
    colours_.push_back(name);
  }
  void WriteOutputWord(uint16_t word) override { live_.WriteDigitalOutput(word); }
  void UpdateProgress(const std::string&, int, int) override {}
  void HideProgress() override {}

  void SetOutputs(const VihodConfiguration& outputs, int alarmIndex) {
    std::lock_guard lock(mutex_);
    cfg_.Vihod = outputs;
    cfg_.Porogi.ZadergkaIndex = alarmIndex;
  }
  std::vector<std::string> Colours() {
    std::lock_guard lock(mutex_);
    return colours_;
  }

 private:
  vz::LiveAcquisition& live_;
  std::mutex mutex_;
  SysConfiguration cfg_{};
  std::vector<std::string> colours_;
};

class BeepLog {
 public:
  BeepLog() {
    previous_ = vz::SetBeepHandler([this](uint32_t f, uint32_t d) {
      std::lock_guard lock(mutex_);
      beeps_.emplace_back(f, d);
    });
  }
  ~BeepLog() { vz::SetBeepHandler(previous_); }
  std::vector<std::pair<uint32_t, uint32_t>> Beeps() {
    std::lock_guard lock(mutex_);
    return beeps_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, uint32_t>> beeps_;
  vz::BeepHandler previous_;
};

struct Edge {
  double onMs = -1;   // first write with the output's bit set, from the first write
  double offMs = -1;  // first write after it with the bit clear
  int onWrites = 0;
};

class WorkersOnTheBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    acq->StartBoard();
    acq->BeginRingReading();
    live = std::make_unique<vz::LiveAcquisition>(acq.get());
    owner = std::make_unique<BoardOwner>(*live);
    for (SerialThread* w : {&indicator, &outputs}) {
      w->SetOwner(owner.get());
      w->CreateSuspended();
    }
    first = sim->OutputEventCount();
  }
  void TearDown() override {
    // The workers end before the board object they write through.
    indicator.Suspend();
    outputs.Suspend();
  }

  // Ticks as the acquisition timer runs them (the board writing about 1 ms
  // of frames before each) until `done` holds or 10 s pass.
  template <typename Done>
  bool ReadRingUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      sim->Advance(5 * 32);
      vz::BlockOutcome outcome;
      live->Tick(false, outcome);
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  bool OutputsIdle() {
    return outputs.Command() == SerialThread::kIdle && outputs.IsSuspended() &&
           sim->OutputEventCount() > first;
  }
  std::vector<lcomp::OutputEvent> Events() {
    std::vector<lcomp::OutputEvent> events;
    for (uint32_t i = first; i < sim->OutputEventCount(); ++i) events.push_back(sim->GetOutputEvent(i));
    return events;
  }
  static Edge EdgeOf(const std::vector<lcomp::OutputEvent>& events, uint16_t bit) {
    Edge e;
    for (const lcomp::OutputEvent& ev : events) {
      const double ms = static_cast<double>(ev.timeNs - events.front().timeNs) / 1e6;
      if (ev.word & bit) {
        ++e.onWrites;
        if (e.onMs < 0) e.onMs = ms;
      } else if (e.onMs >= 0 && e.offMs < 0) {
        e.offMs = ms;
      }
    }
    return e;
  }

  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<vz::LiveAcquisition> live;
  std::unique_ptr<BoardOwner> owner;
  SerialThread indicator;
  SerialThread outputs;
  uint32_t first = 0;
};

TEST_F(WorkersOnTheBoard, ADetectionIndicatesAndPlaysThePulsesAtTheirDelays) {
  BeepLog beeps;
  VihodConfiguration v{};
  // "Сирена" after 200 ms for 300 ms, "Свет" switched off, "Краскоотметчик"
  // at once for 200 ms.
  v.bVihodVkl1 = 1, v.Zadergka1 = 200, v.Dlitelnost1 = 300;
  v.bVihodVkl2 = 0, v.Zadergka2 = 0, v.Dlitelnost2 = 1000;
  v.bVihodVkl3 = 1, v.Zadergka3 = 0, v.Dlitelnost3 = 200;
  owner->SetOutputs(v, /*alarmIndex=*/1);

  // What a display does when it sees a level-2 defect with outputs on.
  indicator.Resume();
  indicator.WaitIndicator(2);
  outputs.RequestOutputPulses();
  ASSERT_TRUE(ReadRingUntil([&] { return OutputsIdle() && indicator.IsSuspended(); }));
  EXPECT_EQ(acq->LostFrames(), 0u);

  const std::vector<lcomp::OutputEvent> events = Events();
  std::vector<uint16_t> words;
  for (const auto& e : events) words.push_back(e.word);
  // One write per 100 ms position, "Свет" written as 0 with every step, the
  // last one with every output off.
  EXPECT_EQ(words, (std::vector<uint16_t>{0x2000, 0x2000, 0x8000, 0x8000, 0x8000, 0}));
  // The board's clock: the pulses start at their delays and last their
  // durations (a loaded machine may only make a position late).
  struct Expect {
    uint16_t bit;
    double delayMs, durationMs;
  };
  for (const Expect& x : {Expect{0x8000, 200, 300}, Expect{0x2000, 0, 200}}) {
    const Edge e = EdgeOf(events, x.bit);
    SCOPED_TRACE(x.bit);
    EXPECT_GE(e.onMs, x.delayMs - 3);
    EXPECT_LE(e.onMs, x.delayMs + 250);
    EXPECT_GE(e.offMs - e.onMs, x.durationMs - 3);
    EXPECT_LE(e.offMs - e.onMs, x.durationMs + 250);
  }
  EXPECT_EQ(EdgeOf(events, 0x4000).onWrites, 0);

  // The indication: red, the 440 Hz beep of the alarm duration, then white.
  EXPECT_EQ(owner->Colours(), (std::vector<std::string>{"Red", "No"}));
  EXPECT_EQ(beeps.Beeps(), (std::vector<std::pair<uint32_t, uint32_t>>{{440, 500}}));
}

TEST_F(WorkersOnTheBoard, StopDuringALongPulseDrivesTheOutputOnlyUntilItsDelay) {
  VihodConfiguration v{};
  v.bVihodVkl1 = 1, v.Zadergka1 = 0, v.Dlitelnost1 = 5000;    // on from the first position
  v.bVihodVkl2 = 1, v.Zadergka2 = 300, v.Dlitelnost2 = 5000;  // on from the fourth
  owner->SetOutputs(v, 0);
  outputs.RequestOutputPulses();
  ASSERT_TRUE(ReadRingUntil([&] { return sim->OutputEventCount() >= first + 8; }));
  const size_t atStop = sim->OutputEventCount() - first;
  outputs.RequestOutputTrim();
  ASSERT_TRUE(ReadRingUntil([&] { return OutputsIdle(); }));

  const std::vector<lcomp::OutputEvent> events = Events();
  ASSERT_GE(events.size(), atStop);
  const std::vector<lcomp::OutputEvent> after(events.begin() + static_cast<std::ptrdiff_t>(atStop), events.end());
  // At Stop: "Сирена" (delay 0) goes off at once; "Свет" plays the positions
  // before its 300 ms delay (at most the step in flight and two more).
  int sirenOn = 0, lightOn = 0;
  for (const auto& e : after) {
    sirenOn += (e.word & 0x8000) != 0;
    lightOn += (e.word & 0x4000) != 0;
  }
  EXPECT_LE(sirenOn, 1);
  EXPECT_GE(lightOn, 1);
  EXPECT_LE(lightOn, 4);
  EXPECT_EQ(after.back().word & 0xE000, 0) << "every output ends switched off";
  EXPECT_LT(events.size(), 20u) << "not the 100 positions of the pulse";
}

}  // namespace
