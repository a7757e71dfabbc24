// Bar chart and gap window painting on 1920 x 1080 windows: a live paint of
// one full processed block (the same block at every paint, and a new block
// of values over the whole range at every paint, so that every bar moves
// by as much as it can), and the analysis picture, which shows the one
// frame at the centre of the span of a 100 MiB recording. The time column
// is the time of one paint, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "displays/ui/columnunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/ui/zazorunwrapper.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr int kChannels = 16;
constexpr int kFrameValues = 3 * kChannels;
constexpr int kFullBlockFrames = kBlockValues / kFrameValues;

struct Setup {
  std::unique_ptr<CUnwConfigDlg> sheet = std::make_unique<CUnwConfigDlg>();
  std::unique_ptr<ProcessedBlock> block = std::make_unique<ProcessedBlock>();
  SysConfiguration cfg;
  std::unique_ptr<CColumnUnwrapper> bars;
  std::unique_ptr<CZazorUnwrapper> gap;
  std::vector<int16_t> recording;

  Setup() {
    for (auto& t : sheet->Pages().TimeFragment.ActiveTraces) t = {1, 1};
    for (uint32_t& c : sheet->Pages().ChanColors) c = 0x00FF00;
    sheet->GatherDisplaySettings();
    vz::DisplayHost::SetDisplaySheet(sheet.get());
    vz::DisplayHost::SetHostPresent(true);
    auto& h = vz::DisplayHooks();
    h.getSysConfig = [this](SysConfiguration& c) { c = cfg; return true; };
    h.channelCount = [](int kind) { return kind == 0 ? 31 : (kind == 1 ? kChannels : kChannels - 1); };
    h.getLastBlock = [this](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
    block->count = kFullBlockFrames;
    for (int i = 0; i < kBlockValues; ++i) block->values[i] = static_cast<int16_t>(12000 * std::sin(i * 0.01));
    const int64_t frames = (100ll << 20) / (2 * kFrameValues);
    recording.resize(static_cast<size_t>(frames) * kFrameValues);
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<int16_t>(9000 * std::sin(i * 0.0007));
    h.timeSweepSpan = h.timeSweepMarkerSpan = [frames] {
      return std::pair<int32_t, int32_t>{0, static_cast<int32_t>(frames)};
    };
    h.analysisFileReadable = [] { return true; };
    h.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int) {
      const int64_t have = static_cast<int64_t>(recording.size()) * 2 - offset;
      const int64_t n = std::max<int64_t>(0, std::min(bytes, have));
      std::memcpy(dest, reinterpret_cast<const char*>(recording.data()) + offset, static_cast<size_t>(n));
      return static_cast<int>(n / (2 * kFrameValues));
    };
    bars = std::make_unique<CColumnUnwrapper>();
    bars->Client()->setFixedSize(1920, 1080);
    bars->show();
    gap = std::make_unique<CZazorUnwrapper>();
    gap->Client()->setFixedSize(1920, 1080);
    gap->show();
    QApplication::processEvents();
  }
  ~Setup() {
    bars.reset();
    gap.reset();
    vz::DisplayHooks() = vz::DisplayServices{};
    vz::DisplayHost::SetDisplaySheet(nullptr);
    vz::DisplayHost::SetHostPresent(false);
  }
};

// A new block of values over the whole range; the newest frame (the one
// the bars show) swings between the ends of the range.
void NewFullScaleBlock(ProcessedBlock& b, uint32_t& noise, bool& high) {
  for (int i = 0; i < kBlockValues; ++i) {
    noise = noise * 1103515245u + 12345u;
    b.values[i] = static_cast<int16_t>(noise >> 16);
  }
  high = !high;
  const size_t last = size_t(kFullBlockFrames - 1) * kFrameValues;
  for (int v = 0; v < kFrameValues; ++v) b.values[last + v] = high ? int16_t{-32768} : int16_t{0};
}

void BM_BarChartLivePaintFullBlock(benchmark::State& state) {
  Setup s;
  s.bars->NotifyNewData();  // the first paint after creation draws the background
  for (auto _ : state) s.bars->NotifyNewData();
}
BENCHMARK(BM_BarChartLivePaintFullBlock)->Unit(benchmark::kMillisecond);

// Live paints of blocks whose values swing over the whole range, a new
// block for each paint (made outside the timing).
template <class Window>
void PaintFullScaleBlocks(benchmark::State& state, Setup& s, Window* window) {
  window->NotifyNewData();  // the first paint after creation draws the background
  uint32_t noise = 12345;
  bool high = false;
  for (auto _ : state) {
    state.PauseTiming();
    NewFullScaleBlock(*s.block, noise, high);
    state.ResumeTiming();
    window->NotifyNewData();
  }
}

void BM_BarChartLivePaintFullScale(benchmark::State& state) {
  Setup s;
  PaintFullScaleBlocks(state, s, s.bars.get());
}
BENCHMARK(BM_BarChartLivePaintFullScale)->Unit(benchmark::kMillisecond);

void BM_GapLivePaintFullBlock(benchmark::State& state) {
  Setup s;
  s.gap->NotifyNewData();
  for (auto _ : state) s.gap->NotifyNewData();
}
BENCHMARK(BM_GapLivePaintFullBlock)->Unit(benchmark::kMillisecond);

void BM_GapLivePaintFullScale(benchmark::State& state) {
  Setup s;
  PaintFullScaleBlocks(state, s, s.gap.get());
}
BENCHMARK(BM_GapLivePaintFullScale)->Unit(benchmark::kMillisecond);

void BM_BarChartAnalysisPaintOneFrame(benchmark::State& state) {
  Setup s;
  UnwDisplayConfig cfg;
  s.sheet->GetDisplaySettings(cfg);
  QImage canvas(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter dc(&canvas);
    s.bars->DrawAnalysis(dc, cfg);
  }
}
BENCHMARK(BM_BarChartAnalysisPaintOneFrame)->Unit(benchmark::kMillisecond);

void BM_GapAnalysisPaintOneFrame(benchmark::State& state) {
  Setup s;
  QImage canvas(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter dc(&canvas);
    s.gap->DrawAnalysis(dc);
  }
}
BENCHMARK(BM_GapAnalysisPaintOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
