// "Открыть" in analysis mode on the simulated board: a recording saved as the
// recorder wrote it opens to the same analysis picture; a protocol file's
// recording; a compressed autosave series; and files that are refused with
// the recording on screen left as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/cvrnheader.h"
#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/colorscheme.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/clock.h"
#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "records/ui/planirovaniedlg.h"
#include "resources/resource.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// Windows-style names that vz::MapPath turns into places on the test machine. ReadMapped does that
// mapping, so these names are never handed to fs:: calls as they are.
constexpr const char* kTemp = "c:\\verluntemp.tmp";
constexpr const char* kProcessed = "c:\\verlundfil.tmp";
// Bytes before the first sample in a recording and in the temporary files. Behind it come frames
// of 96 bytes: 16 channels of three 16-bit values, so a file of 1000 frames has 53584 + 96000 =
// 149584 bytes.
constexpr size_t kHeader = 53584;

// A file that cannot be opened reads as no bytes, the same as an empty one, so comparing two
// results does not show that either file exists. Tests that depend on the content check its size
// first.
Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
Bytes ReadMapped(const char* windowsName) { return ReadAll(vz::MapPath(windowsName)); }
// Makes the parent folders first, which lets a case name a file in a folder such as "cvrn_x" that
// is not there yet. Old content is dropped, so a shorter file leaves no tail of a longer one.
void Write(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
}

// Counts the pixels that differ from row 30 down; a difference in the rows above it goes unseen.
// Pictures of different sizes count as wholly changed: for a of 900 by 500 the result is 450000,
// which fails a check for 0 and passes a check for "more than 1000".
int PlotPixelsChanged(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int changed = 0;
  for (int y = 30; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return changed;
}

// Builds a fresh main frame on the simulated board for each test, in analysis mode with the time
// sweep shown. Tests make a recording with Record, put files in `dir`, open them through Open and
// then look at the mapped files, the title, the settings and the canvas.
class FileOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // The profile goes before the frame is built, so that settings left by an earlier test, such
    // as a changed GeneralUsil, are not read at start-up.
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName, kProcessed, kTemp,
                             CAcquisition::kDataVrnName})
      fs::remove_all(vz::MapPath(name), ec);
    // A folder per test. The counter starts again in each run of the program, so the same name may
    // hold files of an earlier run and is emptied first.
    dir = fs::path(vz::test::TestHome()) / ("open_" + std::to_string(++counter));
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    vz::DisplayHost::SetFrame(frame.get());
    // The hardware record has to be in place before SetUpBoard, as does the path of the
    // simulator's library.
    frame->m_pConfigurationDlg->m_HardwareRecord = FakeHost().hardware;
    frame->m_pAcquisition->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(frame->SetUpBoard());
    frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
    frame->CreateHiddenSettingsFrame();
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    CSystemConfigDlg& sheet = *frame->m_pSysPropertyFrame->Sheet();
    // The value recordings are made with here. A test that changes it to 5 expects 3 back after
    // opening such a recording.
    sheet.m_CompressDlg.compressV = 3;
    FilterDesign& filter = sheet.m_CompressDlg.filter;
    // With the filters and the decimation off, the processed file comes out as long as the
    // temporary one, which the series test relies on.
    filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
    filter.DecimVkl = 0;
    // A toggle, not a setter: a second call goes back to control mode. The check after it makes
    // sure that the frame ended on the right side.
    frame->OnAnalysisMode();
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    UnwDisplayConfig traces{};
    frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
    for (int c = 0; c < 2; ++c) traces.TimeFragment.ActiveTraces[c] = {1, 1};
    frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
    frame->resize(1280, 960);
    frame->show();
    frame->m_pTimeUnwrapper->showNormal();
    // A fixed size keeps the canvases of two recordings equally large, so that PlotPixelsChanged
    // compares pixels and does not just report a change of size.
    frame->m_pTimeUnwrapper->resize(900, 500);
    QApplication::processEvents();
    // Stands in for the file dialog: notes the filter it was asked to show and returns whatever
    // `answer` holds at that moment. It captures the fixture, so TearDown has to take it out
    // again.
    vz::DisplayHost::SetFileDialogHook([this](bool, const std::string& filter) {
      filters.push_back(filter);
      return answer;
    });
  }
  // Runs even when SetUp stopped at a failed ASSERT, hence the test for a frame. The hook and the
  // host's frame pointer are cleared before the frame is destroyed, so neither is left pointing at
  // something gone.
  void TearDown() override {
    vz::DisplayHost::SetFileDialogHook(nullptr);
    if (frame) frame->OnStop();
    vz::DisplayHost::SetFrame(nullptr);
    frame.reset();
  }
  // Makes a recording from start to stop and leaves the frame in analysis mode. A failed ASSERT in
  // here ends this helper but not the test that called it.
  void Record(int ticks) {
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    for (int t = 0; t < ticks; ++t) {
      // The board moves on by 32, 64, 96 and 128 in turn, 320 for four ticks, so the timer meets
      // uneven amounts of new data. Record(3000) advances it by 750 * 320 = 240000.
      sim->Advance(static_cast<uint64_t>(1 + t % 4) * 32);
      clock.Advance(1);
      frame->OnTimer(1);
    }
    frame->OnStop();
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
  }
  // "Открыть" from the file menu, the dialog answering `path`.
  void Open(const fs::path& path) {
    answer = path.string();
    // Brings the action's enabled state up to date with the current mode before it is checked and
    // triggered.
    frame->UpdateCommandUI();
    QAction* action = frame->CommandAction(vz::res::ID_FILE_OPEN);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QApplication::processEvents();
  }
  CSystemConfigDlg& Sheet() { return *frame->m_pSysPropertyFrame->Sheet(); }
  // Redraws first so that the canvas shows the present data, then copies the pixels, as later
  // redraws would otherwise change a picture kept for comparison.
  QImage Picture() {
    frame->m_pTimeUnwrapper->RedrawNow();
    return frame->m_pTimeUnwrapper->Canvas().copy();
  }

  // What the recording on screen is: its files, the title, the set-up in force.
  struct Snapshot {
    // In the order in which Take reads them. Whole contents are held, header included, so a change
    // of a single byte shows.
    std::vector<Bytes> files;
    std::string title;
    std::string recordingName;
    HardwareRecord hardware, layout;
    Bytes config;
    int32_t samples;
    bool operator==(const Snapshot& o) const {
      // The two hardware records are compared as raw bytes, which covers their fields without
      // naming them; a field added later is compared too.
      return files == o.files && title == o.title && recordingName == o.recordingName &&
             std::memcmp(&hardware, &o.hardware, sizeof hardware) == 0 &&
             std::memcmp(&layout, &o.layout, sizeof layout) == 0 && config == o.config && samples == o.samples;
    }
  };
  Snapshot Take() {
    Snapshot s;
    for (const char* name : {kTemp, CAcquisition::kDataVrnName, kProcessed, CAcquisition::kCompDataName})
      s.files.push_back(ReadMapped(name));
    s.title = frame->windowTitle().toStdString();
    s.recordingName = frame->m_pAcquisition->m_RecordingName;
    s.hardware = frame->m_pConfigurationDlg->m_HardwareRecord;
    // A copy of the global layout, since opening a file may replace it along with the hardware
    // record.
    s.layout = CurrentChannelLayout;
    auto cfg = std::make_unique<SysConfiguration>();
    Sheet().GetSysConfig(*cfg);
    s.config.assign(reinterpret_cast<const char*>(cfg.get()), reinterpret_cast<const char*>(cfg.get()) + sizeof *cfg);
    s.samples = frame->m_nSamples;
    return s;
  }

  // Record steps this clock by 1 for each timer tick, so recordings do not depend on the speed of
  // the machine.
  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  std::unique_ptr<CMainFrame> frame;
  fs::path dir;
  std::string answer;
  // One entry for each time the dialog was asked for; back() is the filter of the latest Open, and
  // an empty list means no dialog.
  std::vector<std::string> filters;
  // Shared with the tests of the derived fixture, so their folders do not collide either.
  static inline int counter = 0;
};

// Goes there and back: a first recording is saved, a second one and different settings take its
// place, and opening the saved file must bring back the files, the settings and the picture of the
// first.
TEST_F(FileOpenTest, ARecordingOpensToThePictureItHadAfterStop) {
  Record(3000);
  const Bytes recording = ReadMapped(kTemp);
  // More than 1000 frames, so the comparisons below are not met by an empty recording.
  ASSERT_GT(recording.size(), kHeader + 96 * 1000);
  const Bytes processed = ReadMapped(kProcessed);
  const QImage afterStop = Picture();
  const fs::path file = dir / "tube.vrn";
  Write(file, recording);

  // Another recording, and a set-up that differs from the file's.
  Record(400);
  ASSERT_NE(ReadMapped(kTemp), recording);
  ASSERT_GT(PlotPixelsChanged(afterStop, Picture()), 1000) << "a picture of its own";
  // The settings are moved away from the file's in the hardware record, the profile and the system
  // configuration. Without that the checks after Open would hold even if it restored nothing.
  frame->m_pConfigurationDlg->m_HardwareRecord.GeneralUsil = 16;
  vz::AppProfile().WriteInt("ChannelsHardwareConfig", "GeneralUsil", 2);
  Sheet().m_CompressDlg.compressV = 5;
  auto cfg = std::make_unique<SysConfiguration>();
  Sheet().GetSysConfig(*cfg);
  cfg->CompressV = 5;
  Sheet().SetSysConfig(*cfg, 1);

  const fs::path scheme = vz::SystemSchemePath(frame->m_strCurrentDir);
  // Removed beforehand, so that finding the scheme afterwards proves that Open wrote it.
  std::error_code ec;
  fs::remove(scheme, ec);
  Open(file);
  // The streamed front() is evaluated only when the check fails, that is when there is a message,
  // so an empty list is never asked for its first entry.
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  EXPECT_EQ(filters.back(), "Compressed VERLUN Data Files (*.cvrn)|*.cvrn|VERLUN Data Files (*.vrn)|*.vrn||");
  EXPECT_TRUE(fs::exists(scheme)) << "the colour scheme of the recording's thresholds";
  EXPECT_EQ(ReadMapped(kTemp), recording);
  EXPECT_EQ(ReadMapped(CAcquisition::kDataVrnName), recording);
  // The processed file is made anew from the opened recording and must equal, byte for byte, the
  // one made when the recording was stopped.
  EXPECT_EQ(ReadMapped(kProcessed), processed);
  // The header in force and in the profile.
  EXPECT_EQ(frame->m_pConfigurationDlg->m_HardwareRecord.GeneralUsil, 4);
  EXPECT_EQ(frame->m_pConfigurationDlg->m_HardwareRecord.Configured, 1);
  // The profile does not hold the gain itself: where the record has 4, the profile has 1. The
  // default of -1 makes a missing entry fail.
  EXPECT_EQ(vz::AppProfile().GetInt("ChannelsHardwareConfig", "GeneralUsil", -1), 1);
  Sheet().GetSysConfig(*cfg);
  EXPECT_EQ(cfg->CompressV, 3);
  EXPECT_EQ(frame->m_bBoardInit, 1);
  // The picture of the first recording, and the title naming the file.
  EXPECT_EQ(PlotPixelsChanged(afterStop, Picture()), 0);
  EXPECT_EQ(frame->windowTitle().toStdString(), "VERLUN RZ-B  " + file.string());
  EXPECT_EQ(frame->m_bOpenedFile, 1);
  // Counts 16-bit values, not frames: 48 for each frame, so 1000 frames give 48000.
  EXPECT_EQ(frame->m_nSamples, static_cast<int32_t>((recording.size() - kHeader) / 2));
  EXPECT_EQ(frame->m_nFileMode, 0);
}

// Opening must not depend on the sweep's window being there; the frame creates it again and fills
// its display file.
TEST_F(FileOpenTest, WithTheTimeSweepClosedItIsOpenedToShowTheRecording) {
  Record(300);
  const Bytes recording = ReadMapped(kTemp);
  Write(dir / "tube.vrn", recording);
  // Deleting the window also clears the frame's pointer to it, as the next check confirms; Open
  // finds a null pointer, not a dangling one.
  delete frame->m_pTimeUnwrapper;
  ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);
  Open(dir / "tube.vrn");
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_TRUE(frame->m_pTimeUnwrapper->isVisible());
  EXPECT_EQ(ReadMapped(kTemp), recording);
  EXPECT_GT(ReadMapped(CAcquisition::kCompDataName).size(), kHeader) << "the sweep's display data were made";
}

TEST_F(FileOpenTest, AProtocolFileGivesItsRecordingAndItsTexts) {
  Record(600);
  const Bytes recording = ReadMapped(kTemp);
  Bytes prt = recording;
  // 26 texts of 100 bytes, padded with zeros: text 12 begins at byte 1200 and text 24 at byte
  // 2400. They follow the recording directly.
  Bytes texts(2600, 0);
  // The file holds the texts in code page 1251, one byte for each letter, while the frame gives
  // them back in UTF-8.
  const std::string operatorName = vz::Utf8ToCp1251("Иванов");
  std::memcpy(texts.data() + 12 * 100, operatorName.data(), operatorName.size());
  texts[24 * 100] = '7';
  prt.insert(prt.end(), texts.begin(), texts.end());
  Write(dir / "tube.prt", prt);

  // Mode 2 makes the next Open ask for a protocol file. It lasts for one command, so it is set
  // again before the second Open.
  frame->m_nFileMode = 2;
  Open(dir / "tube.prt");
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  EXPECT_EQ(filters.back(), "Протокол контроля (*.prt)|*.prt||");
  EXPECT_EQ(frame->m_nFileMode, 0);
  EXPECT_EQ(ReadMapped(kTemp), recording) << "the recording ends 2600 bytes before the file";
  ASSERT_EQ(frame->m_ProtocolTexts.size(), 26u);
  EXPECT_EQ(frame->m_ProtocolTexts[12], "Иванов");
  EXPECT_EQ(frame->m_ProtocolTexts[24], "7");
  EXPECT_EQ(frame->m_ProtocolTexts[0], "");

  // A cancelled dialog ends the protocol file mode too.
  frame->m_nFileMode = 2;
  const Bytes before = ReadMapped(kTemp);
  Open("");
  EXPECT_EQ(frame->m_nFileMode, 0);
  EXPECT_EQ(ReadMapped(kTemp), before);
}

// Adds compressed parts built in memory, whose values tell which part, frame, channel and axis
// each came from, so that a frame lost, doubled or out of order is noticed.
class CompressedOpenTest : public FileOpenTest {
 protected:
  // A part of the frame's layout whose point frames of the two main
  // channels hold part * 1000 + frame * 10 + channel * 2 + (0 for X, 1 for Y).
  Bytes Part(int first, int last, int part, int pointFrames) {
    auto cfg = std::make_unique<SysConfiguration>();
    Sheet().GetSysConfig(*cfg);
    // The header carries the settings now in force, with `first` and `last` marking the ends of a
    // series: (1, 0) opens it, (0, 0) is a middle part, (0, 1) closes it and (1, 1) is a series by
    // itself.
    const CvrnHeader h = MakeCvrnHeader(frame->m_pConfigurationDlg->m_HardwareRecord, *cfg, PlanRecord{},
                                        1, first, last);
    Bytes b(reinterpret_cast<const char*>(&h), reinterpret_cast<const char*>(&h) + sizeof h);
    for (int i = 0; i < pointFrames; ++i)
      for (int m = 0; m < 2; ++m)
        for (int xy = 0; xy < 2; ++xy) {
          // Part 3, frame 29, channel 1, Y gives 3000 + 290 + 2 + 1 = 3293. Values stay distinct
          // while a part has at most 100 frames, and fit 16 bits for the small part numbers used
          // here.
          const int16_t v = static_cast<int16_t>(part * 1000 + i * 10 + m * 2 + xy);
          b.insert(b.end(), reinterpret_cast<const char*>(&v), reinterpret_cast<const char*>(&v) + 2);
        }
    return b;
  }
  // The frames of the temporary file behind its header.
  std::vector<int16_t> TempFrames() {
    const Bytes t = ReadMapped(kTemp);
    // Gives single 16-bit values, three for each channel of a frame, so sizes are compared with
    // frames * 3 * C. A file with a header alone, or shorter than one, gives an empty vector.
    std::vector<int16_t> v(t.size() > kHeader ? (t.size() - kHeader) / 2 : 0);
    if (!v.empty()) std::memcpy(v.data(), t.data() + kHeader, v.size() * 2);
    return v;
  }
};

// Starts from the middle so that the series has to be followed both backwards and forwards. The
// three parts differ in length, 50, 40 and 30 frames, which makes a swapped order visible.
TEST_F(CompressedOpenTest, ASeriesOpenedFromItsMiddlePart) {
  Write(dir / "C230101_100000.cvrn", Part(1, 0, 1, 50));
  Write(dir / "C230101_100200.cvrn", Part(0, 0, 2, 40));
  Write(dir / "C230101_100400.cvrn", Part(0, 1, 3, 30));
  messages.ScriptAnswers({vz::MsgAnswer::Yes});
  Open(dir / "C230101_100200.cvrn");
  ASSERT_EQ(messages.Texts(), (std::vector<std::string>{
                                  "Вы пытаетесь открыть часть многоблочного файла.\nЗагрузить все остальные блоки?"}));
  EXPECT_EQ(messages.Entries()[0].buttons, vz::MsgButtons::YesNo);
  EXPECT_EQ(frame->windowTitle().toStdString(),
            "VERLUN RZ-B  " + (dir / "C230101_100000.cvrn").string() + " - " +
                (dir / "C230101_100400.cvrn").string() + " - 3 блоков");
  // The title names the first and last parts, but the recording keeps the name of the part that
  // was chosen.
  EXPECT_EQ(frame->m_pAcquisition->m_RecordingName, (dir / "C230101_100200.cvrn").string());
  const int C = CAcquisition::GetChannelCount(1);
  ASSERT_EQ(C, 16);
  const std::vector<int16_t> frames = TempFrames();
  // 50 + 40 + 30 = 120 frames of 48 values, 5760 in all. A part stores 8 bytes for a frame; the
  // temporary file has the full 96.
  ASSERT_EQ(frames.size(), 120u * 3 * C);
  EXPECT_EQ(frame->m_nSamples, static_cast<int32_t>(frames.size()));
  // Frame i: the parts in their order; main channels 0 and 1 carry X and Y,
  // time stamps and the other channels, the additional one included, are 0.
  for (size_t i = 0; i < 120; ++i) {
    const int part = i < 50 ? 1 : (i < 90 ? 2 : 3);
    // The index within its own part: frame 95 is frame 5 of part 3, so channel 1 must hold X =
    // 3000 + 50 + 2 = 3052 and Y = 3053.
    const int k = static_cast<int>(i < 50 ? i : (i < 90 ? i - 50 : i - 90));
    const int16_t* f = frames.data() + i * 3 * C;
    for (int c = 0; c < C; ++c) {
      const int16_t x = c < 2 ? static_cast<int16_t>(part * 1000 + k * 10 + c * 2) : 0;
      const int16_t y = c < 2 ? static_cast<int16_t>(x + 1) : 0;
      ASSERT_EQ(f[3 * c], x) << "frame " << i << " channel " << c;
      ASSERT_EQ(f[3 * c + 1], y) << "frame " << i << " channel " << c;
      ASSERT_EQ(f[3 * c + 2], 0) << "frame " << i << " channel " << c;
    }
  }
  EXPECT_EQ(ReadMapped(CAcquisition::kDataVrnName), ReadMapped(kTemp));
  EXPECT_EQ(ReadMapped(kProcessed).size(), ReadMapped(kTemp).size()) << "not processed, as it was";
  EXPECT_EQ(frame->m_bOpenedFile, 1);

  // "Нет": the chosen part alone, named in the title.
  messages.Clear();
  messages.ScriptAnswers({vz::MsgAnswer::No});
  Open(dir / "C230101_100400.cvrn");
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(TempFrames().size(), 30u * 3 * C);
  // X of channel 0 in the first frame of part 3, which shows that nothing of parts 1 and 2 came
  // before it.
  EXPECT_EQ(TempFrames()[0], 3000);
  EXPECT_EQ(frame->windowTitle().toStdString(), "VERLUN RZ-B  " + (dir / "C230101_100400.cvrn").string());

  // A part that is first and last: no question.
  messages.Clear();
  Write(dir / "C230102_080000.cvrn", Part(1, 1, 4, 10));
  Open(dir / "C230102_080000.cvrn");
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  EXPECT_EQ(TempFrames().size(), 10u * 3 * C);
  EXPECT_EQ(TempFrames()[0], 4000);
}

// A part that was closed before its first record holds the header alone:
// opened alone, or met in its series from either side, it adds no frames.
TEST_F(CompressedOpenTest, PartsWithAHeaderAndNoRecords) {
  Write(dir / "C230101_100000.cvrn", Part(1, 0, 1, 50));
  Write(dir / "C230101_100200.cvrn", Part(0, 0, 2, 0));
  Write(dir / "C230101_100400.cvrn", Part(0, 1, 3, 30));
  Write(dir / "C230102_080000.cvrn", Part(1, 1, 4, 0));
  // One row for each way of meeting an empty part. The series gives 50 + 0 + 30 = 80 frames, yet
  // the title still counts three parts. Answer Ok marks the case where no question is expected.
  struct Case {
    const char* name;
    const char* file;
    vz::MsgAnswer answer;
    size_t frames;
    int16_t first;  // X of main channel 0 in the first frame
    int parts;      // in the title; 0: the title names the part alone
  } cases[] = {
      {"the empty middle part alone", "C230101_100200.cvrn", vz::MsgAnswer::No, 0, 0, 0},
      {"the series from its empty middle part", "C230101_100200.cvrn", vz::MsgAnswer::Yes, 80, 1000, 3},
      {"the series from its first part", "C230101_100000.cvrn", vz::MsgAnswer::Yes, 80, 1000, 3},
      {"a series of one empty part", "C230102_080000.cvrn", vz::MsgAnswer::Ok, 0, 0, 0},
  };
  const int C = CAcquisition::GetChannelCount(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    messages.ScriptAnswers({c.answer});
    Open(dir / c.file);
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_LE(texts.size(), 1u) << texts.back();
    EXPECT_EQ(texts.empty() ? std::string() : texts[0],
              c.answer == vz::MsgAnswer::Ok ? ""
                                            : "Вы пытаетесь открыть часть многоблочного файла.\nЗагрузить все остальные блоки?");
    const std::vector<int16_t> frames = TempFrames();
    ASSERT_EQ(frames.size(), c.frames * 3 * static_cast<size_t>(C));
    // With no frames there is no first value; 0 stands in for it and matches `first` in those
    // rows.
    EXPECT_EQ(frames.empty() ? 0 : frames[0], c.first);
    // Six bytes for each channel of a frame: 80 frames make 53584 + 7680 = 61264 bytes, and no
    // frames leave exactly the header.
    EXPECT_EQ(ReadMapped(kTemp).size(), kHeader + c.frames * 6 * static_cast<size_t>(C));
    const std::string title = frame->windowTitle().toStdString();
    if (c.parts == 0) {
      EXPECT_EQ(title, "VERLUN RZ-B  " + (dir / c.file).string());
    } else {
      EXPECT_TRUE(title.ends_with(" - " + std::to_string(c.parts) + " блоков")) << title;
    }
    EXPECT_EQ(frame->m_bOpenedFile, 1);
  }
}

// The tube number a recording's header carries is taken within 0..999999,
// as the profile gives it at start-up: the toolbar, the planning page and
// the profile show the number taken.
TEST_F(CompressedOpenTest, TheTubeNumberOfAHeaderIsTakenWithinItsRange) {
  Record(200);
  const Bytes recording = ReadMapped(kTemp);
  // The plan record begins at byte 16 of a recording's header, so the number can be patched in
  // place without building a new header.
  const size_t tubeAt = 16 + offsetof(PlanRecord, OborNomTrubi);
  // Values on and beyond both ends of the range, with two that pass unchanged. The lowest int32_t
  // is written as -2147483647 - 1 because 2147483648 does not fit an int.
  struct Case {
    int32_t stored;
    int32_t taken;
  } cases[] = {{2147483647, 999999}, {-1, 0}, {-2147483647 - 1, 0}, {1000000, 999999}, {999999, 999999}, {0, 0}, {41, 41}};
  for (const Case& c : cases) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(std::to_string(c.stored) + (compressed ? " in a part" : " in a recording"));
      fs::path file = dir / ("tube" + std::to_string(c.stored) + ".vrn");
      if (compressed) {
        auto cfg = std::make_unique<SysConfiguration>();
        Sheet().GetSysConfig(*cfg);
        PlanRecord plan = EmptyPlanRecord();
        plan.OborNomTrubi = c.stored;
        // Marked as first and last so that no question about other parts comes up; the header
        // alone is enough, as no frames are looked at here.
        const CvrnHeader h = MakeCvrnHeader(frame->m_pConfigurationDlg->m_HardwareRecord, *cfg, plan, 1, 1, 1);
        file.replace_extension(".cvrn");
        Write(file, Bytes(reinterpret_cast<const char*>(&h), reinterpret_cast<const char*>(&h) + sizeof h));
      } else {
        Bytes b = recording;
        std::memcpy(b.data() + tubeAt, &c.stored, sizeof c.stored);
        Write(file, b);
      }
      messages.Clear();
      // 5 is not an expected result in any row, so a number left untouched by Open fails. The
      // default of -7 further down serves the same end for the profile.
      frame->m_pTubeNumberEdit->setText("5");
      Open(file);
      EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
      EXPECT_EQ(frame->m_pTubeNumberEdit->text().toStdString(), std::to_string(c.taken));
      EXPECT_EQ(frame->m_nTubeNumber, c.taken);
      EXPECT_EQ(frame->m_pPlanirovanieDlg->m_OborudPage.m.OborNomTrubi, c.taken);
      EXPECT_EQ(vz::AppProfile().GetInt("PlanConfiguration", "OborNomTrubi", -7), c.taken);
    }
  }
}

// The file's bytes decide what it is, not its name: a recording in a folder
// named "cvrn_x" and one named "X.CVRN" open as recordings, and a part
// named "X.CVRN" opens as a compressed part.
TEST_F(CompressedOpenTest, TheFilesContentDecidesItsKind) {
  Record(300);
  const Bytes recording = ReadMapped(kTemp);
  Write(dir / "cvrn_x" / "tube.vrn", recording);
  Write(dir / "X.CVRN", recording);
  Write(dir / "P.CVRN", Part(1, 1, 5, 20));
  // Replaces the temporary file, which still equals `recording` or a later one; otherwise the
  // comparison after Open could hold without anything having been opened.
  Record(200);
  Open(dir / "cvrn_x" / "tube.vrn");
  EXPECT_EQ(ReadMapped(kTemp), recording);
  // The previous Open put `recording` back into the temporary file, so it has to be displaced
  // again before the next check means anything.
  Record(200);
  Open(dir / "X.CVRN");
  EXPECT_EQ(ReadMapped(kTemp), recording);
  Open(dir / "P.CVRN");
  EXPECT_EQ(TempFrames().size(), 20u * 3 * 16);
  EXPECT_EQ(TempFrames()[0], 5000);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// Each bad file must give the same single message and leave files, title and settings untouched,
// which Take compares before and after.
TEST_F(CompressedOpenTest, BadFilesAreRefusedAndTheRecordingOnScreenStays) {
  Record(500);
  const Bytes recording = ReadMapped(kTemp);
  // The first n bytes of a good recording, for files cut off at a chosen place.
  auto header = [&](size_t n) { return Bytes(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(n)); };
  Bytes badGain = recording;
  badGain[10] = 3;  // GeneralUsil
  Bytes noDataChannel = recording;
  noDataChannel[4] = 0;  // DopChan 0
  noDataChannel[8] = 1;  // AdcChannels 1: one main input and no data channel
  // The system configuration begins at byte 3556 of a recording's header; its CompressV is set to
  // 0, a value that is refused.
  Bytes badCompress = recording;
  std::memset(badCompress.data() + 3556 + offsetof(SysConfiguration, CompressV), 0, 4);
  const Bytes part = Part(1, 1, 1, 10);
  // Byte 4 is the first one behind the four letters of the magic, so the file is still recognised
  // as a part but not accepted.
  Bytes version = part;
  version[4] = 7;
  // The gain lies at byte 11 in a part's header and at byte 10 in a recording's, so the two kinds
  // need separate damage.
  Bytes partBadGain = part;
  partBadGain[11] = 3;
  // fileMode is the mode set before Open: 2 for a protocol, else 0. The sizes sit just below a
  // limit: kHeader + 2599 is one byte too few for a header and 2600 bytes of texts.
  struct Case {
    const char* name;
    fs::path path;
    Bytes bytes;
    int fileMode;
  } cases[] = {
      {"empty", dir / "empty.vrn", {}, 0},
      {"a few bytes", dir / "few.vrn", header(100), 0},
      {"one byte short of a header", dir / "short.vrn", header(kHeader - 1), 0},
      {"a protocol without its texts", dir / "short.prt", header(kHeader + 2599), 2},
      {"a compressed part as a protocol", dir / "part.prt", part, 2},
      {"hardware out of range", dir / "gain.vrn", badGain, 0},
      {"configuration out of range", dir / "compress.vrn", badCompress, 0},
      {"no data channel", dir / "layout.vrn", noDataChannel, 0},
      {"a bad recording in a folder named cvrn_x", dir / "cvrn_x" / "gain.vrn", badGain, 0},
      {"a bad recording named X.CVRN", dir / "X.CVRN", badGain, 0},
      {"the magic alone", dir / "magic.cvrn", Bytes{'c', 'v', 'r', 'n'}, 0},
      {"a part one byte short of its header", dir / "short.cvrn", Bytes(part.begin(), part.begin() + 4920), 0},
      {"a part of another version", dir / "version.cvrn", version, 0},
      {"a part with a gain out of range", dir / "partgain.cvrn", partBadGain, 0},
      {"a part without its magic", dir / "nomagic.cvrn", Bytes(part.begin() + 4, part.end()), 0},
  };
  // Taken once for all rows, so a change made by one bad file also shows in the rows after it.
  const Snapshot before = Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.path, c.bytes);
    messages.Clear();
    frame->m_nFileMode = c.fileMode;
    Open(c.path);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Ошибка чтения заголовка файла"}));
    // at() throws if no message came, where an index into an empty list would be undefined.
    EXPECT_EQ(messages.Entries().at(0).icon, vz::MsgIcon::Stop);
    EXPECT_TRUE(Take() == before) << "the recording on screen changed";
    EXPECT_EQ(frame->m_nFileMode, 0);
  }
  // A file that cannot be opened ends the command quietly.
  messages.Clear();
  Open(dir / "missing.vrn");
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(Take() == before);
  // In control mode the command does nothing.
  frame->OnAnalysisMode();
  ASSERT_EQ(frame->m_bAnalysisMode, 0);
  // Emptied so that an empty list afterwards proves that no dialog was asked for.
  filters.clear();
  // Called directly, since Open insists that the menu action is enabled.
  frame->OnFileOpen();
  EXPECT_TRUE(filters.empty());
  frame->OnAnalysisMode();
}

}  // namespace
