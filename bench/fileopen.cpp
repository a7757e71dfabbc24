// Opening a recording of the largest size there can be (100 MiB) with
// "Открыть" on the main window (offscreen), to its analysis picture: the
// file read and checked whole, the temporary and raw data files written,
// the header put into force, the recording processed, the time sweep's
// display data decimated and the analysis paint of the time sweep and of
// complex plane 1 with every trace switched on.
// - BM_CopyRecording: a read of the whole file into one buffer and a write
//   of it to another file, the yardstick;
// - BM_OpenRecording: the open; its counter "times_copy" is its time over
//   the best copy time measured in the same run (the target is at most 3).
// The files lie on disk in a temporary folder. Reports milliseconds per
// run and MiB of recording per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/vxdtest.h"
#include "app/recordingopen.h"
#include "app/ui/mainfrm.h"
#include "bench/benchrecords.h"
#include "bench/benchwindow.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "settings/ui/configurationdlg.h"

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kRecordingBytes = uint64_t{100} << 20;

bench::TempFolder* g_folder = nullptr;
double g_bestCopySeconds = std::numeric_limits<double>::infinity();

fs::path RecordingPath() { return g_folder->path / "recording.vrn"; }

// The read-and-write copy of a file through one buffer.
bool CopyOnce(const fs::path& from, const fs::path& to) {
  std::vector<uint8_t> bytes;
  if (!vz::ReadWholeFile(from, bytes)) return false;
  BinaryFile out;
  return out.Open(to, BinaryFile::Mode::CreateFresh) && out.Write(bytes.data(), bytes.size());
}

double TimeCopy() {
  const auto start = std::chrono::steady_clock::now();
  if (!CopyOnce(RecordingPath(), g_folder->path / "copy.vrn")) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CopyRecording(benchmark::State& state) {
  if (!fs::exists(RecordingPath())) {
    state.SkipWithError("no recording");
    return;
  }
  for (auto _ : state) {
    const double s = TimeCopy();
    if (s < 0) {
      state.SkipWithError("the copy failed");
      break;
    }
    g_bestCopySeconds = std::min(g_bestCopySeconds, s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
}

void BM_OpenRecording(benchmark::State& state) {
  vz::MessageRecorder quiet;
  const HardwareRecord hardware = bench::BoardRecord(32);  // 15 main channel pairs and the additional one
  CurrentChannelLayout = hardware;
  auto frame = std::make_unique<CMainFrame>();
  if (frame->OnCreate() != 0) {
    state.SkipWithError("the main window cannot be created");
    return;
  }
  vz::DisplayHost::SetFrame(frame.get());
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
  if (!frame->m_pTimeUnwrapper) {
    state.SkipWithError("no time sweep");
    return;
  }
  frame->m_pTimeUnwrapper->showNormal();
  frame->m_pTimeUnwrapper->resize(1200, 700);
  QCoreApplication::processEvents();

  // A recording of 100 MiB: the header of the program's set-up and noise.
  {
    BinaryFile f;
    if (!f.Open(RecordingPath(), BinaryFile::Mode::CreateFresh) ||
        !frame->m_pAcquisition->WriteVrnHeader(1, &f)) {
      state.SkipWithError("the recording cannot be written");
      return;
    }
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> v(-3000, 3000);
    std::vector<int16_t> piece(1 << 19);
    uint64_t left = kRecordingBytes - CAcquisition::GetVrnHeaderSize();
    while (left > 0) {
      for (auto& s : piece) s = static_cast<int16_t>(v(rng));
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size() * 2));
      f.Write(piece.data(), n);
      left -= n;
    }
  }
  // The yardstick in the same run, when its own benchmark was not run.
  for (int i = 0; i < 3; ++i) g_bestCopySeconds = std::min(g_bestCopySeconds, TimeCopy());
  vz::DisplayHost::SetFileDialogHook([](bool, const std::string&) { return RecordingPath().string(); });

  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame->OnFileOpen();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    benchmark::DoNotOptimize(frame->m_pTimeUnwrapper->Canvas().constBits());
    CAcquisition& acq = *frame->m_pAcquisition;
    if (!frame->m_bOpenedFile || !acq.m_pSecondTempFile ||
        acq.m_pSecondTempFile->Length() != static_cast<int64_t>(kRecordingBytes)) {
      state.SkipWithError("the recording was not opened");
      break;
    }
    frame->m_bOpenedFile = 0;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordingBytes));
  state.counters["copy_ms"] = g_bestCopySeconds * 1000;
  if (state.iterations() > 0)
    state.counters["times_copy"] = total / static_cast<double>(state.iterations()) / g_bestCopySeconds;
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
  vz::DisplayHost::SetFileDialogHook(nullptr);
  vz::DisplayHost::SetFrame(nullptr);
  frame.reset();
}

BENCHMARK(BM_OpenRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  bench::TempFolder folder("vz_bench_fileopen_");
  g_folder = &folder;
  return bench::RunWindowBenchmarks(argc, argv, folder);
}
