// Time of one paint of the time sweep on a 1920 x 1080 client area:
// a live paint with all 32 traces active and threshold-coloured segments
// (a signal that crosses both thresholds, and values over the whole range,
// so that every trace sweeps its row from top to bottom), and an analysis
// paint of the decimated display data of a 100 MiB
// recording (the display file read from disk at each paint, one window
// width of frames). The time column is milliseconds per paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/unwdisplayconfig.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr int kD = 16;

SysConfiguration Config() {
  SysConfiguration s{};
  auto& p = s.Porogi;
  p.PrPorogVkl = 1;
  p.bVklSignalize = 1;
  p.PrPorogX = 100;
  p.PrPorogY = 125;
  p.PrPorogX2 = 200;
  p.PrPorogY2 = 250;
  p.PorogColor1 = p.PorogColor2 = 0x00FFFF;
  p.PorogColor3 = p.PorogColor4 = 0x0000FF;
  p.IsPorogColor = 1;
  return s;
}

UnwDisplayConfig Display() {
  UnwDisplayConfig d{};
  for (auto& t : d.TimeFragment.ActiveTraces) t = {1, 1};
  d.TimeFragment.BackColor = 0x202020;
  for (int i = 0; i < 16; ++i) d.ChanColors[i] = 0x00FF00 + 0x100000 * i;
  return d;
}

struct Setup {
  bool analysis = false;
  UnwDisplayConfig display = Display();
  SysConfiguration sys = Config();
  std::unique_ptr<ProcessedBlock> block = std::make_unique<ProcessedBlock>();
  std::filesystem::path file;
  int64_t fileFrames = 0, recordFrames = 0;

  Setup() {
    auto& th = vz::TimeSweepHooks();
    th.getDisplaySettings = [this](UnwDisplayConfig& out) { out = display; return true; };
    th.hasFrame = [] { return true; };
    th.analysisMode = [this] { return analysis; };
    th.recording = [this] { return !analysis; };
    th.sampleCount = [] { return 0; };
    th.displayFileFrames = [this] { return fileFrames; };
    auto& dh = vz::DisplayHooks();
    dh.getSysConfig = [this](SysConfiguration& out) { out = sys; return true; };
    dh.getLastBlock = [this](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
    dh.waitIndicator = [](int) {};
    dh.startOutputs = [] {};
    dh.processedFileFrames = [this] { return recordFrames; };
    dh.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int) -> int {
      std::ifstream f(file, std::ios::binary);
      f.seekg(offset);
      f.read(static_cast<char*>(dest), bytes);
      return static_cast<int>(f.gcount() / (6 * kD));
    };
  }
};

void LivePaint(benchmark::State& state, bool fullScale) {
  Setup s;
  CTimeUnwrapper sweep;
  sweep.show();
  sweep.Client()->setFixedSize(1920, 1080);
  sweep.adjustSize();
  QApplication::processEvents();
  sweep.DlgBar().m_nCompression = 1;
  sweep.ResetData();
  sweep.NotifyNewData();
  // At most a full block: 49152 values are 1024 frames of 16 channels.
  const int frames = std::min(static_cast<int>(state.range(0)), kBlockValues / (3 * kD));
  s.block->count = static_cast<uint32_t>(frames);
  int phase = 0;
  uint32_t noise = 12345;
  for (auto _ : state) {
    state.PauseTiming();
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < kD; ++c) {
        if (fullScale) {
          for (int k = 0; k < 2; ++k) {
            noise = noise * 1103515245u + 12345u;
            s.block->values[(f * kD + c) * 3 + k] = static_cast<int16_t>(noise >> 16);
          }
          continue;
        }
        const int v = ((phase + f) * 37 + c * 511) % 4000 - 2000;  // crosses both thresholds
        s.block->values[(f * kD + c) * 3] = static_cast<int16_t>(v);
        s.block->values[(f * kD + c) * 3 + 1] = static_cast<int16_t>(-v);
      }
    phase += frames;
    state.ResumeTiming();
    sweep.NotifyNewData();
  }
}
BENCHMARK_CAPTURE(LivePaint, thresholds, false)->Arg(4)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LivePaint, full_scale, true)->Arg(1024)->Unit(benchmark::kMillisecond);

void AnalysisPaint(benchmark::State& state) {
  Setup s;
  s.analysis = true;
  // 100 MiB of processed frames (96 bytes each), fitted into the window at
  // the largest compression, 500: two display frames per 1000 raw frames.
  s.recordFrames = 100LL * 1024 * 1024 / (6 * kD);
  s.fileFrames = 2 * (s.recordFrames / 1000);
  s.file = std::filesystem::temp_directory_path() / "vz-bench-compdata.bin";
  {
    std::vector<int16_t> frames(static_cast<size_t>(s.fileFrames) * 3 * kD);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 7919) % 6000 - 3000);
    std::ofstream(s.file, std::ios::binary)
        .write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 2));
  }
  CTimeUnwrapper sweep;
  sweep.show();
  sweep.Client()->setFixedSize(1920, 1080);
  sweep.adjustSize();
  QApplication::processEvents();
  sweep.DlgBar().m_nCompression = 500;
  sweep.DlgBar().m_nFragment = 40000;
  sweep.m_nScrollPos = 0;
  for (auto _ : state) sweep.RedrawNow();
  std::filesystem::remove(s.file);
}
BENCHMARK(AnalysisPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("VERLUNRZ_HOME")) {
    static std::string home = (std::filesystem::temp_directory_path() / "vz-bench-home").string();
    std::filesystem::create_directories(home);
    ::setenv("VERLUNRZ_HOME", home.c_str(), 1);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
