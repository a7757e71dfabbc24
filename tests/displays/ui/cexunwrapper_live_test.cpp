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
#include "app/ui/statuslabel.h"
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

namespace {

constexpr uint32_t kBack = 0x000000;
constexpr uint32_t kTrace = 0x00FF00;
constexpr uint16_t kOutput1Bit = 0x8000;  // output 1 is the word's top bit

SysConfiguration Config(bool output) {
  SysConfiguration cfg{};
  cfg.CompressV = 3;
  for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
  cfg.DopChan.DopKoef = 1000;
  cfg.DopChan.NomZazor = 4000;
  auto& p = cfg.Porogi;
  p.PrPorogVkl = 1;
  p.bVkl = 0;
  p.bVklSignalize = 1;
  p.bVklIsDefect = 0;
  p.ZadergkaIndex = 0;
  p.PrPorogX = 10;   // 65.5 counts: the ramp crosses both thresholds
  p.PrPorogX2 = 20;  // 131 counts
  p.PrPorogY = 10;
  p.PrPorogY2 = 20;
  p.bUseFirstChannel = 0;
  p.PorogColor1 = p.PorogColor2 = 0x00FFFF;
  p.PorogColor3 = p.PorogColor4 = 0x0000FF;
  cfg.Vihod.bVihodVkl1 = output ? 1 : 0;
  cfg.Vihod.Zadergka1 = 0;
  cfg.Vihod.Dlitelnost1 = 100;  // two positions of 50 ms
  return cfg;
}

class CexPlaneLiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDisplay = vz::DisplayHooks();
    // The indication holds while its beep lasts; the test lets it end once
    // it has looked at the indicator.
    savedBeep = vz::SetBeepHandler([this](uint32_t, uint32_t) {
      ++beeps;
      for (int i = 0; i < 2000 && !releaseBeep.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);  // with its indicator and output workers
    ASSERT_NE(frame->m_pIndicatorThread, nullptr);
    ASSERT_NE(frame->m_pOutputThread, nullptr);
    frame->m_pAcquisition = acq.get();
    frame->m_bBoardInit2 = 1;
    frame->m_bBoardStopped = 1;
    vz::LiveServices& s = frame->Live().services;
    s.getSysConfig = [this] { return cfg; };
    s.autoSaveSettings = [this] { return autoSave; };
    s.hardwareRecord = [this] { return host.hardware; };
    s.portionSeconds = [] { return 120; };
    s.storeAutoSaveCompression = [this](int k) { autoSave.AutoSaveCompression = host.compression = k; };
    autoSave.AutoSaveUse = 0;
    vz::DisplayHost::SetFrame(frame.get());
    ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);  // plane 1 alone tests the thresholds

    // The configuration lives in the program-settings sheet, where the
    // plane's threshold test and the workers read it.
    if (!frame->m_pSysPropertyFrame) frame->m_pSysPropertyFrame = new CSysPropertyFrame(frame->MdiArea());
    ASSERT_NE(frame->m_pSysPropertyFrame->Sheet(), nullptr);
    SetConfig(true);

    ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
    vz::UnwPageValues& pages = frame->m_pUnwConfigDlg->Pages();
    pages.CexWindows[0].BackColor = kBack;
    pages.CexWindows[0].MainChannel = 1;  // channel 1: data channel 0
    for (uint32_t& c : pages.ChanColors) c = kTrace;
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
  }
  void TearDown() override {
    releaseBeep = true;
    if (frame) {
      frame->OnStop();
      frame->m_pAcquisition = nullptr;
    }
    vz::DisplayHost::SetFrame(nullptr);
    frame.reset();
    acq.reset();
    vz::DisplayHooks() = savedDisplay;
    vz::SetBeepHandler(savedBeep);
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
  void Tick(int frames) {
    sim->Advance(static_cast<uint64_t>(frames) * 32);
    clock.Advance(1);
    frame->OnTimer(1);
    QApplication::processEvents();
    if (frame->m_pStatusLabel && frame->m_pStatusLabel->BkColor() == QColor(255, 0, 0)) sawRed = true;
  }
  // Lets the indicator worker take the indication (it gathers the requests
  // of 50 ms first) and waits for the red colour of the result indicator.
  bool WaitForRed() {
    QElapsedTimer wait;
    wait.start();
    while (!sawRed && wait.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (frame->m_pStatusLabel && frame->m_pStatusLabel->BkColor() == QColor(255, 0, 0)) sawRed = true;
    }
    return sawRed;
  }
  // Board output words, oldest first.
  std::vector<uint16_t> OutputWords() const {
    std::vector<uint16_t> words;
    for (uint32_t i = 0; i < sim->OutputEventCount(); ++i) words.push_back(sim->GetOutputEvent(i).word);
    return words;
  }
  // Waits (events flowing) until the output worker has closed its pulses.
  std::vector<uint16_t> WaitForPulses(size_t from) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      const std::vector<uint16_t> words = OutputWords();
      bool on = false;
      for (size_t i = from; i < words.size(); ++i) {
        if (words[i] & kOutput1Bit) on = true;
        if (on && !(words[i] & kOutput1Bit)) return {words.begin() + static_cast<std::ptrdiff_t>(from), words.end()};
      }
    }
    const std::vector<uint16_t> words = OutputWords();
    return {words.begin() + static_cast<std::ptrdiff_t>(from), words.end()};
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

  vz::DisplayServices savedDisplay;
  vz::BeepHandler savedBeep;
  std::atomic<int> beeps{0};
  std::atomic<bool> releaseBeep{false};
  bool sawRed = false;
  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<CMainFrame> frame;
  SysConfiguration cfg{};
  AutoSaveSettings autoSave;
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
  EXPECT_GT(beeps.load(), 0);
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
    ASSERT_TRUE(file.Open(vrn, BinaryFile::Mode::CreateTruncate));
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
