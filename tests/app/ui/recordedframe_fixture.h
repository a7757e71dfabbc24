// The main frame shown on the simulated board in deterministic mode, with a
// recording made and stopped: the program in analysis mode, the time sweep
// and complex plane 1 open, the processed and the decimated display files
// of the recording in place.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

class RecordedFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    // Files left by an earlier recording are removed, so that what a test finds under these names
    // comes from this one.
    for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName, "c:\\verlundfil.tmp",
                             "c:\\verluntemp.tmp"})
      std::filesystem::remove_all(vz::MapPath(name), ec);
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    // The hardware record and the simulator's library path go in before SetUpBoard, so that the
    // board is set up with them.
    frame->m_pConfigurationDlg->m_HardwareRecord = FakeHost().hardware;
    frame->m_pAcquisition->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(frame->SetUpBoard());
    frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
    frame->RestoreWindows();
    if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
    sheet.m_CompressDlg.compressV = 3;
    FilterDesign& filter = sheet.m_CompressDlg.filter;
    filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
    filter.DecimVkl = 0;
    UnwDisplayConfig traces{};
    // Read, changed and written back, so that the active traces of the two entries are replaced
    // and the other display settings stay as loaded.
    frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
    for (int c = 0; c < 2; ++c) traces.TimeFragment.ActiveTraces[c] = {1, 1};
    frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
    frame->OnAnalysisMode();
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    frame->resize(1280, 960);
    frame->show();
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    frame->m_pTimeUnwrapper->showNormal();
    frame->m_pTimeUnwrapper->setGeometry(0, 0, 900, 500);
    QApplication::processEvents();
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    // The timer handler is called directly, with time moved by hand. The board advances by 32, 64,
    // 96 and 128 in turn, 320 every four ticks and 240000 over the 3000, so the handler meets
    // portions of uneven size; the clock gains 1 a tick.
    for (int t = 0; t < 3000; ++t) {
      sim->Advance(static_cast<uint64_t>(1 + t % 4) * 32);
      clock.Advance(1);
      frame->OnTimer(1);
    }
    frame->OnStop();
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    QApplication::processEvents();
    // front() is reached only when the check fails, hence with at least one text in the list.
    ASSERT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT in SetUp failed early, so the frame may not exist yet.
    if (frame) frame->OnStop();
    frame.reset();
  }
  CTimeUnwrapper* Sweep() const { return frame->m_pTimeUnwrapper; }

  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  // Declared last, so it is destroyed before the clock and the recorder even without the reset in
  // TearDown.
  std::unique_ptr<CMainFrame> frame;
};
