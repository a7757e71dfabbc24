// The acquisition tick in the real main frame on the simulated board: a
// setting the operator changes on the program-settings sheet while the
// recording runs is in force from the next tick on, and at the board's
// highest rate the frame's own timer reads the ring often enough that no
// frame is lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "processing/liveacquisition.h"
#include "processing/recordingio.h"
#include "settings/ui/compressdlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

std::vector<int16_t> RecordedValues(const char* windowsName) {
  std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < vz::kRecordingHeaderBytes) return {};
  std::vector<int16_t> v((bytes.size() - vz::kRecordingHeaderBytes) / 2);
  if (!v.empty()) std::memcpy(v.data(), bytes.data() + vz::kRecordingHeaderBytes, v.size() * 2);
  return v;
}

class LiveTickSettings : public PageFrameTest {
 protected:
  // One tick after the board wrote `frames` frames of 32 samples: the
  // averaged frames the tick's block made.
  uint64_t TickAveraged(int frames) {
    const uint64_t before = frame->Live().processor.AveragedFrames();
    sim->Advance(static_cast<uint64_t>(frames) * 32);
    clock.Advance(1);
    frame->OnTimer(1);
    return frame->Live().processor.AveragedFrames() - before;
  }
};

TEST_F(LiveTickSettings, AveragingChangedOnTheFilteringPageDuringARecordingTakesEffectAtTheNextTick) {
  CCompressDlg& page = Show(Sheet().m_CompressDlg);
  Type(page.m_edCompress, "3");
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_EQ(TickAveraged(60), 20u);
  // Typed, spun: each tick averages with what the page shows at that moment.
  struct Step {
    const char* action;
    void (*act)(CCompressDlg&);
    uint64_t averaged;  // of the next 60 board frames
  };
  const Step kSteps[] = {
      {"typed 1", [](CCompressDlg& p) { Type(p.m_edCompress, "1"); }, 60},
      {"typed 5", [](CCompressDlg& p) { Type(p.m_edCompress, "5"); }, 12},
      {"spun down to 4", [](CCompressDlg& p) { Down(p.m_spCompress); }, 15},
      {"spun up to 6", [](CCompressDlg& p) { Up(p.m_spCompress, 2); }, 10},
  };
  for (const Step& s : kSteps) {
    s.act(page);
    EXPECT_EQ(TickAveraged(60), s.averaged) << s.action;
  }
  frame->OnStop();
  EXPECT_TRUE(messages.Texts().empty());
}

// The board's own thread at 400 kHz, 6 samples a frame, averaging 1: a
// ring lap lasts 30.72 ms. The frame's timer runs with the events flowing.
class FullRateRun : public PageFrameTest {
 protected:
  static constexpr int kSamplesPerFrame = 6;
  static constexpr int kRateKHz = 400;
  static constexpr double kLapMs = CAcquisition::kRingSamples / static_cast<double>(kRateKHz);

  void ConfigureBoard(lcomp::ISimulator& board) override { board.Configure("deterministic", "0"); }
  void SetUp() override {
    PageFrameTest::SetUp();
    if (HasFatalFailure()) return;
    HardwareRecord hw = frame->m_pConfigurationDlg->m_HardwareRecord;
    hw.AdcChannels = kSamplesPerFrame - 1;
    hw.AdcFreq = kRateKHz;
    frame->m_pConfigurationDlg->m_HardwareRecord = hw;
    ASSERT_TRUE(frame->SetUpBoard());
    ASSERT_EQ(sim->ChannelCount(), static_cast<uint32_t>(kSamplesPerFrame));
    ASSERT_EQ(sim->RateKHz(), kRateKHz);
    // The operator's averaging of 1: every board frame is a recorded frame.
    Type(Show(Sheet().m_CompressDlg).m_edCompress, "1");
  }
};

TEST_F(FullRateRun, EveryBoardFrameIsRecordedInOrder) {
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_NE(frame->m_pAcquisitionTimer, nullptr);
  std::vector<double> ticksMs;
  QElapsedTimer since;
  since.start();
  QObject::connect(frame->m_pAcquisitionTimer, &QTimer::timeout, frame.get(),
                   [&] { ticksMs.push_back(since.nsecsElapsed() * 1e-6); });
  QEventLoop loop;
  QTimer::singleShot(1500, &loop, &QEventLoop::quit);
  loop.exec();
  const int channels = vz::LiveAcquisition::CurrentLayout().channels;
  frame->OnStop();
  const uint64_t lost = frame->m_pAcquisition->LostFrames();

  ASSERT_GE(ticksMs.size(), 20u);
  std::vector<double> gaps;
  for (size_t i = 1; i < ticksMs.size(); ++i) gaps.push_back(ticksMs[i] - ticksMs[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  EXPECT_LE(gaps[gaps.size() / 2], kLapMs / 2) << "the reads follow each other well inside a lap";

  // The ramp: sample s of board frame f is the low 16 bits of f x 6 + s, so
  // main channel 0's X of consecutive recorded frames steps by 6.
  const std::vector<int16_t> raw = RecordedValues(CAcquisition::kDataVrnName);
  const size_t frameValues = 3 * static_cast<size_t>(channels);
  const size_t frames = raw.size() / frameValues;
  ASSERT_GE(frames, static_cast<size_t>(kRateKHz * 1000 / kSamplesPerFrame / 2)) << "half a second at least";
  size_t breaks = 0;
  for (size_t a = 1; a < frames; ++a)
    if (static_cast<uint16_t>(raw[a * frameValues] - raw[(a - 1) * frameValues]) != kSamplesPerFrame) ++breaks;

  if (gaps.back() < kLapMs - 10) {
    // No tick came late enough for the board to come round: nothing may be missing.
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(breaks, 0u) << "of " << frames << " frames";
    EXPECT_TRUE(messages.Texts().empty());
  } else {
    // The machine held the program up for most of a lap: whatever was lost is told.
    if (lost == 0) {
      EXPECT_EQ(breaks, 0u);
    } else {
      EXPECT_GE(lost, breaks);
      ASSERT_FALSE(messages.Texts().empty());
      EXPECT_NE(messages.Texts().front().find("Потеря данных"), std::string::npos);
    }
  }
}

}  // namespace
