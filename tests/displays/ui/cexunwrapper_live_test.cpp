// Complex plane 1 in a live run of the main frame on the simulated board:
// plane 1 opened by its command draws the trace of its main channel; a
// sample beyond projection threshold 2 raises the red indication through
// the indicator worker and, with an output switched on, the output worker
// writes its pulses into the board's digital output word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/vrnheader.h"
#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "app/ui/mainfrm.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "tests/support/testhome.h"
#include "processing/liveacquisition.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

constexpr uint32_t kBack = 0x000000;
constexpr uint32_t kTrace = 0x00FF00;

SysConfiguration Config(bool output) {
  SysConfiguration cfg = LiveRunConfig(output);
  cfg.Porogi.PrPorogX = 10;   // 65.5 counts: the ramp crosses both thresholds
  cfg.Porogi.PrPorogX2 = 20;  // 131 counts
  return cfg;
}

class CexPlaneLiveRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
    ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);  // plane 1 alone tests the thresholds
    SetConfig(true);

    ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
    vz::UnwPageValues& pages = frame->m_pUnwConfigDlg->Pages();
    pages.CexWindows[0].BackColor = kBack;
    pages.CexWindows[0].MainChannel = 1;  // channel 1: data channel 0
    for (uint32_t& c : pages.ChanColors) c = kTrace;
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
  }
  void SetConfig(bool output) {
    cfg = Config(output);
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
    SysConfiguration seen{};
    frame->m_pSysPropertyFrame->Sheet()->GetSysConfig(seen);
    ASSERT_EQ(seen.Porogi.PrPorogX2, 20);
    ASSERT_EQ(seen.Vihod.bVihodVkl1, output ? 1 : 0);
  }
  CCexUnwrapper* OpenPlane1() {
    frame->OnComplexPlane1();
    CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
    if (!plane) return nullptr;
    plane->Client()->setFixedSize(600, 449);
    plane->adjustSize();
    QApplication::processEvents();
    return plane;
  }
  int TracePixels(const QImage& img) const {
    const QRgb trace = vz::ColorFromRef(kTrace).rgb() | 0xFF000000u;
    const QRgb level1 = vz::ColorFromRef(0x00FFFF).rgb() | 0xFF000000u;
    const QRgb level2 = vz::ColorFromRef(0x0000FF).rgb() | 0xFF000000u;
    int n = 0;
    for (int y = 33; y < img.height() - 19; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        n += p == trace || p == level1 || p == level2;
      }
    return n;
  }
};

TEST_F(CexPlaneLiveRun, ADefectBeyondThreshold2DrawsRaisesRedAndPulsesTheBoardOutput) {
  CCexUnwrapper* plane = OpenPlane1();
  ASSERT_NE(plane, nullptr);
  EXPECT_FALSE(plane->isHidden());
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_TRUE(frame->m_bRecording);
  const size_t before = OutputWords().size();
  for (int t = 0; t < 200; ++t) Tick(1 + t % 5);

  // The trace of channel 1 is on plane 1, in its own colour and the level colours.
  EXPECT_GT(TracePixels(plane->Canvas()), 50);
  EXPECT_NE(plane->m_nLastX[0], -6);
  // Level 2 turned the result indicator red.
  EXPECT_TRUE(WaitForRed());
  EXPECT_TRUE(WaitForBeep());
  releaseBeep = true;
  // Output 1 switched on: the worker played its positions on the board's
  // output word and closed them again.
  const std::vector<uint16_t> pulses = WaitForPulses(before);
  ASSERT_FALSE(pulses.empty());
  int on = 0;
  for (uint16_t w : pulses) on += (w & kOutput1Bit) != 0;
  EXPECT_GE(on, 2);
  EXPECT_EQ(pulses.back() & kOutput1Bit, 0);
  for (uint16_t w : pulses) EXPECT_EQ(w & ~kOutput1Bit, 0) << "only output 1 is switched on";

  // Stop ends the run with the output switched off on the board.
  frame->OnStop();
  EXPECT_FALSE(frame->m_bAcquiring);
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const std::vector<uint16_t> words = OutputWords();
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back() & kOutput1Bit, 0);
}

TEST_F(CexPlaneLiveRun, WithNoOutputSwitchedOnTheBoardWordStaysUntouched) {
  SetConfig(false);
  CCexUnwrapper* plane = OpenPlane1();
  ASSERT_NE(plane, nullptr);
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  const size_t before = OutputWords().size();
  for (int t = 0; t < 200; ++t) Tick(1 + t % 5);
  EXPECT_GT(TracePixels(plane->Canvas()), 50);
  EXPECT_TRUE(WaitForRed());
  releaseBeep = true;
  // Give a worker that was wrongly started the time to play a position.
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const std::vector<uint16_t> words = OutputWords();
  for (size_t i = before; i < words.size(); ++i) EXPECT_EQ(words[i] & kOutput1Bit, 0) << i;
}

std::vector<char> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The display record a *.cgr file holds is the record a data file carries at
// the end of its header: a file saved by the sheet equals the last 604 bytes
// of the header the main frame's acquisition writes with the same record,
// both when a recording begins and when its header is rewritten at Stop.
TEST(CgrAndDataFileHeader, ASavedCgrIsTheTailOfTheHeaderWrittenWithTheSameRecord) {
  vz::ResetProfilesForTests();
  std::filesystem::remove(vz::AppProfile().Path());
  vz::MessageRecorder messages;
  CMainFrame frame;
  ASSERT_NE(frame.m_pUnwConfigDlg, nullptr);
  ASSERT_NE(frame.m_pAcquisition, nullptr);
  CUnwConfigDlg& sheet = *frame.m_pUnwConfigDlg;
  sheet.LoadDisplaySettingsFromProfile();
  vz::UnwPageValues& pages = sheet.Pages();
  pages.CexWindows[0].MainChannel = 3;
  pages.CexWindows[0].BackColor = 0x102030;
  pages.CexWindows[2].ActiveChannels[4] = 1;
  for (int k = 0; k < 16; ++k) pages.ChanColors[k] = 0x010101u * static_cast<uint32_t>(k + 1);
  sheet.GatherDisplaySettings();
  sheet.LiveRecord().CexWindows[3].MainChannel = 7;  // a plane's dialog bar writes the record directly

  const std::string base = vz::test::TestHome() + "/record";
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return base; });
  sheet.OnSave();
  vz::DisplayHost::SetFileDialogHook(nullptr);
  const std::vector<char> cgr = FileBytes(base + ".cgr");
  ASSERT_EQ(cgr.size(), 604u);

  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "header of a new recording" : "header rewritten at Stop");
    const std::filesystem::path vrn = base + std::to_string(mode) + ".vrn";
    BinaryFile file;
    ASSERT_TRUE(file.Open(vrn, BinaryFile::Mode::CreateFresh));
    if (mode == 0) {
      const std::vector<char> zeros(kVrnHeaderSize, 0);
      ASSERT_TRUE(file.Write(zeros.data(), zeros.size()));
      ASSERT_TRUE(file.Seek(0));
    }
    ASSERT_TRUE(frame.m_pAcquisition->WriteVrnHeader(mode, &file));
    file.Close();
    const std::vector<char> header = FileBytes(vrn);
    ASSERT_EQ(header.size(), kVrnHeaderSize);
    EXPECT_TRUE(std::equal(cgr.begin(), cgr.end(), header.end() - 604));
  }
  EXPECT_TRUE(messages.Entries().empty());
}

}  // namespace
