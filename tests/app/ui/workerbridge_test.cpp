/*
 * Drives the bridge between worker threads and the user interface. Each test makes the bridge the
 * owner of a SerialThread, calls CreateSuspended, sends requests and watches what reaches the
 * bridge: its progress window or its hooks. The tests create no QApplication, so one must exist
 * before they run. Waits on a worker stop after 10 seconds, so a lost request ends in a failed
 * check and not in a hang.
 */
#include "app/ui/workerbridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "app/ui/progressdlg.h"
#include "platform/beep.h"

namespace {

// A long operation on the user-interface thread that never returns to the
// event loop: it reports its advance through the progress thread only.
TEST(WorkerBridge, ProgressWindowShowsAndAdvancesDuringALongOperation) {
  CWorkerBridge bridge;
  SerialThread progress;
  progress.SetOwner(&bridge);
  progress.CreateSuspended();

  QWidget mainWindow;
  mainWindow.resize(200, 100);
  mainWindow.show();
  int paints = 0;
  struct PaintCounter : QObject {
    int* n;
    explicit PaintCounter(int* count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false below passes the event on, so counting does not suppress the paint itself.
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  mainWindow.installEventFilter(&counter);
  QApplication::processEvents();

  progress.PostTextCommand("Фильтрация сигнала", 100, 0);
  bool seenVisible = false;
  int seenValue = -1;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i <= 100; ++i) {
    progress.SetProgressPosition(i);
    if (i == 50) {
      // The count restarts here, so the check on paints after the loop needs a repaint delivered
      // from position 50 on.
      paints = 0;
      mainWindow.update();   // the main window still repaints meanwhile
    }
    // Spinning 6 ms for each of 101 positions holds this thread for at least 606 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (CProgressDlg* dlg = bridge.ProgressDialog()) {
      seenVisible = seenVisible || dlg->isVisible();
      seenValue = dlg->m_Progress->value();
    }
  }
  EXPECT_TRUE(seenVisible) << "the window showed while the operation ran";
  EXPECT_GT(seenValue, 50) << "and advanced";
  EXPECT_GT(paints, 0);
  ASSERT_NE(bridge.ProgressDialog(), nullptr);
  EXPECT_EQ(bridge.ProgressDialog()->windowTitle(), QStringLiteral("Идет расчет"));

  progress.EndProgress();
  QElapsedTimer wait;
  wait.start();
  while (bridge.ProgressDialog()->isVisible() && wait.elapsed() < 10000) QApplication::processEvents();
  EXPECT_FALSE(bridge.ProgressDialog()->isVisible());
}

TEST(WorkerBridge, IndicatorColourArrivesOnTheUserInterfaceThread) {
  const vz::BeepHandler saved = vz::SetBeepHandler([](uint32_t, uint32_t) {});
  CWorkerBridge bridge;
  std::vector<std::string> names;
  bool onUiThread = true;
  bridge.indicator = [&](const std::string& name) {
    names.push_back(name);
    // One call on another thread makes the flag false for good.
    onUiThread = onUiThread && QThread::currentThread() == QApplication::instance()->thread();
  };
  std::atomic<int> writes{0};
  bridge.outputWriter = [&](uint16_t) { ++writes; };
  bridge.configuration = [] {
    SysConfiguration c{};
    c.Vihod.bVihodVkl1 = 1;
    // 200 gives two positions, 100 units each, as 5000 gives 50 in the next test.
    c.Vihod.Dlitelnost1 = 200;
    return c;
  };
  {
    SerialThread indicator, outputs;
    indicator.SetOwner(&bridge);
    outputs.SetOwner(&bridge);
    indicator.CreateSuspended();
    outputs.CreateSuspended();
    indicator.WaitIndicator(2);
    outputs.RequestOutputPulses();
    QElapsedTimer wait;
    wait.start();
    while ((names.size() < 2 || writes.load() < 3) && wait.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Red", "No"}));
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(writes.load(), 3);   // two positions and the closing word
  vz::SetBeepHandler(saved);
}

TEST(WorkerBridge, DetachedHooksAreNotCalledAgain) {
  CWorkerBridge bridge;
  std::atomic<int> writes{0};
  bridge.outputWriter = [&](uint16_t) { ++writes; };
  bridge.configuration = [] {
    SysConfiguration c{};
    c.Vihod.bVihodVkl1 = 1;
    c.Vihod.Dlitelnost1 = 5000;   // 50 positions: still playing when detached
    return c;
  };
  // Declared after the bridge, so it is destroyed first and its owner outlives it.
  SerialThread outputs;
  outputs.SetOwner(&bridge);
  outputs.CreateSuspended();
  outputs.RequestOutputPulses();
  QElapsedTimer wait;
  wait.start();
  while (writes.load() < 2 && wait.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bridge.Detach();   // e.g. before the acquisition object goes
  // Read after Detach returns: a write that finishes during the call is allowed, while a later one
  // would raise the count within the 200 ms wait.
  const int atDetach = writes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(writes.load(), atDetach);
  EXPECT_GE(atDetach, 2);
}

}  // namespace
