// The acquisition tick in the real main frame on the simulated board: a
// setting the operator changes on the program-settings sheet while the
// recording runs is in force from the next tick on, at the board's highest
// rate the frame's own timer reads the ring often enough that no frame is
// lost, and a user-interface thread held up for far longer than the ring
// lasts loses nothing either, up to what the program's own buffer holds.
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
#include <thread>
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

// The user-interface thread held up in the middle of a recording: the
// board's own thread at the default 150 kHz (32 samples a frame, a ring lap
// of 82 ms) and at 400 kHz (6 samples, 31 ms), the operator's averaging of
// 1 so that every board frame is a recorded frame.
struct BoardCase {
  int rateKHz;
  int samplesPerFrame;
};

class HeldUpRun : public PageFrameTest, public ::testing::WithParamInterface<BoardCase> {
 protected:
  void ConfigureBoard(lcomp::ISimulator& board) override { board.Configure("deterministic", "0"); }
  void SetUp() override {
    PageFrameTest::SetUp();
    if (HasFatalFailure()) return;
    HardwareRecord hw = frame->m_pConfigurationDlg->m_HardwareRecord;
    hw.AdcChannels = static_cast<uint8_t>(GetParam().samplesPerFrame - 1);
    hw.AdcFreq = GetParam().rateKHz;
    frame->m_pConfigurationDlg->m_HardwareRecord = hw;
    ASSERT_TRUE(frame->SetUpBoard());
    ASSERT_EQ(sim->ChannelCount(), static_cast<uint32_t>(GetParam().samplesPerFrame));
    Type(Show(Sheet().m_CompressDlg).m_edCompress, "1");
  }

  // A recording during which, after 400 ms, an event of the loop holds the
  // thread for `heldMs` (as a modal box, a file dialog on a slow folder or a
  // profile save's fsync does: no tick runs meanwhile); 400 ms after it
  // "Стоп". What the raw data file then holds, as main channel 0's X of each
  // frame: on the ramp, sample s of board frame f is the low 16 bits of
  // f x NCh + s.
  struct Run {
    std::vector<int16_t> firstValues;  // one per recorded frame
    uint64_t lost = 0;
    uint64_t unread = 0;  // frames read from the ring and not processed at "Стоп"
    uint64_t span = 0;    // frames from the start of the reading to its end
    uint64_t capacity = 0;  // frames the program's buffer holds
  };
  Run RecordHeldUp(int heldMs) {
    Run run;
    frame->OnStart();
    EXPECT_TRUE(frame->m_bAcquiring);
    QEventLoop loop;
    QTimer::singleShot(400, frame.get(), [heldMs] { std::this_thread::sleep_for(std::chrono::milliseconds(heldMs)); });
    QTimer::singleShot(800 + heldMs, &loop, &QEventLoop::quit);
    loop.exec();
    const int channels = vz::LiveAcquisition::CurrentLayout().channels;
    frame->OnStop();
    const vz::LiveAcquisition& live = frame->Live();
    run.lost = frame->m_pAcquisition->LostFrames();
    run.capacity = live.Reader().CapacityFrames();
    run.unread = live.Reader().BufferedFrames() + live.pending.Frames();
    run.span = (frame->m_pAcquisition->LastReadAbsolute() - live.Reader().StartAbsolute()) /
               static_cast<uint64_t>(GetParam().samplesPerFrame);
    const std::vector<int16_t> raw = RecordedValues(CAcquisition::kDataVrnName);
    const size_t frameValues = 3 * static_cast<size_t>(channels);
    for (size_t a = 0; a < raw.size() / frameValues; ++a) run.firstValues.push_back(raw[a * frameValues]);
    return run;
  }
  // Recorded frame indices where the ramp does not step by one frame.
  std::vector<size_t> Breaks(const Run& run) const {
    std::vector<size_t> breaks;
    const auto step = static_cast<uint16_t>(GetParam().samplesPerFrame);
    for (size_t a = 1; a < run.firstValues.size(); ++a)
      if (static_cast<uint16_t>(run.firstValues[a] - run.firstValues[a - 1]) != step) breaks.push_back(a);
    return breaks;
  }
};

TEST_P(HeldUpRun, AHoldUpOfOneAndAHalfSecondsLosesNoFrame) {
  const Run run = RecordHeldUp(1500);
  const BoardCase c = GetParam();
  EXPECT_EQ(run.lost, 0u);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(Breaks(run).empty()) << "of " << run.firstValues.size() << " frames";
  // Every frame read from the ring is recorded or still waiting at "Стоп",
  // the 1.5 s of the hold-up included.
  EXPECT_EQ(run.firstValues.size() + run.unread, run.span);
  EXPECT_GE(run.firstValues.size(), static_cast<size_t>(1.5 * c.rateKHz * 1000 / c.samplesPerFrame));
}

INSTANTIATE_TEST_SUITE_P(Rates, HeldUpRun, ::testing::Values(BoardCase{150, 32}, BoardCase{400, 6}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                           return std::to_string(info.param.rateKHz) + "kHz";
                         });

// Held up for longer than the program's buffer holds at 400 kHz (2.6 s):
// the frames that did not fit are lost in one piece, counted and told by
// the message, and the recording goes on.
using LongHeldUpRun = HeldUpRun;

TEST_P(LongHeldUpRun, AHoldUpLongerThanTheBufferIsToldWithTheFramesLost) {
  const Run run = RecordHeldUp(3600);
  const BoardCase c = GetParam();
  ASSERT_GT(run.lost, 0u);
  ASSERT_EQ(messages.Texts().size(), 1u);
  const std::string text = messages.Texts().front();
  EXPECT_NE(text.find("Потеря данных"), std::string::npos) << text;
  EXPECT_NE(text.find("потеряно кадров: " + std::to_string(run.lost) + "."), std::string::npos) << text;
  EXPECT_EQ(messages.Entries().front().icon, vz::MsgIcon::Exclamation);
  // One hole, exactly as long as the count; nothing else missing.
  const std::vector<size_t> breaks = Breaks(run);
  ASSERT_EQ(breaks.size(), 1u);
  const size_t b = breaks.front();
  EXPECT_EQ(static_cast<uint16_t>(run.firstValues[b] - run.firstValues[b - 1]),
            static_cast<uint16_t>((run.lost + 1) * static_cast<uint64_t>(c.samplesPerFrame)));
  EXPECT_EQ(run.firstValues.size() + run.lost + run.unread, run.span);
  // The buffer was filled before anything was dropped: the frames before
  // the hole are those of the first 400 ms and the buffer's 2.6 s.
  EXPECT_GE(b, run.capacity);
  EXPECT_GE(run.capacity, static_cast<uint64_t>(2 * c.rateKHz * 1000 / c.samplesPerFrame));
}

INSTANTIATE_TEST_SUITE_P(HighestRate, LongHeldUpRun, ::testing::Values(BoardCase{400, 6}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                           return std::to_string(info.param.rateKHz) + "kHz";
                         });

}  // namespace
