// The processing of a recording for analysis as "Стоп" runs it, for the
// largest recording there can be (100 MiB):
// - BM_StopToAnalysisPicture: the Qt-free steps alone, the whole temporary
//   recording transformed into the processed display file and, in the same
//   pass, decimated into the display file at the compression that fits it
//   into a time sweep 770 pixels wide;
// - BM_StopOnTheMainFrame: the real path on the main window (offscreen):
//   "Стоп" of a recording of 16 data channels, the switch to analysis mode
//   with the processing, the fit of the whole recording into the time sweep
//   with its decimation, and the analysis paint of the time sweep and of
//   complex plane 1 with every trace switched on. The recording is written
//   between the runs, as the acquisition would have left it.
// The files lie on disk in a temporary folder. Reports the time per run
// (milliseconds from "Стоп" to the finished picture), MiB of recording per
// second and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/vxdtest.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/mainfrm.h"
#include "bench/benchrecords.h"
#include "bench/benchwindow.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/dataprocessing.h"
#include "processing/decimation.h"
#include "settings/ui/configurationdlg.h"

namespace {

constexpr uint64_t kRecordingBytes = uint64_t{100} << 20;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Fills `f` behind its header up to 100 MiB with the frames of a noisy signal.
void AppendFrames(BinaryFile& f) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> v(-3000, 3000);
  std::vector<int16_t> piece(1 << 19);
  uint64_t left = kRecordingBytes - vz::kRecordingHeaderBytes;
  while (left > 0) {
    for (auto& s : piece) s = static_cast<int16_t>(v(rng));
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size() * 2));
    f.Write(piece.data(), n);
    left -= n;
  }
}

// A recording of 100 MiB: a header and the frames.
void WriteRecording(const std::filesystem::path& file) {
  BinaryFile f;
  f.Open(file, BinaryFile::Mode::CreateFresh);
  const std::vector<uint8_t> header(vz::kRecordingHeaderBytes, 0);
  f.Write(header.data(), header.size());
  AppendFrames(f);
}

SysConfiguration Config() {
  SysConfiguration cfg{};
  for (auto& table : cfg.Calibration) {
    for (auto& e : table) e.koef = 1000;
  }
  cfg.Calibration[0][0].sdvig = 30;
  cfg.DopChan.DopKoef = 1000;
  cfg.DopChan.DopVklKorr = 1;
  cfg.DopChan.NomZazor = 4000;
  cfg.DopChan.ParamKorr1 = 500;
  cfg.DopChan.ParamKorr2 = 4000;
  return cfg;
}

void BM_StopToAnalysisPicture(benchmark::State& state) {
  vz::MessageRecorder quiet;
  CurrentChannelLayout = HardwareRecord{};
  CurrentChannelLayout.LayoutByte = 2;
  const HardwareRecord hardware{0, 1, 31, 2, 1, 1, 150};
  const vz::RecordingLayout layout = vz::CurrentRecordingLayout(hardware);

  CAcquisition acquisition;
  if (!acquisition.OpenTempFile()) {
    state.SkipWithError("cannot create the temporary recording");
    return;
  }
  acquisition.CloseTempFile(false);
  const auto tempPath = vz::MapPath(acquisition.m_TempFileName);
  WriteRecording(tempPath);
  acquisition.m_pTempFile->Open(tempPath, BinaryFile::Mode::OpenReadWrite);
  const SysConfiguration cfg = Config();
  const double before = PeakMiB();

  for (auto _ : state) {
    // As "Стоп" runs them: the fit's compression worked out first, the
    // display file made with the processing and kept by the fit.
    const uint64_t frames = (kRecordingBytes - vz::kRecordingHeaderBytes) / layout.FrameBytes();
    const int compression = vz::FitCompression(frames, 770);
    vz::DisplayDataAhead ahead(acquisition, compression);
    vz::ProcessRecord(acquisition, layout, cfg, cfg, nullptr, {}, false);
    vz::CompressData(acquisition, compression, true, {});
    benchmark::DoNotOptimize(acquisition.m_pCompDataFile->Length());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
  state.counters["peak_MiB"] = PeakMiB();
  state.counters["peak_growth_MiB"] = PeakMiB() - before;
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
  acquisition.CloseTempFile(true);
  acquisition.CloseSecondTempFile(true);
  acquisition.m_pCompDataFile.reset();
}

BENCHMARK(BM_StopToAnalysisPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference of the two above: a warm sequential read of a recording of
// the same size (read once before the runs, so it comes from the page cache),
// in pieces of 4 MiB.
void BM_WarmSequentialRead(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vz_bench_read_" + std::to_string(::getpid()) + ".vrn");
  WriteRecording(path);
  std::vector<char> piece(4 << 20);
  auto readAll = [&] {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return uint64_t{0};
    uint64_t total = 0;
    while (const size_t n = std::fread(piece.data(), 1, piece.size(), f)) total += n;
    std::fclose(f);
    return total;
  };
  readAll();
  for (auto _ : state) benchmark::DoNotOptimize(readAll());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WarmSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StopOnTheMainFrame(benchmark::State& state) {
  vz::MessageRecorder quiet;
  // 15 main channel pairs and the additional channel.
  const HardwareRecord hardware = bench::BoardRecord(32);
  CurrentChannelLayout = hardware;

  // The start-up: the windows as a fresh profile restores them, the board
  // set up, analysis mode; a main window of an operator's size.
  auto frame = std::make_unique<CMainFrame>();
  if (frame->OnCreate() != 0) {
    state.SkipWithError("the main window cannot be created");
    return;
  }
  frame->m_pConfigurationDlg->m_HardwareRecord = hardware;
  frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
  frame->RestoreWindows();
  if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
  UnwDisplayConfig traces{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
  for (auto& t : traces.TimeFragment.ActiveTraces) t = {1, 1};
  frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  frame->resize(1600, 1000);
  frame->show();
  frame->OnAnalysisMode();
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  if (!sweep) {
    state.SkipWithError("no time sweep");
    return;
  }
  sweep->showNormal();
  sweep->resize(1200, 700);
  QCoreApplication::processEvents();
  CAcquisition& acq = *frame->m_pAcquisition;
  double before = 0.0;

  for (auto _ : state) {
    state.PauseTiming();
    // "Старт" and a recording of 100 MiB behind the header it wrote.
    frame->OnStart();
    if (!frame->m_bAcquiring || !acq.m_pTempFile || !acq.m_pTempFile->IsOpen()) {
      state.SkipWithError("the recording cannot start");
      break;
    }
    acq.m_pTempFile->Seek(static_cast<int64_t>(vz::kRecordingHeaderBytes));
    AppendFrames(*acq.m_pTempFile);
    QCoreApplication::processEvents();
    if (before == 0.0) before = PeakMiB();
    state.ResumeTiming();

    frame->OnStop();

    state.PauseTiming();
    benchmark::DoNotOptimize(sweep->Canvas().constBits());
    if (!frame->m_bAnalysisMode || !acq.m_pSecondTempFile ||
        acq.m_pSecondTempFile->Length() != static_cast<int64_t>(kRecordingBytes) || !acq.m_pCompDataFile ||
        acq.m_pCompDataFile->Length() <= static_cast<int64_t>(vz::kRecordingHeaderBytes)) {
      state.SkipWithError("Stop did not leave the processed and decimated files");
      break;
    }
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
  state.counters["peak_MiB"] = PeakMiB();
  state.counters["peak_growth_MiB"] = PeakMiB() - before;
  state.counters["compression"] = sweep->DlgBar().m_nCompression;
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
  frame.reset();
}
BENCHMARK(BM_StopOnTheMainFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  bench::TempFolder folder("vz_bench_analysis_");
  return bench::RunWindowBenchmarks(argc, argv, folder);
}
