// "Стоп" on the main frame with the simulated board: the time sweep's
// analysis picture, whose decimated display file the processing makes as it
// writes the processed file, is the one a decimation of the processed file
// read back gives, for a recording and for an endless recording that wrapped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/paths.h"
#include "processing/decimation.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

std::vector<char> ReadAll(const char* windowsName) {
  std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AnalysisPictureRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
    cfg = LiveRunConfig(false);
    cfg.DopChan.DopVklKorr = 1;  // the gain follows each frame's gap
    cfg.Calibration[0][1].sdvig = 40;
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
    frame->OnAnalysisMode();  // the start-up: the time sweep opens
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  }
  void CloseWindows() override {
    delete frame->m_pTimeUnwrapper;
    frame->m_pTimeUnwrapper = nullptr;
  }

  // The display file is the processed file decimated at the fit's
  // compression for a sweep `width` pixels wide; the picture reads it.
  void ExpectTheDisplayFileOfTheFit(int width) {
    const int d = CAcquisition::GetChannelCount(1);
    const uint64_t frameBytes = 6 * static_cast<uint64_t>(d);
    const std::vector<char> processed = ReadAll("c:\\verlundfil.tmp");
    const std::vector<char> display = ReadAll(CAcquisition::kCompDataName);
    ASSERT_EQ(processed.size(), ReadAll("c:\\verluntemp.tmp").size());
    ASSERT_GT(processed.size(), vz::kRecordingHeaderBytes);
    const uint64_t frames = (processed.size() - vz::kRecordingHeaderBytes) / frameBytes;
    const int compression = frame->m_pTimeUnwrapper->DlgBar().m_nCompression;
    EXPECT_EQ(compression, vz::FitCompression(frames, width)) << "the fit's compression";
    ASSERT_GT(compression, 1);
    EXPECT_NE(frames % (2 * compression), 0u) << "a last group that is dropped";

    std::vector<int16_t> values(frames * 3 * d);
    std::memcpy(values.data(), processed.data() + vz::kRecordingHeaderBytes, values.size() * 2);
    const size_t left = vz::DecimateMinMax(values.data(), frames, d, compression);
    std::vector<char> expected(processed.begin(), processed.begin() + vz::kRecordingHeaderBytes);
    const auto* bytes = reinterpret_cast<const char*>(values.data());
    expected.insert(expected.end(), bytes, bytes + left * frameBytes);
    EXPECT_EQ(display.size(), expected.size());
    EXPECT_TRUE(display == expected);

    // The picture reads the display file: the sweep shows the recording.
    EXPECT_EQ(vz::DisplayHost::ProcessedFileFrames(), static_cast<int64_t>(frames));
  }
};

TEST_F(AnalysisPictureRun, TheSweepsDisplayFileIsTheDecimationOfTheProcessedFile) {
  struct Case {
    const char* name;
    bool endless;
    int ticks;
    int width;  // of the time sweep's client area
  };
  const Case cases[] = {
      {"a recording", false, 240, 120},
      {"an endless recording that wrapped", true, 400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
    sweep->Client()->setFixedSize(c.width, 300);
    QApplication::processEvents();
    const int d = CAcquisition::GetChannelCount(1);
    const uint64_t frameBytes = 6 * static_cast<uint64_t>(d);
    if (c.endless) {
      frame->OnEndlessMode();
      ASSERT_TRUE(frame->m_bEndless);
      frame->Live().processor.SetLimits({UINT64_MAX, vz::kRecordingHeaderBytes + 300 * frameBytes, 1ull << 20});
    } else {
      frame->OnStart();
    }
    ASSERT_TRUE(frame->m_bRecording);
    for (int t = 0; t < c.ticks; ++t) Tick(1 + t % 7);
    if (c.endless) {
      ASSERT_GT(acq->m_pTempFile->Tell(), static_cast<int64_t>(vz::kRecordingHeaderBytes)) << "wrapped";
    }
    frame->OnStop();
    QApplication::processEvents();
    ASSERT_TRUE(frame->m_bAnalysisMode);
    ASSERT_TRUE(frame->m_bFitMode);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    ExpectTheDisplayFileOfTheFit(c.width);
    frame->m_bEndless = 0;
  }
}

// The operator typed a compression and the focus leaves the edit while the
// processing at "Стоп" runs (its progress window keeps the windows alive):
// the confirmed compression must leave the files being written alone, and
// the fit that follows makes the picture from the finished processed file.
TEST_F(AnalysisPictureRun, ACompressionConfirmedDuringTheProcessingAtStopLeavesItsFilesAlone) {
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  sweep->Client()->setFixedSize(120, 300);
  QApplication::processEvents();
  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 240; ++t) Tick(1 + t % 7);

  CDlgBar& bar = sweep->DlgBar();
  QLineEdit* edit = bar.m_CompressionEdit;
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, QString::number(bar.m_nCompression + 3));
  bool confirmedInside = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const vz::DisplayDataAhead* ahead = vz::DisplayDataAhead::Of(*acq);
    if (confirmedInside || !ahead || !ahead->Making()) return;
    confirmedInside = true;
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);  // the progress window takes it
    QApplication::sendEvent(edit, &out);
  });
  poll.start();
  frame->OnStop();
  poll.stop();
  QApplication::processEvents();
  ASSERT_TRUE(confirmedInside) << "the processing kept the windows alive";
  ASSERT_TRUE(frame->m_bAnalysisMode);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  ExpectTheDisplayFileOfTheFit(120);
}

}  // namespace
