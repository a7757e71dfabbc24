// The processing of a recording for analysis, as "Стоп" runs it: the whole
// temporary recording transformed into the processed display file, then the
// decimated display file fitted into a time sweep 770 pixels wide. The
// recording is the largest one can be (100 MiB); the files lie on disk in a
// temporary folder. Reports the time per run, MiB of recording per second
// and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/dataprocessing.h"
#include "processing/decimation.h"

namespace {

constexpr uint64_t kRecordingBytes = uint64_t{100} << 20;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

struct Folder {
  std::filesystem::path path;
  Folder() {
    path = std::filesystem::temp_directory_path() /
           ("vz_bench_analysis_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A recording of 100 MiB: the header and frames of a noisy signal.
void WriteRecording(const std::filesystem::path& file) {
  BinaryFile f;
  f.Open(file, BinaryFile::Mode::CreateTruncate);
  const std::vector<uint8_t> header(vz::kRecordingHeaderBytes, 0);
  f.Write(header.data(), header.size());
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> v(-3000, 3000);
  std::vector<int16_t> piece(1 << 19);
  uint64_t left = kRecordingBytes - header.size();
  while (left > 0) {
    for (auto& s : piece) s = static_cast<int16_t>(v(rng));
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size() * 2));
    f.Write(piece.data(), n);
    left -= n;
  }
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
  Folder folder;
  // The program's drive folders lie in the temporary folder.
  ::setenv("VERLUNRZ_HOME", folder.path.c_str(), 1);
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
    vz::ProcessRecord(acquisition, layout, cfg, cfg, nullptr, {}, false);
    const uint64_t frames = (kRecordingBytes - vz::kRecordingHeaderBytes) / layout.FrameBytes();
    vz::CompressData(acquisition, vz::FitCompression(frames, 770), true, {});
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

}  // namespace

BENCHMARK_MAIN();
