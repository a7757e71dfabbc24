// A main frame made on a fresh profile, with a display sheet: the frame's
// own when it makes one, else one of the test's. Afterwards its complex
// planes are closed and the display services put back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/ui/mainfrm.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/paths.h"
#include "platform/profile.h"

class FrameWithSheet : public ::testing::Test {
 protected:
  // A fixture that sets up more returns at once when this failed
  // (HasFatalFailure()).
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    if (!frame->m_pUnwConfigDlg) frame->m_pUnwConfigDlg = owned = new CUnwConfigDlg();
    sheet = frame->m_pUnwConfigDlg;
  }
  void TearDown() override {
    for (int n = 1; n <= 4; ++n)
      if (frame->m_pCexUnwrapper[n]) frame->ToggleComplexPlane(n);
    delete owned;
    frame.reset();
    vz::DisplayHooks() = vz::DisplayServices{};
  }
  std::unique_ptr<CMainFrame> frame;
  CUnwConfigDlg* sheet = nullptr;
  CUnwConfigDlg* owned = nullptr;
};
