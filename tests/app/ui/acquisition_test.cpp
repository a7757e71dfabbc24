// Start, ticks and Stop of the main frame on the simulated board in
// deterministic mode: the three recording files, the failed Starts that
// leave the program as it was, the checked writes, the endless recording
// put back into time order and messages of the tick shown once; the
// frame's own workers driven by what the displays call, on the board's
// output word.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "app/ui/mainfrm.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/displayhost.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/liveacquisition.h"
#include "processing/recordingfilter.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

std::vector<int16_t> FileFrames(const char* windowsName) {
    std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < vz::kRecordingHeaderBytes) return {};
    std::vector<int16_t> v((bytes.size() - vz::kRecordingHeaderBytes) / 2);
    if (!v.empty()) std::memcpy(v.data(), bytes.data() + vz::kRecordingHeaderBytes, v.size() * 2);
    return v;
}

SysConfiguration Config(int n) {
    SysConfiguration cfg{};
    cfg.CompressV = n;
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
    cfg.DopChan.DopKoef = 1000;
    cfg.DopChan.NomZazor = 4000;
    FilterDesign& d = cfg.Filter;
    d.LowPassVkl = d.ZazorPassVkl = 1;
    d.MainTaps = 5;
    d.MainInterleave = 2;
    d.DopTaps = 3;
    d.DopInterleave = 1;
    for (int k = 0; k < 5; ++k) d.MainCoeffs[k] = 0.1 * (k + 1);
    for (int k = 0; k < 3; ++k) d.DopCoeffs[k] = 0.3;
    return cfg;
}

class LiveAcquisitionTest : public LiveFrameTest {
 protected:
    void SetUp() override {
        cfg = Config(3);
        host.autoSaveDir = "D:\\AutoSaveLive";
        ASSERT_NO_FATAL_FAILURE(SetUpBoardAndFrame(false));
    }
    void TearDown() override {
        StopFrame();
        ReleaseFrame();
    }
    bool TimerActive() const { return frame->m_pAcquisitionTimer && frame->m_pAcquisitionTimer->isActive(); }
};

TEST_F(LiveAcquisitionTest, RecordsEveryBoardFrameAveragedFilteredAndProcessed) {
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    EXPECT_TRUE(TimerActive());
    // The board at 150 kHz: a ring lap lasts 81.92 ms, the timer keeps its longest period.
    EXPECT_EQ(frame->m_pAcquisitionTimer->interval(), 10);
    EXPECT_EQ(frame->m_pAcquisitionTimer->timerType(), Qt::PreciseTimer);
    int written = 0;
    for (int t = 0; t < 400; ++t) {
        const int n = 1 + t % 5;  // 1 to 5 frames a tick: most ticks alone do not exceed 2 x N
        Tick(n);
        written += n;
    }
    frame->OnStop();
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(TimerActive());

    const std::vector<int16_t> raw = FileFrames(CAcquisition::kDataVrnName);
    const std::vector<int16_t> temp = FileFrames("c:\\verluntemp.tmp");
    const std::vector<int16_t> autoData = FileFrames(CAcquisition::kAutoDataName);
    const size_t frames = raw.size() / 48;
    // Every frame the board wrote is averaged, apart from those still waiting.
    EXPECT_GE(frames, static_cast<size_t>((written - 2 * 3 - 5) / 3));
    EXPECT_LE(frames, static_cast<size_t>(written / 3));
    EXPECT_EQ(temp.size(), raw.size());
    EXPECT_EQ(autoData.size(), raw.size());

    // The ramp: sample s of board frame f is the low 16 bits of f x 32 + s.
    for (size_t a = 0; a < frames; ++a) {
        for (int v = 0; v < 4; ++v) {  // main channels 0 and 1, X and Y
            int sum = 0;
            for (int i = 0; i < 3; ++i) sum += static_cast<int16_t>((a * 3 + i) * 32 + v);
            ASSERT_EQ(raw[a * 48 + (v / 2) * 3 + v % 2], sum / 3) << "frame " << a << " value " << v;
        }
        int sum = 0;
        for (int i = 0; i < 3; ++i) sum += static_cast<int16_t>((a * 3 + i) * 32 + 4);
        ASSERT_EQ(raw[a * 48 + 45], sum / 3) << "the additional channel is board pair 2";
    }
    // The temporary file holds what filtering the raw frames again gives.
    vz::FilterState fresh;
    fresh.Alloc(cfg.Filter);
    std::vector<int16_t> again = raw;
    vz::RefilterFrames(again.data(), static_cast<uint32_t>(frames), 16, cfg.Filter, {false, true, true}, fresh);
    EXPECT_EQ(again, temp);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(LiveAcquisitionTest, AStartThatCannotMakeTheTemporaryFileLeavesThingsAsTheyWere) {
    std::filesystem::remove_all(vz::MapPath("c:\\verluntemp.tmp"));
    std::filesystem::create_directories(vz::MapPath("c:\\verluntemp.tmp"));  // a directory in its place
    frame->m_nTubeNumber = 7;
    // A recording opened from a file is on show.
    frame->m_bOpenedFile = 1;
    acq->m_RecordingName = "tube7.vrn";
    frame->setWindowTitle("VERLUN RZ-B  tube7.vrn");
    frame->OnStart();
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(TimerActive());
    EXPECT_EQ(frame->m_bOpenedFile, 1);
    EXPECT_EQ(acq->m_RecordingName, "tube7.vrn");
    EXPECT_EQ(frame->windowTitle(), "VERLUN RZ-B  tube7.vrn");
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Невозможно открыть временный файл");
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
    const int32_t analysis = frame->m_bAnalysisMode;
    frame->OnStop();
    EXPECT_EQ(frame->m_bAnalysisMode, analysis) << "Stop after it changes nothing";
    EXPECT_EQ(frame->m_nTubeNumber, 7);

    // An automatic Start that fails the same way leaves automatic operation off.
    frame->OnAutomaticMode();
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(frame->m_bAutomatic);
    EXPECT_FALSE(TimerActive());
    std::filesystem::remove_all(vz::MapPath("c:\\verluntemp.tmp"));
}

TEST_F(LiveAcquisitionTest, AStartThatCannotMakeTheAutosavePartKeepsThePreviousRecording) {
    frame->OnStart();
    for (int t = 0; t < 50; ++t) Tick(4);
    frame->OnStop();
    const std::vector<int16_t> before = FileFrames("c:\\verluntemp.tmp");
    ASSERT_FALSE(before.empty());

    autoSave.AutoSaveUse = 1;
    std::filesystem::create_directories(vz::MapPath("D:\\"));
    std::ofstream(vz::MapPath("D:\\blocked")) << "x";
    host.autoSaveDir = "D:\\blocked\\parts";
    frame->OnStart();
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(TimerActive());
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(FileFrames("c:\\verluntemp.tmp"), before) << "the last recording is still there";
}

TEST_F(LiveAcquisitionTest, AnAutomaticPartThatCannotBeMadeIsReportedOnceAndAcquisitionGoesOn) {
    autoSave.AutoSaveUse = 1;
    std::filesystem::create_directories(vz::MapPath("D:\\"));
    std::ofstream(vz::MapPath("D:\\blocked2")) << "x";
    host.autoSaveDir = "D:\\blocked2\\parts";
    cfg.DopChan.DalayStart = 0;
    cfg.DopChan.NomZazor = -1;  // any gap counts as a tube
    frame->OnAutomaticMode();
    ASSERT_TRUE(frame->m_bAcquiring);
    uint64_t blocks = 0;
    for (int t = 0; t < 200; ++t) {
        Tick(5);
        ProcessedBlock block;
        frame->GetLastBlock(block);
        blocks += block.count;
    }
    EXPECT_GT(blocks, 100u) << "frames are shown and recorded without autosave";
    EXPECT_EQ(messages.Texts().size(), 1u) << "one message for the recording";
    EXPECT_GT(FileFrames("c:\\verluntemp.tmp").size(), 0u);
}

TEST_F(LiveAcquisitionTest, ASeriesWhoseNextPartCannotBeMadeEndsWithTheLastPartMade) {
    autoSave.AutoSaveUse = 1;
    autoSave.AutoSaveCompressionAuto = 0;
    autoSave.AutoSaveCompression = 1;
    host.autoSaveDir = "D:\\AutoSaveSeries";
    std::filesystem::remove_all(vz::MapPath(host.autoSaveDir));
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    frame->Live().processor.recordsPerPart = 20;
    auto parts = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(vz::MapPath(host.autoSaveDir)))
            found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    for (int t = 0; t < 400 && parts().size() < 3; ++t) Tick(4);
    ASSERT_EQ(parts().size(), 3u);
    // The folder of the next part is gone (a file stands in its way).
    std::ofstream(vz::MapPath("D:\\blockedSeries")) << "x";
    host.autoSaveDir = "D:\\blockedSeries\\parts";
    for (int t = 0; t < 100; ++t) Tick(4);
    ASSERT_TRUE(frame->m_bAcquiring) << "the recording goes on without autosave";
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Невозможно создать файл для записи результатов контроля"}));
    frame->OnStop();
    host.autoSaveDir = "D:\\AutoSaveSeries";
    // First, middle and last part of one series, in creation order.
    const std::vector<std::filesystem::path> made = parts();
    ASSERT_EQ(made.size(), 3u);
    const std::pair<int32_t, int32_t> expected[] = {{1, 0}, {0, 0}, {0, 1}};
    for (size_t i = 0; i < made.size(); ++i) {
        std::ifstream in(made[i], std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), static_cast<size_t>(CAcquisition::GetCvrnHeaderSize())) << made[i];
        int32_t first = 0, last = 0;
        std::memcpy(&first, bytes.data() + CAcquisition::GetCvrnHeaderSize() - 8, 4);
        std::memcpy(&last, bytes.data() + CAcquisition::GetCvrnHeaderSize() - 4, 4);
        EXPECT_EQ(std::make_pair(first, last), expected[i]) << made[i].filename();
    }
}

TEST_F(LiveAcquisitionTest, AnEmptyAutosaveFolderTurnsAutosaveOffForTheRecordingWithOneMessage) {
    autoSave.AutoSaveUse = 1;
    autoSave.AutoSaveCompression = 1;
    autoSave.AutoSaveCompressionAuto = 0;
    const std::filesystem::path driveC = vz::MapPath("c:\\");
    auto partsIn = [](const std::filesystem::path& dir) {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            n += e.path().extension() == ".cvrn" ? 1 : 0;
        return n;
    };
    const int atRoot = partsIn("/");
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        messages.Clear();
        host.autoSaveDir = "";  // the folder cleared on the autosave page
        cfg.DopChan.DalayStart = 0;
        cfg.DopChan.NomZazor = -1;  // any gap counts as a tube
        if (automatic) {
            frame->OnAutomaticMode();
        } else {
            frame->OnStart();
        }
        ASSERT_TRUE(frame->m_bAcquiring) << "the recording goes on";
        frame->Live().processor.recordsPerPart = 3;
        for (int t = 0; t < 100; ++t) Tick(4);
        EXPECT_GT(FileFrames("c:\\verluntemp.tmp").size(), 0u);
        frame->OnStop();
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_NE(messages.Texts()[0].find("Каталог сохранения"), std::string::npos) << messages.Texts()[0];
        EXPECT_EQ(partsIn("/"), atRoot) << "no part at the filesystem's root";
        EXPECT_EQ(partsIn(driveC), 0) << "no part at the root of drive C";
    }
}

TEST_F(LiveAcquisitionTest, AFullDiskStopsTheRecordingWithOneMessage) {
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    for (int t = 0; t < 20; ++t) Tick(4);
    const auto kept = FileFrames("c:\\verluntemp.tmp");
    ASSERT_FALSE(kept.empty());
    // Files may not grow beyond what they hold now (plus a little).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = vz::kRecordingHeaderBytes + kept.size() * 2 + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    for (int t = 0; t < 40 && frame->m_bAcquiring; ++t) Tick(4);
    setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(frame->m_bAcquiring) << "the recording stopped as at Stop";
    EXPECT_FALSE(TimerActive());
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("Запись сигнала остановлена"), std::string::npos);
    const auto after = FileFrames("c:\\verluntemp.tmp");
    ASSERT_GE(after.size(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.begin())) << "what was written stays";
}

TEST_F(LiveAcquisitionTest, NoTickRunsWhileAMessageOfStopIsOpen) {
    // Automatic operation with a tube in the coil: a tick would record.
    cfg.DopChan.DalayStart = 0;
    cfg.DopChan.NomZazor = -1;
    frame->OnAutomaticMode();
    ASSERT_TRUE(frame->m_bAcquiring);
    for (int t = 0; t < 50; ++t) Tick(4);
    ASSERT_GT(frame->m_nSamples, 0);
    // The headers cannot be written at Stop ("disk full"): Stop shows a
    // message, and the box's event loop runs whatever timers are active
    // while the board goes on writing.
    bool tickedDuringMessage = false;
    std::vector<std::string> texts;
    auto previousHandler = vz::SetMessageHandler([&](std::string_view text, vz::MsgIcon, vz::MsgButtons) {
        texts.emplace_back(text);
        const int64_t before = acq->m_pTempFile && acq->m_pTempFile->IsOpen() ? acq->m_pTempFile->Length() : -1;
        tickedDuringMessage = tickedDuringMessage || TimerActive();
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 30) {
            sim->Advance(4 * 32);
            clock.Advance(1);
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        const int64_t after = acq->m_pTempFile && acq->m_pTempFile->IsOpen() ? acq->m_pTempFile->Length() : -1;
        if (after != before) tickedDuringMessage = true;
        return vz::MsgAnswer::Ok;
    });
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;  // below the header's configuration part
    setrlimit(RLIMIT_FSIZE, &small);
    frame->OnStop();
    setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    vz::SetMessageHandler(previousHandler);
    ASSERT_FALSE(texts.empty()) << "Stop reported the failed header";
    EXPECT_NE(texts[0].find("заголовка"), std::string::npos) << texts[0];
    EXPECT_FALSE(tickedDuringMessage) << "the timer ran while a message of Stop was open";
    EXPECT_FALSE(TimerActive());
    EXPECT_FALSE(frame->m_bAcquiring);
}

TEST_F(LiveAcquisitionTest, AnEndlessRecordingIsPutBackIntoTimeOrderAtStop) {
    cfg.CompressV = 1;
    frame->OnEndlessMode();
    ASSERT_TRUE(frame->m_bEndless);
    const uint64_t frameBytes = 96;
    frame->Live().processor.SetLimits({UINT64_MAX, vz::kRecordingHeaderBytes + 100 * frameBytes, 1ull << 20});
    for (int t = 0; t < 150; ++t) Tick(3);  // 450 frames: several passes of 100
    const uint64_t position = static_cast<uint64_t>(acq->m_pTempFile->Tell());
    ASSERT_GT(position, vz::kRecordingHeaderBytes) << "the file wrapped";
    frame->OnStop();
    const std::vector<int16_t> temp = FileFrames("c:\\verluntemp.tmp");
    const std::vector<int16_t> raw = FileFrames(CAcquisition::kDataVrnName);
    ASSERT_EQ(temp.size() % 48, 0u);
    ASSERT_LE(temp.size() / 48, 102u);
    // Time stamps run forward through the whole file, as do the ramp's averages.
    for (size_t f = 1; f < raw.size() / 48; ++f) {
        EXPECT_GE(temp[f * 48 + 2], temp[(f - 1) * 48 + 2]) << "frame " << f;
        EXPECT_EQ(static_cast<int16_t>(raw[f * 48] - raw[(f - 1) * 48]), 32) << "frame " << f;
    }
}

TEST_F(LiveAcquisitionTest, FilteringTheRecordingAgainGivesWhatLiveFilteringGave) {
    frame->OnStart();
    for (int t = 0; t < 200; ++t) Tick(1 + t % 6);
    frame->OnStop();
    const std::vector<int16_t> live = FileFrames("c:\\verluntemp.tmp");
    ASSERT_GT(live.size(), 48u * 100);

    // With the lines as live filtering left them the start differs ...
    frame->m_bAnalysisMode = 1;
    ASSERT_TRUE(frame->DecimateAndFilter(0));
    const std::vector<int16_t> carried = FileFrames("c:\\verluntemp.tmp");
    ASSERT_EQ(carried.size(), live.size());
    EXPECT_NE(carried, live);
    // ... and with fresh lines it is the same recording.
    ASSERT_TRUE(frame->AllocFilterState());
    ASSERT_TRUE(frame->DecimateAndFilter(0));
    EXPECT_EQ(FileFrames("c:\\verluntemp.tmp"), live);
    ASSERT_TRUE(acq->m_pTempFile && acq->m_pTempFile->IsOpen()) << "open for reading and writing afterwards";

    // Thinning only: a factor of 1 leaves the file alone; without a time
    // sweep nothing is thinned and the content stays.
    cfg.Filter.DecimVkl = 1;
    cfg.Filter.DecimateV = 1;
    EXPECT_TRUE(frame->DecimateAndFilter(1));
    cfg.Filter.DecimateV = 2;
    EXPECT_TRUE(frame->DecimateAndFilter(1));
    EXPECT_EQ(FileFrames("c:\\verluntemp.tmp"), live);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(LiveAcquisitionTest, AutomaticOperationRecordsOneTubeOfTheSimulatedBoard) {
    sim = simboard::Fresh(true, "eddy");
    ASSERT_TRUE(sim->Configure("tube_s", "1"));
    ASSERT_TRUE(sim->Configure("gap_s", "1"));
    ASSERT_TRUE(sim->Configure("defects_per_tube", "0"));
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    cfg.DopChan.DalayStart = 100;
    cfg.DopChan.DelayStop = 100;
    autoSave.AutoSaveUse = 1;
    autoSave.AutoSaveCompression = 10;
    host.autoSaveDir = "D:\\AutoSaveTube";
    std::filesystem::remove_all(vz::MapPath(host.autoSaveDir));
    frame->OnAutomaticMode();
    ASSERT_TRUE(frame->m_bAcquiring);
    EXPECT_TRUE(frame->m_bAutomatic);
    int ms = 0;
    int startedAt = -1;
    while (frame->m_bAcquiring && ms < 3000) {
        sim->Advance(150);  // 1 ms at 150 kHz
        clock.Advance(1);
        frame->OnTimer(1);
        ++ms;
        if (startedAt < 0 && frame->m_nSamples > 0) startedAt = ms;
    }
    // The tube is in the coil for the first second: recording begins after
    // the start delay and ends after the tube has left and the stop delay.
    EXPECT_FALSE(frame->m_bAcquiring);
    EXPECT_FALSE(frame->m_bAutomatic) << "Stop ends automatic operation";
    EXPECT_GE(startedAt, 100);
    EXPECT_LE(startedAt, 140);
    EXPECT_GE(ms, 1070);  // the gap falls below the threshold shortly before the tube end
    EXPECT_LE(ms, 1160);
    const size_t frames = FileFrames("c:\\verluntemp.tmp").size() / 48;
    EXPECT_NEAR(static_cast<double>(frames), (ms - startedAt) * 150.0 / 96.0, 20.0);
    // One automatic part, "A" + date and time.
    std::vector<std::string> parts;
    for (const auto& e : std::filesystem::directory_iterator(vz::MapPath(host.autoSaveDir)))
        parts.push_back(e.path().filename().string());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0][0], 'A');
    EXPECT_TRUE(messages.Texts().empty());
}

// The frame's workers as the displays reach them: the calls the frame
// installs when it is made, its indicator and output workers, the output
// word written through its acquisition object onto the board.
class FrameWorkersTest : public LiveAcquisitionTest {
 protected:
    void SetUp() override {
        LiveAcquisitionTest::SetUp();
        // The beep holds the indication until the test has seen its colour.
        previousBeep = vz::SetBeepHandler([this](uint32_t f, uint32_t d) {
            {
                std::lock_guard lock(beepMutex);
                beeps.emplace_back(f, d);
            }
            for (int i = 0; i < 2000 && !releaseBeep.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        ASSERT_EQ(frame->OnCreate(), 0);
        ASSERT_NE(frame->m_pOutputThread, nullptr);
        frame->CreateHiddenSettingsFrame();
        ASSERT_NE(frame->m_pSysPropertyFrame->Sheet(), nullptr);
        // Where the workers read the configuration: "Сирена" at once for
        // 5 s, "Краскоотметчик" after 100 ms for 200 ms; the short alarm.
        cfg.Vihod.bVihodVkl1 = 1, cfg.Vihod.Zadergka1 = 0, cfg.Vihod.Dlitelnost1 = 5000;
        cfg.Vihod.bVihodVkl3 = 1, cfg.Vihod.Zadergka3 = 100, cfg.Vihod.Dlitelnost3 = 200;
        cfg.Porogi.ZadergkaIndex = 0;
        frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
        first = sim->OutputEventCount();
    }
    void TearDown() override {
        releaseBeep = true;
        LiveAcquisitionTest::TearDown();
        vz::SetBeepHandler(previousBeep);
    }
    // Ticks of 5 frames with the events flowing until `done` or 10 s.
    template <typename Done>
    bool RunUntil(Done done) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000) {
            if (frame && frame->m_bAcquiring) Tick(5);
            QApplication::processEvents(QEventLoop::AllEvents, 2);
            if (done()) return true;
        }
        return false;
    }
    std::vector<uint16_t> Words() const {
        std::vector<uint16_t> words;
        for (uint32_t i = first; i < sim->OutputEventCount(); ++i) words.push_back(sim->GetOutputEvent(i).word);
        return words;
    }
    QColor Indicator() const { return frame->m_pStatusLabel->BkColor(); }

    vz::BeepHandler previousBeep;
    std::mutex beepMutex;
    std::vector<std::pair<uint32_t, uint32_t>> beeps;
    std::atomic<bool> releaseBeep{false};
    uint32_t first = 0;
};

TEST_F(FrameWorkersTest, TheDisplaysCallsReachTheFramesWorkersAndTheBoard) {
    vz::DisplayServices& d = vz::DisplayHooks();
    ASSERT_TRUE(d.getLastBlock && d.waitIndicator && d.startOutputs) << "installed when the frame is made";
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    ASSERT_TRUE(RunUntil([&] {
        ProcessedBlock block;
        d.getLastBlock(block);
        return block.count > 0;
    }));

    // A display sees a level-2 defect with outputs on.
    d.waitIndicator(2);
    d.startOutputs();
    ASSERT_TRUE(RunUntil([&] { return Indicator() == QColor(255, 0, 0); })) << "red while the beep lasts";
    releaseBeep = true;
    ASSERT_TRUE(RunUntil([&] { return Indicator() == QColor(255, 255, 255); })) << "white after it";
    {
        std::lock_guard lock(beepMutex);
        EXPECT_EQ(beeps, (std::vector<std::pair<uint32_t, uint32_t>>{{440, 10}}));
    }
    ASSERT_TRUE(RunUntil([&] {
        const auto w = Words();
        return std::count_if(w.begin(), w.end(), [](uint16_t x) { return x & 0x2000; }) >= 2;
    }));
    // Stop trims "Сирена" (no delay) at once; its worker ends with every output off.
    const size_t atStop = Words().size();
    frame->OnStop();
    ASSERT_TRUE(RunUntil([&] {
        return frame->m_pOutputThread->Command() == SerialThread::kIdle && frame->m_pOutputThread->IsSuspended();
    }));
    const std::vector<uint16_t> words = Words();
    ASSERT_GT(words.size(), atStop);
    EXPECT_EQ(words[0] & 0x8000, 0x8000) << "the siren from the first position";
    EXPECT_LE(words.size() - atStop, 3u) << "not the 50 positions of its 5 s";
    EXPECT_EQ(words.back() & 0xE000, 0);
}

TEST_F(FrameWorkersTest, ClosingTheProgramDuringAPulseLeavesTheOutputsOff) {
    vz::DisplayHooks().startOutputs();
    ASSERT_TRUE(RunUntil([&] { return Words().size() >= 3; }));
    ASSERT_EQ(Words().back() & 0x8000, 0x8000) << "the siren is sounding";
    frame.reset();  // the destroy handler suspends the workers mid-pulse
    const std::vector<uint16_t> words = Words();
    EXPECT_EQ(words.back() & 0xE000, 0) << "the board is not left with the siren on";
    EXPECT_LT(words.size(), 20u);
}

}  // namespace
