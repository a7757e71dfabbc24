// The main frame on the simulated board, for tests of a live run: the board
// writing its ramp, the acquisition object on it and the frame whose live run
// reads this fixture's configuration and auto-save settings.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/displayhost.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "processing/liveacquisition.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

// The configuration of a displays' live run: thresholds of Y the ramp
// crosses both, the indication signalled, and output 1 switched on at once
// for two positions of 100 ms when `output`.
inline SysConfiguration LiveRunConfig(bool output) {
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
  p.PrPorogY = 10;   // 65.5 counts
  p.PrPorogY2 = 20;  // 131 counts
  p.bUseFirstChannel = 0;
  p.PorogColor1 = p.PorogColor2 = 0x00FFFF;
  p.PorogColor3 = p.PorogColor4 = 0x0000FF;
  cfg.Vihod.bVihodVkl1 = output ? 1 : 0;
  cfg.Vihod.Zadergka1 = 0;
  cfg.Vihod.Dlitelnost1 = 200;
  return cfg;
}

class LiveFrameTest : public ::testing::Test {
 protected:
  // The board, the acquisition object and the frame on it; `create` makes
  // the frame's window with its indicator and output workers.
  void SetUpBoardAndFrame(bool create) {
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    frame = std::make_unique<CMainFrame>();
    if (create) {
      ASSERT_EQ(frame->OnCreate(), 0);
      ASSERT_NE(frame->m_pIndicatorThread, nullptr);
      ASSERT_NE(frame->m_pOutputThread, nullptr);
    }
    frame->m_pAcquisition = acq.get();
    frame->m_bBoardInit2 = 1;
    frame->m_bBoardStopped = 1;
    vz::LiveServices& s = frame->Live().services;
    s.getSysConfig = [this]() -> const SysConfiguration& { return cfg; };
    s.autoSaveSettings = [this]() -> const AutoSaveSettings& { return autoSave; };
    s.hardwareRecord = [this] { return host.hardware; };
    s.portionSeconds = [] { return 120; };
    s.storeAutoSaveCompression = [this](int k) { autoSave.AutoSaveCompression = host.compression = k; };
    autoSave.AutoSaveUse = 0;
  }
  void StopFrame() {
    if (frame) {
      frame->OnStop();
      frame->m_pAcquisition = nullptr;
    }
  }
  void ReleaseFrame() {
    frame.reset();
    acq.reset();
  }
  // One tick after the board wrote `frames` more frames.
  void Tick(int frames) {
    sim->Advance(static_cast<uint64_t>(frames) * 32);
    clock.Advance(1);
    frame->OnTimer(1);
  }

  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<CMainFrame> frame;
  SysConfiguration cfg{};
  AutoSaveSettings autoSave;
};

// A live run the displays drive: the frame made with its workers and its
// program-settings sheet, handed to the displays; the red result indicator
// and the pulses of the board's output word watched with the events flowing.
class LiveFrameRun : public LiveFrameTest {
 protected:
  static constexpr uint16_t kOutput1Bit = 0x8000;  // output 1 is the word's top bit

  void SetUp() override {
    savedDisplay = vz::DisplayHooks();
    // The indication holds while its beep lasts; the test lets it end once
    // it has looked at the indicator.
    savedBeep = vz::SetBeepHandler([this](uint32_t, uint32_t) {
      ++beeps;
      for (int i = 0; i < 2000 && !releaseBeep.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_NO_FATAL_FAILURE(SetUpBoardAndFrame(true));
    vz::DisplayHost::SetFrame(frame.get());
    // The configuration lives in the program-settings sheet, where the
    // displays' threshold tests and the workers read it.
    if (!frame->m_pSysPropertyFrame) frame->m_pSysPropertyFrame = new CSysPropertyFrame(frame->MdiArea());
    ASSERT_NE(frame->m_pSysPropertyFrame->Sheet(), nullptr);
  }
  void TearDown() override {
    releaseBeep = true;
    StopFrame();
    CloseWindows();
    vz::DisplayHost::SetFrame(nullptr);
    ReleaseFrame();
    vz::DisplayHooks() = savedDisplay;
    vz::SetBeepHandler(savedBeep);
  }
  // The test's own windows, closed once the run has stopped.
  virtual void CloseWindows() {}

  void Tick(int frames) {
    LiveFrameTest::Tick(frames);
    QApplication::processEvents();
    if (Red()) sawRed = true;
  }
  bool Red() const { return frame->m_pStatusLabel && frame->m_pStatusLabel->BkColor() == QColor(255, 0, 0); }
  // Lets the indicator worker take the indication (it gathers the requests
  // of 50 ms first) and waits for the red colour of the result indicator.
  bool WaitForRed() {
    QElapsedTimer wait;
    wait.start();
    while (!sawRed && wait.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (Red()) sawRed = true;
    }
    return sawRed;
  }
  // The worker turns the indicator red before it sounds the beep, so the
  // beep can come a little after the colour.
  bool WaitForBeep() {
    QElapsedTimer wait;
    wait.start();
    while (beeps.load() == 0 && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return beeps.load() > 0;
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

  vz::DisplayServices savedDisplay;
  vz::BeepHandler savedBeep;
  std::atomic<int> beeps{0};
  std::atomic<bool> releaseBeep{false};
  bool sawRed = false;
};
