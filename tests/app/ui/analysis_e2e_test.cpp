// From "Старт" to the analysis picture on the simulated board in
// deterministic mode: a recording, "Стоп", and the program in analysis mode
// with the processed and the decimated display files the recording gives;
// in automatic operation the processed file is the automatic data file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "acquisition/vxdtest.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/blockprocessor.h"
#include "processing/decimation.h"
#include "processing/liveacquisition.h"
#include "resources/resource.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/dopchandlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProcessed = "c:\\verlundfil.tmp";
constexpr const char* kTemp = "c:\\verluntemp.tmp";

std::vector<char> ReadAll(const char* windowsName) {
  std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AnalysisEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName, kProcessed, kTemp})
      fs::remove_all(vz::MapPath(name), ec);
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    // The start-up: a board of 15 channel pairs and the additional channel
    // at 150 kHz, the settings frame, analysis mode.
    frame->m_pConfigurationDlg->m_HardwareRecord = FakeHost().hardware;
    frame->m_pAcquisition->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(frame->SetUpBoard());
    frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
    frame->CreateHiddenSettingsFrame();
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
    sheet.m_CompressDlg.compressV = 3;
    FilterDesign& filter = sheet.m_CompressDlg.filter;
    filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;  // the averaged ramp as it is
    filter.DecimVkl = 0;
    frame->OnAnalysisMode();
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
  }
  void TearDown() override {
    if (frame) frame->OnStop();
    frame.reset();
  }
  void Record(int ticks) {
    for (int t = 0; t < ticks; ++t) {
      sim->Advance(static_cast<uint64_t>(1 + t % 4) * 32);
      clock.Advance(1);
      frame->OnTimer(1);
    }
  }

  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  std::unique_ptr<CMainFrame> frame;
};

// Pixels of the plot (below the dialog bar) that differ between two canvases.
int PlotPixelsChanged(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int changed = 0;
  for (int y = 30; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return changed;
}

TEST_F(AnalysisEndToEndTest, StopTurnsTheRecordingIntoTheAnalysisPicture) {
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  // A sweep of an operator's size on a shown main window, with the traces
  // of the two main channels switched on.
  UnwDisplayConfig traces{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
  for (int c = 0; c < 2; ++c) traces.TimeFragment.ActiveTraces[c] = {1, 1};
  frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  frame->resize(1280, 960);
  frame->show();
  frame->m_pTimeUnwrapper->showNormal();
  frame->m_pTimeUnwrapper->resize(900, 500);
  QCoreApplication::processEvents();
  frame->m_pTimeUnwrapper->RedrawNow();
  const QImage nothingRecorded = frame->m_pTimeUnwrapper->Canvas().copy();
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  EXPECT_EQ(frame->m_bAnalysisMode, 0);
  Record(3000);
  frame->OnStop();
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  const int channels = CAcquisition::GetChannelCount(1);
  ASSERT_EQ(channels, 16);
  const size_t frameBytes = static_cast<size_t>(6 * channels);
  const std::vector<char> temp = ReadAll(kTemp);
  const std::vector<char> processed = ReadAll(kProcessed);
  ASSERT_GT(temp.size(), header + 1000 * frameBytes);
  const uint64_t frames = (temp.size() - header) / frameBytes;
  EXPECT_EQ(processed.size(), temp.size()) << "every frame processed behind the header";
  EXPECT_EQ((temp.size() - header) % frameBytes, 0u) << "whole frames recorded";
  EXPECT_TRUE(std::equal(processed.begin(), processed.begin() + header, temp.begin()));
  EXPECT_TRUE(std::any_of(processed.begin() + header, processed.end(), [](char b) { return b != 0; }))
      << "a recording of the ramp, not silence";

  // The whole recording fitted into the sweep and decimated at that compression.
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  EXPECT_EQ(frame->m_bFitMode, 1);
  const int c = sweep->DlgBar().m_nCompression;
  EXPECT_EQ(c, vz::FitCompression(frames, sweep->ClientWidth()));
  const std::vector<char> display = ReadAll(CAcquisition::kCompDataName);
  EXPECT_EQ(display.size(), header + vz::DecimatedFrames(frames, c) * frameBytes);
  // The picture is drawn from that file: its scroll range is the file's frames.
  EXPECT_EQ(sweep->HScrollBar()->maximum(), static_cast<int>(vz::DecimatedFrames(frames, c)));
  // ... and the traces of the recording are on the canvas.
  const int changed = PlotPixelsChanged(nothingRecorded, sweep->Canvas());
  EXPECT_GT(changed, 2000) << "the analysis picture differs from the empty one in " << changed << " pixels";

  // At compression 1 the display file's frames are the processed recording's.
  sweep->DlgBar().m_nCompression = 1;
  sweep->CompressData(false);
  const std::vector<char> whole = ReadAll(CAcquisition::kCompDataName);
  EXPECT_EQ(whole, processed);
}

TEST_F(AnalysisEndToEndTest, ARecordingAtItsLengthLimitStopsItselfWithoutTheFinalRedraw) {
  // Calls of the display paints once acquisition has stopped (each paint
  // takes a configuration copy): those of the switch to analysis mode.
  vz::DisplayServices& d = vz::DisplayHooks();
  const auto original = d.getSysConfig;
  int paints = 0;
  d.getSysConfig = [&](SysConfiguration& out) {
    if (!frame->m_bAcquiring) ++paints;
    return original ? original(out) : false;
  };
  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  vz::RecordingLimits limits;
  limits.stopLength = header + 400 * 96;  // 400 frames of 16 channels
  struct Run {
    int paints = 0;
    uint64_t bytes = 0;
  };
  auto record = [&](bool stopsItself) {
    frame->Live().processor.SetLimits(limits);
    frame->OnStart();
    EXPECT_TRUE(frame->m_bAcquiring);
    int ticks = 0;
    int before = paints;
    for (; ticks < 5000 && frame->m_bAcquiring && (stopsItself || ticks < 100); ++ticks) {
      before = paints;
      Record(1);
    }
    if (!stopsItself) {
      EXPECT_TRUE(frame->m_bAcquiring) << "the limit was not reached";
      before = paints;
      frame->OnStop();
    }
    EXPECT_FALSE(frame->m_bAcquiring) << ticks << " ticks";
    EXPECT_EQ(frame->m_bAnalysisMode, 1);
    EXPECT_EQ(frame->m_nStopProcessing, 0) << "the stop request lasts only while its Stop runs";
    const std::vector<char> temp = ReadAll(kTemp);
    EXPECT_EQ(ReadAll(kProcessed).size(), temp.size());
    return Run{paints - before, temp.size()};
  };
  const Run byOperator = record(false);
  const Run byLimit = record(true);
  d.getSysConfig = original;
  EXPECT_GE(byLimit.bytes, limits.stopLength);
  EXPECT_LT(byLimit.paints, byOperator.paints) << "all windows are redrawn only after the operator's Stop";
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

TEST_F(AnalysisEndToEndTest, InAutomaticOperationTheProcessedFileIsTheAutomaticDataFile) {
  // Any gap counts as a tube, and recording starts without delay.
  CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
  sheet.m_DopChanDlg.rec.NomZazor = -1;
  sheet.m_DopChanDlg.rec.DalayStart = 0;
  frame->OnAutomaticMode();
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(2000);
  ASSERT_EQ(frame->m_bAutomatic, 1);
  frame->OnStop();  // "Стоп" during automatic operation
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  const std::vector<char> autoData = ReadAll(CAcquisition::kAutoDataName);
  ASSERT_GT(autoData.size(), static_cast<size_t>(CAcquisition::GetVrnHeaderSize()) + 96 * 100);
  EXPECT_EQ(ReadAll(kProcessed), autoData);
}


// The operator resizes the time sweep and complex plane 1 again and again
// while "Стоп" processes a long recording (the progress window keeps the
// interface alive): the processed display file is what an undisturbed
// processing of the same recording gives, and the windows show the
// recording once the processing is complete.
TEST_F(AnalysisEndToEndTest, ResizingTheWindowsDuringTheProcessingAtStopLeavesTheFilesWhole) {
  CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
  sheet.m_CompressDlg.filter.DecimVkl = 1;  // the recording is also thinned at Stop
  sheet.m_CompressDlg.filter.DecimateV = 2;
  UnwDisplayConfig traces{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
  for (int c = 0; c < 2; ++c) traces.TimeFragment.ActiveTraces[c] = {1, 1};
  frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  frame->resize(1280, 960);
  frame->show();
  frame->OnComplexPlane1();
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  sweep->showNormal();
  sweep->setGeometry(0, 0, 900, 400);
  frame->m_pCexUnwrapper[1]->setGeometry(0, 420, 500, 420);
  QCoreApplication::processEvents();

  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  // About 19 MB of frames, thinned to half at Stop: many pieces of the processing.
  for (int t = 0; t < 5000; ++t) {
    sim->Advance(120 * 32);
    clock.Advance(1);
    frame->OnTimer(1);
  }
  int resizes = 0;
  bool wide = false;
  QTimer disturb;
  disturb.setInterval(0);
  QObject::connect(&disturb, &QTimer::timeout, [&] {
    wide = !wide;
    sweep->resize(wide ? 1000 : 880, wide ? 450 : 390);
    frame->m_pCexUnwrapper[1]->resize(wide ? 520 : 470, wide ? 440 : 400);
    ++resizes;
  });
  disturb.start();
  frame->OnStop();
  disturb.stop();
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_GT(resizes, 2) << "the windows were resized while the processing ran";
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  const std::vector<char> temp = ReadAll(kTemp);
  const std::vector<char> processed = ReadAll(kProcessed);
  const std::vector<char> display = ReadAll(CAcquisition::kCompDataName);
  ASSERT_GT(processed.size(), size_t{8} << 20);
  // The same recording processed and decimated again, undisturbed.
  frame->ProcessRecord();
  sweep->CompressData(false);
  const std::vector<char> again = ReadAll(kProcessed);
  ASSERT_EQ(processed.size(), again.size());
  size_t differ = 0;
  for (size_t i = 0; i < again.size(); ++i) differ += processed[i] != again[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u) << "bytes of \"c:\\verlundfil.tmp\" that the resizes changed";
  EXPECT_TRUE(display == ReadAll(CAcquisition::kCompDataName)) << "the decimated display file is whole";

  // After the processing the picture is the recording's, not a stale one.
  QCoreApplication::processEvents();
  const QImage shown = sweep->Canvas().copy();
  sweep->RedrawNow();
  EXPECT_EQ(PlotPixelsChanged(shown, sweep->Canvas()), 0);
}


// "Старт" that fails, by the board set-up or by a full disk while the new
// files are made, leaves the recording on show exactly as it was: every
// file of it byte for byte (a thinned recording is not thinned again), the
// picture, the title and analysis mode; the next Start records as always.
TEST_F(AnalysisEndToEndTest, AFailedStartLeavesTheRecordingItsFilesAndItsViewAsTheyWere) {
  CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
  sheet.m_CompressDlg.filter.DecimVkl = 1;
  sheet.m_CompressDlg.filter.DecimateV = 2;
  frame->resize(1280, 960);
  frame->show();
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  sweep->showNormal();
  sweep->setGeometry(0, 0, 900, 400);
  QCoreApplication::processEvents();
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(3000);
  frame->OnStop();
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  const char* const files[] = {kTemp, kProcessed, CAcquisition::kCompDataName, CAcquisition::kDataVrnName,
                               CAcquisition::kAutoDataName};
  std::vector<std::vector<char>> before;
  for (const char* f : files) before.push_back(ReadAll(f));
  ASSERT_GT(before[0].size(), static_cast<size_t>(CAcquisition::GetVrnHeaderSize()) + 1000 * 96);
  const QString title = frame->windowTitle();
  const int compression = sweep->DlgBar().m_nCompression;
  QCoreApplication::processEvents();
  const QImage picture = sweep->Canvas().copy();
  ASSERT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  const std::filesystem::path library = frame->m_pAcquisition->BoardLibraryPath();
  for (const char* cause : {"board", "disk"}) {
    SCOPED_TRACE(cause);
    messages.Clear();
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    if (std::string(cause) == "board") {
      // The board is set up again at this Start, and its library is gone.
      frame->m_bBoardInit2 = 0;
      frame->m_pAcquisition->SetBoardLibraryPath(library.parent_path() / "missing" / "liblcomp.so");
    } else {
      struct rlimit small = old;
      small.rlim_cur = 20000;  // no new file can take its header
      setrlimit(RLIMIT_FSIZE, &small);
    }
    frame->OnStart();
    setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    frame->m_pAcquisition->SetBoardLibraryPath(library);
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(messages.Texts().empty()) << "the failure is reported";
    EXPECT_EQ(frame->m_bAnalysisMode, 1);
    for (size_t i = 0; i < std::size(files); ++i)
      EXPECT_TRUE(ReadAll(files[i]) == before[i]) << files[i] << " changed";
    for (const char* f : files) EXPECT_FALSE(fs::exists(vz::MapPath(f).string() + ".new")) << f;
    EXPECT_EQ(frame->windowTitle(), title);
    EXPECT_EQ(sweep->DlgBar().m_nCompression, compression);
    QCoreApplication::processEvents();
    sweep->RedrawNow();
    EXPECT_EQ(PlotPixelsChanged(picture, sweep->Canvas()), 0) << "the picture as it was";
  }

  // With the board back the next Start records anew.
  messages.Clear();
  frame->m_bBoardInit2 = 0;
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(500);
  frame->OnStop();
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  EXPECT_NE(ReadAll(kTemp), before[0]);
}


// Links planted in the drive folder in the place of the files that
// "Старт", "Стоп" and analysis mode make never receive the recording: each
// file is made anew at its name, private, and the links' targets stay as
// they were.
TEST_F(AnalysisEndToEndTest, PlantedLinksNeverReceiveTheRecording) {
  auto command = [&](int id) {
    frame->UpdateCommandUI();
    QAction* action = frame->CommandAction(id);
    ASSERT_TRUE(action && action->isEnabled()) << id;
    action->trigger();
  };
  // A first recording: every file exists when the links take their places.
  ASSERT_NO_FATAL_FAILURE(command(vz::res::ID_START));
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(300);
  ASSERT_NO_FATAL_FAILURE(command(vz::res::ID_STOP));
  ASSERT_EQ(frame->m_bAnalysisMode, 1);

  const fs::path c = vz::MapPath("c:\\");
  const fs::path victims = fs::path(vz::test::TestHome()) / "victims";
  fs::remove_all(victims);
  fs::create_directories(victims);
  const char* const names[] = {"verluntemp.tmp.new", "datavrn.vrn.new", "autodata.vrn.new", "verlundfil.tmp",
                               "compdata.vrn", "verluntemp.tmp", "datavrn.vrn", "autodata.vrn"};
  for (const char* name : names) {
    const fs::path victim = victims / name;
    { std::ofstream(victim) << "victim " << name; }
    std::error_code ec;
    fs::remove(c / name, ec);
    fs::create_symlink(victim, c / name);
  }
  ASSERT_NO_FATAL_FAILURE(command(vz::res::ID_START));
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(1000);
  ASSERT_NO_FATAL_FAILURE(command(vz::res::ID_STOP));
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  for (const char* name : names) {
    std::ifstream in(victims / name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(text == std::string("victim ") + name) << name << ": its target now holds " << text.size() << " bytes";
  }
  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  for (const char* name : {"verluntemp.tmp", "datavrn.vrn", "autodata.vrn", "verlundfil.tmp", "compdata.vrn"}) {
    EXPECT_FALSE(fs::is_symlink(c / name)) << name;
    struct stat st {};
    ASSERT_EQ(::lstat((c / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    EXPECT_GT(static_cast<size_t>(st.st_size), header) << name << " holds the recording";
  }
}

// A layout without an additional channel (from a file: "DopChan" 0, six
// ADC samples a frame): both positions of a processed frame are main
// channels. Live processing, the processing at "Стоп" and the transform of
// one sample treat them alike, and neither gets the additional channel's
// calibration (here a gain of 0.5).
TEST_F(AnalysisEndToEndTest, WithoutAnAdditionalChannelEveryPositionIsAMainChannelEverywhere) {
  HardwareRecord record = RecordWithChannels(6);
  record.DopChan = 0;
  frame->m_pConfigurationDlg->m_HardwareRecord = record;
  ASSERT_TRUE(frame->SetUpBoard());
  frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
  ASSERT_EQ(CAcquisition::GetChannelCount(1), 2);
  ASSERT_EQ(CAcquisition::GetChannelCount(2), 2);
  CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
  for (auto& table : sheet.m_KalibrovkaDlg.tables)
    for (auto& e : table) e = {0, 0, 1000, 0};  // every main gain 1, no phase
  sheet.m_DopChanDlg.rec.DopKoef = 500;
  sheet.m_DopChanDlg.rec.DopVklKorr = 0;

  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  Record(2000);
  frame->OnStop();
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  const std::vector<char> temp = ReadAll(kTemp);
  ASSERT_GT(temp.size(), header + 500 * 12);
  EXPECT_EQ((temp.size() - header) % 12, 0u) << "frames of two positions";
  // With unit gains every main channel comes out as it was recorded.
  auto data = [&](const std::vector<char>& file) { return std::vector<char>(file.begin() + header, file.end()); };
  const std::vector<char> recorded = data(temp);
  EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](char b) { return b != 0; }));
  EXPECT_TRUE(data(ReadAll(CAcquisition::kAutoDataName)) == recorded) << "live processing";
  EXPECT_TRUE(data(ReadAll(kProcessed)) == recorded) << "the processing of the recording";
  for (int position = 0; position < 2; ++position)
    EXPECT_EQ(frame->TransformSample(1000, -600, position, nullptr), QPoint(1000, -600)) << position;
}

}  // namespace
