// The switch between control mode and analysis mode on a real main frame:
// the first switch of the start-up with nothing recorded, the time sweep's
// layout and compression both ways, the decimated display file kept through
// analysis mode, the processing of a manual recording against the copy of
// automatic operation, the failures reported on the way, the redraw that a
// Stop of block processing leaves out, and the filter design's inputs.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/dataprocessing.h"
#include "processing/decimation.h"
#include "processing/filterdesign.h"
#include "resources/ids_displays.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using namespace vz::res;

constexpr const char* kProcessed = "c:\\verlundfil.tmp";
constexpr const char* kTemp = "c:\\verluntemp.tmp";

// A file that is missing or cannot be opened gives an empty vector rather than a failure, so
// callers compare the size or the contents to notice it.
std::vector<char> ReadAll(const char* windowsName) {
  std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Clears the recording files before and after a test. It takes whole folders too, because one test
// puts a folder where the display file belongs, and the error code keeps a missing file from
// throwing.
void RemoveRecordingFiles() {
  std::error_code ec;
  for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName, CAcquisition::kDataVrnName,
                           kProcessed, kTemp})
    fs::remove_all(vz::MapPath(name), ec);
}

// A recording's bytes: a header whose bytes count up, then `frames` frames
// of `channels` channels whose values follow the frame index.
std::vector<char> Recording(int frames, int channels, int seed) {
  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  // A channel takes 6 bytes in a frame, three 16-bit values. With 16 channels a frame is 96 bytes,
  // so 3000 frames add 288000 bytes after the header.
  std::vector<char> bytes(header + static_cast<size_t>(frames) * 6 * channels);
  // The seed shifts the header bytes as well as the values, so a header copied from the wrong
  // recording shows up in a comparison. The mask keeps the bytes within 0 to 127.
  for (size_t i = 0; i < header; ++i) bytes[i] = static_cast<char>((i + seed) & 0x7F);
  std::vector<int16_t> values(static_cast<size_t>(frames) * 3 * channels);
  // The values run from -10000 to 9999. The first one with seed 1 is 101 - 10000 = -9899, and with
  // seed 2 it is 202 - 10000 = -9798, so recordings of different seeds differ from their first
  // value on.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>((i * 37 + seed * 101) % 20000 - 10000);
  std::memcpy(bytes.data() + header, values.data(), values.size() * 2);
  return bytes;
}

// Gives each test a main frame of its own, without a profile file or recording files left by an
// earlier test. The channel layout is a global of the program, so it is saved before the frame is
// made and put back afterwards; a test may change it freely in between.
class AnalysisModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    RemoveRecordingFiles();
    // The layout of a board set up with 15 main channel pairs and the
    // additional channel: 16 data channels, 2 main channels shown.
    savedLayout = CurrentChannelLayout;
    CurrentChannelLayout.AdcChannels = 31;
    CurrentChannelLayout.DopChan = 1;
    CurrentChannelLayout.LayoutByte = 2;
    CurrentChannelLayout.AdcFreq = 150;
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
  }
  // The frame goes first, so that it is destroyed under the layout it worked with and before its
  // recording files are deleted.
  void TearDown() override {
    frame.reset();
    CurrentChannelLayout = savedLayout;
    RemoveRecordingFiles();
  }

  // The settings frame as the start-up makes it, with the rights of an
  // administrator (the filtering page is enabled for them).
  CSystemConfigDlg& Sheet() {
    // The settings frame is made on the first call and reused later, so a test may call this again
    // without losing what it set on the pages. The returned reference is good only while the main
    // frame lives.
    if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    return *frame->m_pSysPropertyFrame->Sheet();
  }

  // The recording files as "Стоп" leaves them: the temporary recording and
  // the automatic data file, both closed.
  void LeaveRecording(const std::vector<char>& temp, const std::vector<char>& autoData) {
    // Call this in control mode, just before the switch that is to process the recording. A failed
    // assertion here returns from this helper only; the calling test runs on with the failure
    // recorded.
    CAcquisition& acq = *frame->m_pAcquisition;
    ASSERT_TRUE(acq.OpenTempFile());
    ASSERT_TRUE(acq.m_pTempFile->Write(temp.data(), temp.size()));
    acq.CloseTempFile(false);
    ASSERT_TRUE(acq.OpenAutoDataFile());
    ASSERT_TRUE(acq.m_pAutoDataFile->Write(autoData.data(), autoData.size()));
    acq.m_pAutoDataFile->Close();
    // The window title after a completed switch ends with this name, which lets tests tell whether
    // the switch got as far as the title.
    acq.m_RecordingName = "Труба 7";
  }

  // Calls of the display windows' paints (each takes a configuration copy).
  int CountPaintsDuring(const std::function<void()>& action) {
    vz::DisplayServices& d = vz::DisplayHooks();
    // The hook is shared by the whole program, so the original is copied and still called: the
    // windows paint with their real configuration while being counted.
    auto original = d.getSysConfig;
    int paints = 0;
    d.getSysConfig = [&](SysConfiguration& out) {
      ++paints;
      return original ? original(out) : false;
    };
    action();
    // The counting function refers to local variables of this call, so it must not stay installed
    // after the return.
    d.getSysConfig = original;
    return paints;
  }

  HardwareRecord savedLayout{};
  // Declared before the frame, so it is already recording when the frame is created and is
  // destroyed after it.
  vz::MessageRecorder messages;
  std::unique_ptr<CMainFrame> frame;
};

// Goes through three switches in a row: entering with nothing recorded, leaving by the command,
// and entering again. The last one shows what is reused instead of made anew.
TEST_F(AnalysisModeTest, FirstSwitchAtStartUpWithNothingRecordedOpensTheSweepAndTheDisplayFileOnly) {
  const QString title = frame->windowTitle();
  ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);
  // The same call enters and leaves analysis mode, depending on the mode the frame is in. The
  // tests below rely on this when they call it twice in succession.
  const int paints = CountPaintsDuring([&] { frame->OnAnalysisMode(); });

  EXPECT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_EQ(frame->m_bBoardInit, 1) << "the board-set-up flag follows the mode";
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  EXPECT_TRUE(frame->MdiArea()->subWindowList().contains(sweep));
  EXPECT_FALSE(sweep->isHidden());
  EXPECT_FALSE(sweep->HScrollBar()->isHidden());
  for (int id : {IDC_FRAGMENT_EDIT, IDC_FRAGMENT_SPIN, IDC_FRAGMENT_LABEL})
    EXPECT_FALSE(sweep->DlgBar().Control(id)->isHidden()) << id;
  EXPECT_EQ(sweep->m_nScrollPos, 0);
  EXPECT_EQ(frame->m_nControlCompression, sweep->DlgBar().m_nCompression);

  // "C:\compdata.vrn" under the drive folder, open and at its beginning.
  EXPECT_TRUE(fs::is_regular_file(fs::path(vz::test::TestHome()) / "drives" / "c" / "compdata.vrn"));
  ASSERT_NE(frame->m_pAcquisition->m_pCompDataFile, nullptr);
  EXPECT_TRUE(frame->m_pAcquisition->m_pCompDataFile->IsOpen());
  // Nothing processed, no title, no redraw.
  EXPECT_FALSE(fs::exists(vz::MapPath(kProcessed)));
  EXPECT_EQ(frame->windowTitle(), title);
  EXPECT_EQ(paints, 0);
  // The text after the check is evaluated only when the check fails, so front() is never called on
  // an empty list. The same form is used throughout.
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  // The update rules: 32773 disabled and ticked, 32835 enabled and not ticked.
  frame->UpdateCommandUI();
  EXPECT_FALSE(frame->CommandAction(ID_ANALYSIS_MODE)->isEnabled());
  EXPECT_TRUE(frame->CommandAction(ID_ANALYSIS_MODE)->isChecked());
  EXPECT_TRUE(frame->CommandAction(ID_CONTROL_MODE)->isEnabled());
  EXPECT_FALSE(frame->CommandAction(ID_CONTROL_MODE)->isChecked());

  // "Контроль" leaves: the sweep's analysis layout goes, the display file stays open.
  BinaryFile* display = frame->m_pAcquisition->m_pCompDataFile.get();
  // Three bytes put the file position at 3. After the next entry, position 0 with length 3 proves
  // that the file was rewound; a file created again would have length 0.
  ASSERT_TRUE(display->Write("abc", 3));
  frame->OnCommand(ID_CONTROL_MODE);
  EXPECT_EQ(frame->m_bAnalysisMode, 0);
  EXPECT_EQ(frame->m_bBoardInit, 0);
  EXPECT_TRUE(sweep->HScrollBar()->isHidden());
  for (int id : {IDC_FRAGMENT_EDIT, IDC_FRAGMENT_SPIN, IDC_FRAGMENT_LABEL})
    EXPECT_TRUE(sweep->DlgBar().Control(id)->isHidden()) << id;
  EXPECT_TRUE(display->IsOpen());
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->CommandAction(ID_CONTROL_MODE)->isChecked());
  EXPECT_FALSE(frame->CommandAction(ID_ANALYSIS_MODE)->isChecked());

  // Entering again keeps the open file and the same sweep, only rewound.
  frame->OnAnalysisMode();
  EXPECT_EQ(frame->m_pTimeUnwrapper, sweep);
  EXPECT_EQ(frame->m_pAcquisition->m_pCompDataFile.get(), display);
  EXPECT_EQ(display->Tell(), 0);
  EXPECT_EQ(display->Length(), 3);
  // The count must be exactly one: a second sweep added to the area, or the same one added twice,
  // would go unnoticed in a mere check for presence.
  EXPECT_EQ(frame->MdiArea()->subWindowList().count(sweep), 1);
}

// Leaving analysis mode brings back the compression kept for control mode, limited at both ends,
// and stores the analysis picture's value separately. The loop starts and ends each pass in
// analysis mode, so the cases can follow one another on one frame.
TEST_F(AnalysisModeTest, LeavingGivesTheSweepItsControlCompressionWithinTheFloorAndOneThousand) {
  struct Case {
    // kept is the control-mode compression before leaving, and expected is what the sweep must
    // show afterwards.
    int speedKhz, compressV, kept, expected;
  };
  // At 150 kHz the lower limit is 5 for CompressV 3 and 15 for CompressV 1, so 3 is raised to 5
  // and 10 to 15. The value 2000 is cut to 1000, and 40 lies within the limits and stays.
  const Case cases[] = {{150, 3, 3, 5}, {150, 3, 2000, 1000}, {150, 1, 10, 15}, {150, 3, 40, 40}};
  CSystemConfigDlg& sheet = Sheet();
  frame->OnAnalysisMode();
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speedKhz << " kHz, CompressV " << c.compressV << ", kept " << c.kept);
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    frame->m_pConfigurationDlg->m_HardwareRecord.AdcFreq = c.speedKhz;
    sheet.m_CompressDlg.compressV = c.compressV;
    frame->m_nControlCompression = c.kept;
    // The value 321 is none of the expected results, so finding it in m_nAnalysisCompression
    // proves that it was stored before the control-mode value replaced it.
    sweep->DlgBar().m_nCompression = 321;  // the analysis picture's own
    frame->m_bFitMode = 1;
    // The fit flag and the scroll position start away from zero, since otherwise their reset on
    // leaving could not be seen.
    sweep->SetScrollPosition(77);

    frame->OnAnalysisMode();
    EXPECT_EQ(sweep->DlgBar().m_nCompression, c.expected);
    EXPECT_EQ(sweep->DlgBar().m_CompressionEdit->text().toInt(), c.expected) << "pushed into the controls";
    EXPECT_EQ(sweep->m_nAnalysisCompression, 321);
    EXPECT_EQ(frame->m_bFitMode, 0);
    EXPECT_EQ(sweep->m_nScrollPos, 0);

    // Entering keeps that compression as the control-mode one.
    frame->OnAnalysisMode();
    EXPECT_EQ(frame->m_nControlCompression, c.expected);
  }
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// Entering leaves the plane's compression alone and locks its edit; leaving unlocks the edit and
// puts compression and peak-to-peak back to their control-mode values.
TEST_F(AnalysisModeTest, ComplexPlanesTakeTheModeOnTheirControls) {
  frame->ToggleComplexPlane(1);
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(plane->m_pDlgBar, nullptr);
  QWidget* compression = plane->m_pDlgBar->Control(IDC_COMPRESSION_EDIT);
  // Neither 7 here nor 12 below is the reset value 1, so a reset on entry and a missing reset on
  // leaving would both be noticed.
  plane->SetCompressionFactor(7);

  frame->OnAnalysisMode();
  EXPECT_FALSE(compression->isEnabled()) << "control-mode only";
  EXPECT_EQ(plane->CompressionFactor(), 7);
  plane->m_bPeakToPeak = 1;  // switched on by the operator in analysis mode
  plane->SetCompressionFactor(12);

  frame->OnAnalysisMode();
  EXPECT_TRUE(compression->isEnabled());
  EXPECT_EQ(plane->CompressionFactor(), 1);
  EXPECT_EQ(plane->m_pDlgBar->m_CompressionEdit->text(), "1");
  EXPECT_EQ(plane->m_bPeakToPeak, 0);
  EXPECT_FALSE(plane->IsCommandChecked(ID_CEX_PEAK_TO_PEAK));
}

// Both cases get the same settings and the same pair of files, with decimation by 2 switched on.
// Only the automatic flag differs, and it decides which file the processed one is made from.
TEST_F(AnalysisModeTest, ManualRecordingIsDecimatedAndProcessedAutomaticIsCopiedUntouched) {
  struct Case {
    bool automatic;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.automatic ? "automatic" : "manual");
    // The old frame must be gone before the files are removed, as it may still hold them open from
    // the previous case.
    frame.reset();
    RemoveRecordingFiles();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    CSystemConfigDlg& sheet = Sheet();
    sheet.m_CompressDlg.filter.DecimVkl = 1;
    sheet.m_CompressDlg.filter.DecimateV = 2;
    frame->OnAnalysisMode();  // start-up: the sweep exists
    frame->OnAnalysisMode();  // "Старт" left analysis mode
    ASSERT_EQ(frame->m_bAnalysisMode, 0);
    // Leaving analysis mode cleared this flag, so the test sets it again by hand to stand for a
    // board that has been started.
    frame->m_bBoardInit = 1;
    const int channels = CAcquisition::GetChannelCount(1);
    const int frames = 3000;  // 3000 / 2 > 1000: the decimation thins
    // Different seeds for the two files make it visible which of them the processed file came
    // from.
    const std::vector<char> temp = Recording(frames, channels, 1);
    std::vector<char> autoData = Recording(frames, channels, 2);
    // The extra byte makes the file's length uneven, so the copy must come out exactly one byte
    // shorter than the automatic data.
    autoData.push_back('\x55');  // half a sample at the end is not copied
    LeaveRecording(temp, autoData);
    frame->m_bAutomatic = c.automatic ? 1 : 0;

    frame->OnAnalysisMode();  // "Стоп"
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    CAcquisition& acq = *frame->m_pAcquisition;
    EXPECT_TRUE(acq.m_pTempFile->IsOpen());
    EXPECT_TRUE(acq.m_pAutoDataFile->IsOpen());
    ASSERT_NE(acq.m_pSecondTempFile, nullptr);
    EXPECT_TRUE(acq.m_pSecondTempFile->IsOpen());
    const std::vector<char> processed = ReadAll(kProcessed);
    const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
    if (c.automatic) {
      EXPECT_EQ(ReadAll(kTemp), temp) << "no decimation in automatic operation";
      ASSERT_EQ(processed.size(), autoData.size() - 1);
      EXPECT_TRUE(std::equal(processed.begin(), processed.end(), autoData.begin()));
    } else {
      const std::vector<char> thinned = ReadAll(kTemp);
      // For 16 channels the 288000 data bytes of 3000 frames shrink to 1500 * 96 = 144000, and the
      // header stays at its full length.
      EXPECT_EQ(thinned.size(), header + size_t{1500} * 6 * channels) << "thinned by 2";
      // Processing changes values but not the number of frames, so the processed file is as long
      // as the thinned temporary recording.
      EXPECT_EQ(processed.size(), thinned.size());
      EXPECT_TRUE(std::equal(processed.begin(), processed.begin() + header, temp.begin()))
          << "the recording's header goes with the processed frames";
    }
    // The fit of the whole recording ran and made the display file from it.
    EXPECT_EQ(frame->m_bFitMode, 1);
    // More bytes than the header means that frames were written, not just an empty display file.
    EXPECT_GT(ReadAll(CAcquisition::kCompDataName).size(), header);
    EXPECT_EQ(frame->windowTitle(), QString("VERLUN RZ-B  Труба 7"));
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    // Leaving closes the temporary and automatic files but keeps the objects.
    frame->OnAnalysisMode();
    EXPECT_FALSE(acq.m_pTempFile->IsOpen());
    EXPECT_FALSE(acq.m_pAutoDataFile->IsOpen());
    EXPECT_TRUE(acq.m_pCompDataFile->IsOpen());
    frame->m_bAutomatic = 0;
  }
}

// The mode flag changes before the files are handled, so a failed copy still leaves the frame in
// analysis mode, but without a processed file, a new title or a fit.
TEST_F(AnalysisModeTest, AutomaticDataShorterThanItsHeaderEndsTheSwitchBeforeTheTitle) {
  frame->OnAnalysisMode();
  frame->OnAnalysisMode();
  frame->m_bBoardInit = 1;
  // The temporary recording is well formed, so the 100 bytes of automatic data are the one thing
  // wrong here.
  LeaveRecording(Recording(10, CAcquisition::GetChannelCount(1), 1), std::vector<char>(100, 'a'));
  const QString title = frame->windowTitle();
  frame->m_bAutomatic = 1;
  frame->OnAnalysisMode();
  EXPECT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_FALSE(fs::exists(vz::MapPath(kProcessed)));
  EXPECT_EQ(frame->windowTitle(), title);
  EXPECT_EQ(frame->m_bFitMode, 0);
  frame->m_bAutomatic = 0;
}

TEST_F(AnalysisModeTest, FileFailuresAreReportedOnceAndTheSwitchGoesOn) {
  // The temporary file vanished from disk: it cannot be reopened (stop
  // icon), and so the processing finds it closed (no icon).
  frame->OnAnalysisMode();
  frame->OnAnalysisMode();
  frame->m_bBoardInit = 1;
  const std::vector<char> temp = Recording(10, CAcquisition::GetChannelCount(1), 1);
  LeaveRecording(temp, temp);
  // The file was closed by then, so the loss comes to light only when the switch tries to open it
  // again.
  fs::remove(vz::MapPath(kTemp));
  frame->OnAnalysisMode();
  EXPECT_EQ(frame->m_bAnalysisMode, 1);
  // Asserted rather than expected, because the entries are indexed below and a shorter list would
  // be read past its end.
  ASSERT_EQ(messages.Entries().size(), 2u) << testing::PrintToString(messages.Texts());
  EXPECT_EQ(messages.Entries()[0].text, "Невозможно открыть временный файл");
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
  EXPECT_EQ(messages.Entries()[1].text, "Невозможно открыть временный файл");
  EXPECT_EQ(messages.Entries()[1].icon, vz::MsgIcon::None);
  EXPECT_EQ(frame->windowTitle(), QString("VERLUN RZ-B  Труба 7")) << "the switch went on";
}

TEST_F(AnalysisModeTest, ADisplayFileThatCannotBeCreatedEndsTheSwitchWithTheSystemsText) {
  // The path is taken by a folder, so creating a file there fails whatever the rights of the user
  // running the test. The fixture's clean-up removes the folder again.
  fs::create_directories(vz::MapPath(CAcquisition::kCompDataName));  // a folder in its place
  frame->OnAnalysisMode();
  EXPECT_EQ(frame->m_bAnalysisMode, 1) << "the mode has changed";
  EXPECT_EQ(frame->m_pAcquisition->m_pCompDataFile, nullptr);
  ASSERT_EQ(messages.Entries().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The rest of the message is the system's own wording and may differ between machines.
  EXPECT_EQ(messages.Entries()[0].text.rfind("Невозможно создать файл C:\\compdata.vrn: ", 0), 0u)
      << messages.Entries()[0].text;
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Exclamation);
}

TEST_F(AnalysisModeTest, AStopIssuedByBlockProcessingDoesNotRedrawAllWindows) {
  // An open plane provides a window that paints, without which there could be little to count.
  frame->ToggleComplexPlane(1);
  frame->OnAnalysisMode();
  frame->OnAnalysisMode();
  frame->m_bBoardInit = 1;
  const std::vector<char> temp = Recording(500, CAcquisition::GetChannelCount(1), 3);
  LeaveRecording(temp, temp);

  // Counts the paints of one entry together with the return to control mode. The return always
  // runs with the flag cleared, so a difference between two counts comes from the entry.
  auto enter = [&](int internalStop) {
    return CountPaintsDuring([&] {
      frame->m_nStopProcessing = internalStop;
      frame->OnAnalysisMode();
      frame->m_nStopProcessing = 0;
      frame->OnAnalysisMode();  // back to control mode for the next entry
    });
  };
  const int byOperator = enter(0);
  const int byProcessing = enter(1);
  // Repeating the first kind of switch after the other one shows that the lower count is due to
  // the flag and not to a frame that paints less with each round.
  const int byOperatorAgain = enter(0);
  EXPECT_EQ(byOperator, byOperatorAgain) << "the same switch paints the same";
  EXPECT_LT(byProcessing, byOperator);
}

// Compares the filters held by the settings pages with a second design made directly from the same
// settings, for three ways of creating the settings frame.
TEST_F(AnalysisModeTest, TheProfilesFiltersAreDesignedAtStartUpBeforeTheFirstStart) {
  // The settings frame as the start-up makes it: shown by the window
  // restore ("SysPropFrameOpened" 1, the default), built hidden, or opened
  // by the menu command. Each way the profile's filters (low-pass 180 Hz,
  // additional channel 15 Hz) are designed for the live rate, channels and
  // averaging, and the block that "Старт" takes carries them.
  struct Case {
    const char* name;
    std::function<void(CMainFrame&)> makeSettingsFrame;
  };
  const Case cases[] = {
      {"restored shown", [](CMainFrame& f) { f.RestoreWindows(); }},
      {"built hidden", [](CMainFrame& f) { f.CreateHiddenSettingsFrame(); }},
      {"opened by the menu", [](CMainFrame& f) { f.OnProgramSettings(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every way needs a fresh frame and no profile file, otherwise settings from the previous case
    // could decide the result.
    frame.reset();
    std::error_code ec;
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
    c.makeSettingsFrame(*frame);
    ASSERT_NE(frame->m_pSysPropertyFrame, nullptr);
    const FilterDesign& filter = frame->m_pSysPropertyFrame->Sheet()->m_CompressDlg.filter;
    EXPECT_EQ(filter.MainTaps, 448);
    EXPECT_EQ(filter.DopTaps, 448);

    // The copy carries the settings over. Designing it again with inputs read from the frame must
    // then reproduce the coefficients the page already holds.
    FilterDesign direct = filter;
    vz::FilterDesignInputs inputs;
    inputs.dataChannels = CAcquisition::GetChannelCount(1);
    inputs.rateKhz = frame->m_pConfigurationDlg->m_HardwareRecord.AdcFreq;
    inputs.compress = frame->m_pSysPropertyFrame->Sheet()->m_CompressDlg.compressV;
    vz::DesignFilters(direct, &inputs);
    EXPECT_EQ(filter.MainInterleave, direct.MainInterleave);
    EXPECT_EQ(filter.DopInterleave, direct.DopInterleave);
    // Compared byte for byte, without a tolerance: the same inputs through the same routine must
    // give identical coefficients.
    EXPECT_EQ(std::memcmp(filter.MainCoeffs, direct.MainCoeffs, sizeof direct.MainCoeffs), 0);
    EXPECT_EQ(std::memcmp(filter.DopCoeffs, direct.DopCoeffs, sizeof direct.DopCoeffs), 0);

    SysConfiguration block{};
    frame->m_pSysPropertyFrame->Sheet()->GetSysConfig(block);
    EXPECT_EQ(block.Filter.MainTaps, 448);
    EXPECT_EQ(block.Filter.DopTaps, 448);
    EXPECT_EQ(block.Filter.MainCoeffs[0], direct.MainCoeffs[0]);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
}

TEST_F(AnalysisModeTest, ALayoutWithoutDataChannelsLeavesTheRecordingAsItIs) {
  // One board channel and no additional channel: no data channel at all.
  CurrentChannelLayout.AdcChannels = 1;
  CurrentChannelLayout.DopChan = 0;
  CSystemConfigDlg& sheet = Sheet();
  sheet.m_CompressDlg.filter.DecimVkl = 1;
  sheet.m_CompressDlg.filter.DecimateV = 2;
  frame->OnAnalysisMode();
  frame->OnAnalysisMode();
  frame->m_bBoardInit = 1;
  // With no channels a frame would be 6 * 0 = 0 bytes long, so there is no frame count to derive
  // from a file's size.
  ASSERT_EQ(CAcquisition::GetChannelCount(1), 0);
  // Built for 16 channels on purpose: with the layout's own count of 0 the file would consist of
  // the header alone and could not show a change.
  const std::vector<char> temp = Recording(3000, 16, 4);
  LeaveRecording(temp, temp);
  {
    CAcquisition& acq = *frame->m_pAcquisition;
    // The raw recording is supplied too, so that the later filter changes do not leave the
    // temporary file alone merely for want of a source.
    ASSERT_TRUE(acq.OpenDataVrnFile());
    ASSERT_TRUE(acq.m_pDataVrnFile->Write(temp.data(), temp.size()));
    acq.m_pDataVrnFile->Close();
  }

  frame->OnAnalysisMode();  // "Стоп": the decimation of the recording
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_EQ(ReadAll(kTemp), temp);
  EXPECT_TRUE(frame->DecimateAndFilter(0));  // a filter change of the filtering page
  EXPECT_EQ(ReadAll(kTemp), temp);
  EXPECT_TRUE(frame->DecimateAndFilter(1));
  EXPECT_EQ(ReadAll(kTemp), temp);
  EXPECT_TRUE(frame->m_pAcquisition->m_pTempFile->IsOpen());
}

// A filter change must start from the raw recording and not from the temporary one, which may be
// filtered already. The test then follows the new data through the processed file to the display
// file.
TEST_F(AnalysisModeTest, AFilterChangeInAnalysisModeFiltersProcessesAndShowsTheRecordingAgain) {
  struct Case {
    const char* name;
    bool lowPass;
  };
  for (const Case c : {Case{"filters off: the raw recording as it is", false},
                       Case{"low-pass on: the raw recording filtered", true}}) {
    SCOPED_TRACE(c.name);
    frame.reset();
    RemoveRecordingFiles();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    CSystemConfigDlg& sheet = Sheet();
    FilterDesign& filter = sheet.m_CompressDlg.filter;
    // With the filters and the decimation off, the first switch keeps the temporary recording as
    // it was left, which is checked before the filter is changed.
    filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
    filter.DecimVkl = 0;
    frame->OnAnalysisMode();
    frame->OnAnalysisMode();
    frame->m_bBoardInit = 1;
    const int channels = CAcquisition::GetChannelCount(1);
    const int frames = 2000;
    const std::vector<char> filtered = Recording(frames, channels, 5);
    // Seeds 5 and 6 keep the two recordings apart: after the change the temporary file must match
    // this one and no longer the one it held before.
    const std::vector<char> raw = Recording(frames, channels, 6);
    LeaveRecording(filtered, filtered);
    CAcquisition& acq = *frame->m_pAcquisition;
    ASSERT_TRUE(acq.OpenDataVrnFile());
    ASSERT_TRUE(acq.m_pDataVrnFile->Write(raw.data(), raw.size()));
    acq.m_pDataVrnFile->Close();
    frame->OnAnalysisMode();  // "Стоп"
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    ASSERT_EQ(ReadAll(kTemp), filtered);
    ASSERT_EQ(frame->m_bFitMode, 1);

    filter.LowPassVkl = c.lowPass ? 1 : 0;
    sheet.m_CompressDlg.ApplySettings(0);  // the page applies its change
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
    const std::vector<char> temp = ReadAll(kTemp);
    ASSERT_EQ(temp.size(), raw.size());
    EXPECT_TRUE(std::equal(temp.begin(), temp.begin() + header, raw.begin())) << "the raw recording's header";
    if (c.lowPass) {
      EXPECT_NE(temp, raw);
    } else {
      EXPECT_EQ(temp, raw);
    }
    // Processed again from the new temporary recording.
    std::vector<int16_t> expected(static_cast<size_t>(frames) * 3 * channels);
    // The expected result is worked out from the temporary file just read, so it covers the
    // processing step by itself, whatever the filter did to the data.
    std::memcpy(expected.data(), temp.data() + header, expected.size() * 2);
    SysConfiguration cfg{};
    sheet.GetSysConfig(cfg);
    int32_t defects = 0;
    // Works in place: the buffer goes in as recorded values and comes out as the processed ones to
    // compare with the file.
    vz::ProcessData(expected.data(), frames, vz::CurrentRecordingLayout(CurrentChannelLayout), cfg, cfg,
                    &defects, {}, false);
    const std::vector<char> processed = ReadAll(kProcessed);
    ASSERT_EQ(processed.size(), temp.size());
    EXPECT_TRUE(std::equal(processed.begin(), processed.begin() + header, temp.begin()));
    EXPECT_EQ(std::memcmp(processed.data() + header, expected.data(), expected.size() * 2), 0);
    // And shown again, still fitted to the window.
    CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
    const int compression = sweep->DlgBar().m_nCompression;
    EXPECT_EQ(compression, vz::FitCompression(frames, sweep->ClientWidth()));
    // The display file is the header plus the frames left after decimating at the fitted
    // compression, so its size alone ties it to the compression shown in the controls.
    EXPECT_EQ(ReadAll(CAcquisition::kCompDataName).size(),
              header + vz::DecimatedFrames(frames, compression) * 6 * channels);
  }
}

// Applying the settings processes again if something was acquired since the start or a file is
// open. The middle case has neither and must leave the processed file alone.
TEST_F(AnalysisModeTest, TheSettingsFramesApplyProcessesTheRecordingAgainOnlyAfterARecording) {
  struct Case {
    const char* name;
    uint8_t boardStopped;
    int32_t openedFile;
    bool processedAgain;
  };
  const Case cases[] = {
      {"recorded since the start", 0, 0, true},
      {"nothing acquired since the start", 1, 0, false},
      {"opened from a file", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame.reset();
    RemoveRecordingFiles();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    Sheet();
    frame->OnAnalysisMode();
    frame->OnAnalysisMode();
    frame->m_bBoardInit = 1;
    const std::vector<char> temp = Recording(600, CAcquisition::GetChannelCount(1), 7);
    LeaveRecording(temp, temp);
    frame->OnAnalysisMode();
    const std::vector<char> processed = ReadAll(kProcessed);
    ASSERT_EQ(processed.size(), temp.size());
    // Something else in its place, as a changed setting would leave it.
    CAcquisition& acq = *frame->m_pAcquisition;
    // The frame's own handle is closed while the contents are swapped and opened again afterwards,
    // so that the frame can write to the file as it would in use.
    acq.m_pSecondTempFile->Close();
    { std::ofstream(vz::MapPath(kProcessed), std::ios::binary | std::ios::trunc) << "old"; }
    ASSERT_TRUE(acq.m_pSecondTempFile->Open(vz::MapPath(kProcessed), BinaryFile::Mode::OpenReadWrite));

    frame->m_bBoardStopped = c.boardStopped;
    frame->m_bOpenedFile = c.openedFile;
    // Set in all three cases, so the outcome depends on the two flags above and not on whether
    // processing was asked for.
    frame->m_pSysPropertyFrame->m_bReprocess = 1;
    frame->m_pSysPropertyFrame->ApplySettings();
    if (c.processedAgain) {
      // The temporary recording and the settings are unchanged, so processing again must give the
      // bytes of the first run. Left alone, the file would still hold the three bytes put there.
      EXPECT_EQ(ReadAll(kProcessed), processed);
    } else {
      EXPECT_EQ(ReadAll(kProcessed), std::vector<char>({'o', 'l', 'd'}));
    }
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
}

TEST_F(AnalysisModeTest, FilterDesignTakesTheLiveRateChannelsAndAveraging) {
  FilterDesign record{};
  record.LowPassVkl = 1;
  record.LowFPassV = 180;
  // Leftover values that are not zero, so that the zeros expected below can only come from the
  // call.
  record.MainTaps = 99;
  record.MainInterleave = 7;
  frame->DesignFilters(record);  // no settings frame: nothing can be designed
  EXPECT_EQ(record.MainTaps, 0);
  EXPECT_EQ(record.MainInterleave, 0);

  struct Case {
    int speedKhz, compressV;
  };
  CSystemConfigDlg& sheet = Sheet();
  for (const Case c : {Case{150, 3}, Case{400, 1}, Case{100, 8}}) {
    SCOPED_TRACE(testing::Message() << c.speedKhz << " kHz, CompressV " << c.compressV);
    // The rate is set on the page and not in the hardware record, and the direct design gets the
    // same number, so equal results show that the page's value reaches the design.
    frame->m_pConfigurationDlg->m_BistrodeystvieDlg.SpeedIndex = c.speedKhz;  // the sampling-rate page
    sheet.m_CompressDlg.compressV = c.compressV;
    FilterDesign viaFrame{};
    viaFrame.LowPassVkl = 1;
    viaFrame.LowFPassV = 180;
    viaFrame.ZazorPassVkl = 1;
    viaFrame.ZazorPassV = 15;
    // Copied before the first design, so both records start from the same settings and neither
    // sees results of the other.
    FilterDesign direct = viaFrame;
    frame->DesignFilters(viaFrame);
    vz::FilterDesignInputs inputs;
    inputs.dataChannels = CAcquisition::GetChannelCount(1);
    inputs.rateKhz = c.speedKhz;
    inputs.compress = c.compressV;
    vz::DesignFilters(direct, &inputs);
    // Without this check two designs that both came to nothing would count as equal.
    EXPECT_GT(viaFrame.MainTaps, 0);
    EXPECT_EQ(viaFrame.MainTaps, direct.MainTaps);
    EXPECT_EQ(viaFrame.MainInterleave, direct.MainInterleave);
    EXPECT_EQ(viaFrame.DopInterleave, direct.DopInterleave);
    EXPECT_EQ(std::memcmp(viaFrame.MainCoeffs, direct.MainCoeffs, sizeof direct.MainCoeffs), 0);
  }

  // The settings pages reach the design through their hook while the frame lives.
  frame->OnAnalysisMode();
  ASSERT_TRUE(vz::Hooks().designFilters);
  FilterDesign viaHook{};
  viaHook.LowPassVkl = 1;
  viaHook.LowFPassV = 180;
  vz::Hooks().designFilters(viaHook);
  EXPECT_GT(viaHook.MainTaps, 0);
  // The hook outlives the frame as a global, so it has to be emptied when the frame goes; a later
  // call would otherwise reach a destroyed object. The fixture's own reset afterwards finds
  // nothing left to do.
  frame.reset();
  EXPECT_FALSE(vz::Hooks().designFilters) << "taken back with the frame";
}

}  // namespace
