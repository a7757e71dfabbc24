// Fragment-window painting on a 1920 x 1080 window with every trace of the
// sixteen data channels shown: a live paint of a full block in the sweep and
// in the strip-chart phase (each also with a signal over the whole range,
// the most the traces can cover), and the analysis picture of a span of a
// quarter of a million frames, read and decimated anew at every paint. The
// time column is the time of one paint, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "displays/ui/displayhost.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/unwdisplayconfig.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr int kChannels = 16;
constexpr int kFrameValues = 3 * kChannels;

struct FragmentSetup {
  std::unique_ptr<ProcessedBlock> block = std::make_unique<ProcessedBlock>();
  UnwDisplayConfig display{};
  SysConfiguration cfg;
  bool analysis = false;
  std::vector<int16_t> recording;
  std::unique_ptr<CFragmentUnwrapper> window;

  explicit FragmentSetup(bool analysisMode) : analysis(analysisMode) {
    for (auto& t : display.TimeFragment.ActiveTraces) t = {1, 1};
    for (auto& c : display.ChanColors) c = 0x00FF00;
    cfg.Porogi.PrPorogVkl = 1;
    cfg.Porogi.IsPorogColor = 1;
    cfg.Porogi.bVklSignalize = 1;
    cfg.Porogi.PrPorogY = 600;
    cfg.Porogi.PrPorogY2 = 1200;
    auto& f = vz::FragmentHooks();
    f.getDisplaySettings = [this](UnwDisplayConfig& out) { out = display; return true; };
    f.hasFrame = [] { return true; };
    f.analysisMode = [this] { return analysis; };
    f.sampleCount = [] { return 1; };
    f.readSample = [](int64_t) { return std::pair<int16_t, int16_t>(100, 200); };
    f.timeSweep = [](vz::TimeSweepView& v) {
      v = {0, 500, 500, 250};  // frames 0 .. 250000
      return true;
    };
    auto& h = vz::DisplayHooks();
    h.getSysConfig = [this](SysConfiguration& c) { c = cfg; return true; };
    h.channelCount = [](int kind) { return kind == 0 ? 31 : (kind == 1 ? kChannels : kChannels - 1); };
    h.getLastBlock = [this](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
    h.waitIndicator = [](int) {};
    h.startOutputs = [] {};
    h.analysisFileReadable = [] { return true; };
    h.processedFileFrames = [this] { return static_cast<int64_t>(recording.size() / kFrameValues); };
    h.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int) {
      const int64_t have = static_cast<int64_t>(recording.size()) * 2 - offset;
      const int64_t n = std::max<int64_t>(0, std::min(bytes, have));
      std::memcpy(dest, reinterpret_cast<const char*>(recording.data()) + offset, static_cast<size_t>(n));
      return static_cast<int>(n / (2 * kFrameValues));
    };
    window = std::make_unique<CFragmentUnwrapper>();
    window->show();
    window->Client()->setFixedSize(1920, 1080);
    window->adjustSize();
    QApplication::processEvents();
    window->DlgBar().m_nCompression = 1;
  }
  ~FragmentSetup() {
    window.reset();
    vz::DisplayHooks() = vz::DisplayServices{};
    vz::FragmentHooks() = vz::FragmentServices{};
  }
};

// A full block: as many frames of sixteen channels as a block holds; a
// sine of 6000 counts, or with `fullScale` values spread over the whole
// range, so that every trace sweeps its row from top to bottom.
void FillBlock(ProcessedBlock& b, int offset, bool fullScale = false) {
  const int frames = static_cast<int>(kBlockValues / kFrameValues);
  b.count = static_cast<uint32_t>(frames);
  uint32_t noise = 12345;
  auto next = [&noise] {
    noise = noise * 1103515245u + 12345u;
    return static_cast<int16_t>(noise >> 16);
  };
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < kChannels; ++c) {
      b.values[i * kFrameValues + 3 * c] =
          fullScale ? next() : static_cast<int16_t>(6000 * std::sin((i + offset) * 0.05 + c));
      b.values[i * kFrameValues + 3 * c + 1] =
          fullScale ? next() : static_cast<int16_t>(6000 * std::cos((i + offset) * 0.07 + c));
    }
}

// Arg: 0 sweep, 1 strip chart, 2 strip chart with a full-range signal,
// 3 sweep with a full-range signal.
void BM_LivePaintFullBlock(benchmark::State& state) {
  const bool sweep = state.range(0) == 0 || state.range(0) == 3;
  FragmentSetup s(false);
  FillBlock(*s.block, 0, state.range(0) >= 2);
  s.window->NotifyNewData();  // the first paint after creation clears
  // Strip chart: run the sweep to the right edge first.
  if (!sweep)
    while (!s.window->m_bScrolling) s.window->NotifyNewData();
  for (auto _ : state) {
    if (sweep && s.window->m_bScrolling) {
      state.PauseTiming();
      s.window->ResetData();
      s.window->NotifyNewData();
      state.ResumeTiming();
    }
    s.window->NotifyNewData();
  }
  const char* labels[] = {"sweep", "strip chart", "strip chart, full scale", "sweep, full scale"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_LivePaintFullBlock)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_AnalysisPaint(benchmark::State& state) {
  FragmentSetup s(true);
  const int64_t frames = 300000;
  s.recording.resize(static_cast<size_t>(frames) * kFrameValues);
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < kChannels; ++c) {
      s.recording[i * kFrameValues + 3 * c] = static_cast<int16_t>(9000 * std::sin(i * 0.0007 + c));
      s.recording[i * kFrameValues + 3 * c + 1] = static_cast<int16_t>(9000 * std::cos(i * 0.0011 + c));
    }
  for (auto _ : state) s.window->RedrawNow();
}
BENCHMARK(BM_AnalysisPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
