// The program-settings pages in the real main frame on the simulated board:
// the frame made as the start-up makes it (board of 15 channel pairs and the
// additional channel, the settings frame shown, analysis mode), with helpers
// that drive a page through its widgets the way an operator does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/ui/displayhost.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "settings/ui/valueedit.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/settings/ui/layoutcheck.h"
#include "tests/support/testhome.h"

namespace pages_test {

class PageFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove(vz::ProfilePath(), ec);
        vz::ResetProfilesForTests();
        for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName,
                                 "c:\\verlundfil.tmp", "c:\\verluntemp.tmp"})
            std::filesystem::remove_all(vz::MapPath(name), ec);
        sim = simboard::Fresh(true, Signal());
        ASSERT_NE(sim, nullptr);
        ConfigureBoard(*sim);
        frame = std::make_unique<CMainFrame>();
        vz::DisplayHost::SetFrame(frame.get());
        ASSERT_EQ(frame->OnCreate(), 0);
        // A start-up directory of this test program's own: the colour scheme
        // the thresholds page writes lies there.
        frame->m_strCurrentDir = (std::filesystem::path(vz::test::TestHome()) / "startup").string();
        std::filesystem::create_directories(frame->m_strCurrentDir, ec);
        frame->m_pConfigurationDlg->m_HardwareRecord = FakeHost().hardware;
        frame->m_pAcquisition->SetBoardLibraryPath(simboard::LibraryPath());
        ASSERT_TRUE(frame->SetUpBoard());
        frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
        frame->CreateHiddenSettingsFrame();
        frame->SetUserRights(vz::JoinGroupList({Administrator() ? "dk904-admins" : "users"}));
        frame->resize(1280, 960);
        frame->show();
        frame->m_pSysPropertyFrame->showNormal();
        QApplication::processEvents();
        frame->OnAnalysisMode();
        ASSERT_EQ(frame->m_bAnalysisMode, 1);
    }
    void TearDown() override {
        if (frame) frame->OnStop();
        // The displays stop seeing the frame before it goes.
        vz::DisplayHost::SetFrame(nullptr);
        frame.reset();
    }
    virtual const char* Signal() const { return "ramp"; }
    virtual bool Administrator() const { return true; }
    virtual void ConfigureBoard(lcomp::ISimulator&) {}

    CSystemConfigDlg& Sheet() { return *frame->m_pSysPropertyFrame->Sheet(); }
    // The page's tab made current (its window initialised on first showing).
    template <typename Page>
    Page& Show(Page& page) {
        Sheet().Tabs()->setCurrentWidget(&page);
        QApplication::processEvents();
        EXPECT_TRUE(page.Initialised());
        return page;
    }
    // The block every other part reads.
    SysConfiguration Config() {
        SysConfiguration cfg{};
        Sheet().GetSysConfig(cfg);
        return cfg;
    }

    // The operator's actions.
    static void Type(CValueEdit* edit, const QString& text) {
        // Typed over the whole text, as after a double click.
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    static void Leave(CValueEdit* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    static void TypeAndLeave(CValueEdit* edit, const QString& text) {
        Type(edit, text);
        Leave(edit);
    }
    static void Up(CSpinButton* spin, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(spin->UpArrow(), Qt::LeftButton);
    }
    static void Down(CSpinButton* spin, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(spin->DownArrow(), Qt::LeftButton);
    }
    // A click near the left end, where a check box has its indicator.
    static void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(6, button->width() / 2), button->height() / 2));
    }
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // A recording of `ticks` timer ticks, then "Стоп" (analysis mode again).
    void Record(int ticks) {
        frame->OnStart();
        ASSERT_TRUE(frame->m_bAcquiring);
        Run(ticks);
        frame->OnStop();
        ASSERT_EQ(frame->m_bAnalysisMode, 1);
    }
    // Ticks of a running acquisition.
    void Run(int ticks) {
        for (int t = 0; t < ticks; ++t) {
            sim->Advance(static_cast<uint64_t>(1 + t % 4) * 32);
            clock.Advance(1);
            frame->OnTimer(1);
        }
    }

    static void ExpectLaidOutWhole(QWidget* page) { pages_test::ExpectLaidOutWhole(page); }

    vz::FakeClock clock{100000};
    vz::MessageRecorder messages;
    lcomp::ISimulator* sim = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace pages_test
