// The main frame on the simulated board with its own planning sheet: the
// acquisition object's host answers the plan and the identification window
// from the frame, so recordings carry the sheet's plan.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "acquisition/vrnheader.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/displayhost.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/liveacquisition.h"
#include "records/ui/planirovaniedlg.h"
#include "settings/ui/spinbutton.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

// FakeHost whose plan, identification window and file mode are the frame's.
struct PlanFrameHost : FakeHost {
  CFrameAcquisitionHost* frameHost = nullptr;
  CMainFrame* frame = nullptr;
  PlanRecord GatherPlan() override { return frameHost->GatherPlan(); }
  PlanRecord GetPlanRecord() override { return frameHost->GetPlanRecord(); }
  void StorePlanRecord(const PlanRecord& p) override { frameHost->StorePlanRecord(p); }
  void SetPlanFromFile(const PlanRecord& p) override { frameHost->SetPlanFromFile(p); }
  bool IdentificationWindowOpen() override { return frameHost->IdentificationWindowOpen(); }
  std::string SavedFileName() override { return frameHost->SavedFileName(); }
  bool SavedFileNumbers(int32_t& tube, std::string& control) override {
    return frameHost->SavedFileNumbers(tube, control);
  }
  int FileMode() override { return frameHost->FileMode(); }
};

class PlanFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    cfg.CompressV = 3;
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
    cfg.DopChan.DopKoef = 1000;
    cfg.DopChan.NomZazor = 4000;
    autoSave.AutoSaveUse = 0;
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
  }
  // The main frame as start-up makes it from the profile, wired to the board.
  void MakeFrame() {
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    frameHost = std::make_unique<CFrameAcquisitionHost>(frame.get());
    host.frameHost = frameHost.get();
    host.frame = frame.get();
    frame->m_pAcquisition = acq.get();
    frame->m_bBoardInit2 = 1;
    frame->m_bBoardStopped = 1;
    vz::LiveServices& s = frame->Live().services;
    s.getSysConfig = [this]() -> const SysConfiguration& { return cfg; };
    s.autoSaveSettings = [this]() -> const AutoSaveSettings& { return autoSave; };
    s.hardwareRecord = [this] { return host.hardware; };
    s.portionSeconds = [] { return 120; };
    s.storeAutoSaveCompression = [this](int k) { autoSave.AutoSaveCompression = k; };
    vz::DisplayHost::SetFrame(frame.get());
  }
  void DropFrame() {
    if (frame) {
      frame->OnStop();
      frame->m_pAcquisition = nullptr;
    }
    vz::DisplayHost::SetFrame(nullptr);
    frame.reset();
    host.frameHost = nullptr;
    host.frame = nullptr;
    frameHost.reset();
  }
  // The program ended and started again on the same profile.
  void RestartProgram() {
    DropFrame();
    vz::ResetProfilesForTests();
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
  }
  void TearDown() override {
    vz::DisplayHost::SetFileDialogHook({});
    DropFrame();
    acq.reset();
  }

  CPlanirovanieDlg& Sheet() { return *frame->m_pPlanirovanieDlg; }
  COborudPage& Object() { return Sheet().m_OborudPage; }
  // The operator picks packet numbering in the plant page's combo box.
  void ChoosePacketNumbering() {
    Object().NumberingCombo()->setCurrentIndex(1);
    Object().NumberingCombo()->activated(1);
  }
  // The sheet shown on its plant page, packet numbering chosen there.
  COborudPage& ShowPacketNumbering() {
    Sheet().show();
    Sheet().Tabs()->setCurrentWidget(&Object());
    ChoosePacketNumbering();
    QApplication::processEvents();
    return Object();
  }
  // Packet numbering with this packet, kept in the profile as "OK" of the
  // sheet keeps it.
  void KeepPacket(std::vector<std::string> packet) {
    ChoosePacketNumbering();
    Object().m.Packet = std::move(packet);
    Sheet().GatherPlan();
    Sheet().SavePlanToProfile();
  }
  // A short recording: Start, some frames, Stop.
  void RecordAndStop(int ticks = 20) {
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    for (int i = 0; i < ticks; ++i) {
      sim->Advance(32 * 40);
      clock.Advance(1);
      frame->OnTimer(1);
    }
    frame->OnStop();
  }
  // The plan record in the header of the recording made last.
  static PlanRecord RecordedPlan() {
    VrnHeader header;
    std::ifstream in(vz::MapPath("c:\\verluntemp.tmp"), std::ios::binary);
    in.read(reinterpret_cast<char*>(header.bytes), sizeof header.bytes);
    return header.Plan();
  }
  // Types a text into a widget key by key (any letters, Cyrillic too).
  static void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &release);
    }
  }
  // Clicks the upper (or lower) arrow of a spin button.
  static void ClickArrow(CSpinButton* spin, bool up) {
    QTest::mouseClick(up ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
  }
  // No visible control of `page` covers another, and no label, check box or
  // button is narrower than its text.
  static void ExpectTidyLayout(QWidget* page) {
    std::vector<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(page)) continue;
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
          qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) ||
          qobject_cast<CSpinButton*>(w))
        controls.push_back(w);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
      const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
      if (qobject_cast<QLabel*>(controls[i]) || qobject_cast<QCheckBox*>(controls[i]) ||
          qobject_cast<QPushButton*>(controls[i])) {
        EXPECT_GE(controls[i]->width(), controls[i]->minimumSizeHint().width())
            << controls[i]->objectName().toStdString() << " cuts its text";
      }
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
        EXPECT_FALSE(a.intersects(b)) << controls[i]->objectName().toStdString() << " covers "
                                      << controls[j]->objectName().toStdString();
      }
    }
  }

  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  PlanFrameHost host;
  std::unique_ptr<CFrameAcquisitionHost> frameHost;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<CMainFrame> frame;
  SysConfiguration cfg{};
  AutoSaveSettings autoSave;
};
