// Complex-plane painting: a live paint of one processed block (a quiet
// figure, and values over the whole range, new at every paint, so that the
// trace crosses the plane at every step), and the analysis picture of the
// span of a 100 MiB recording, on a 1920 x 1080 window. The time column is
// the time of one paint, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr int kChannels = 16;
// A frame is three 16-bit values for each of 16 channels: 48 values, 96 bytes.
constexpr int kFrameValues = 3 * kChannels;

// Puts one plane window on in-memory data. The display hooks are global and their lambdas hold
// `this`, so the object must stay where it is, and only one may exist at a time.
struct PlaneSetup {
  std::unique_ptr<CUnwConfigDlg> sheet = std::make_unique<CUnwConfigDlg>();
  std::unique_ptr<ProcessedBlock> block = std::make_unique<ProcessedBlock>();
  SysConfiguration cfg;
  std::unique_ptr<CCexUnwrapper> plane;

  PlaneSetup() {
    sheet->Pages().CexWindows[0].MainChannel = 1;
    for (uint32_t& c : sheet->Pages().ChanColors) c = 0x00FF00;
    sheet->GatherDisplaySettings();
    vz::DisplayHost::SetDisplaySheet(sheet.get());
    vz::DisplayHost::SetHostPresent(true);
    cfg.Porogi.bVkl = 1;
    cfg.Porogi.FirstAngle = 90;
    cfg.Porogi.LastAngle = 30;
    cfg.Porogi.Radius = 500;
    cfg.Porogi.Radius2 = 1500;
    cfg.Porogi.bVklSignalize = 1;
    auto& h = vz::DisplayHooks();
    h.getSysConfig = [this](SysConfiguration& c) { c = cfg; return true; };
    h.channelCount = [](int kind) { return kind == 0 ? 31 : (kind == 1 ? kChannels : kChannels - 1); };
    // Copies the whole block, so whatever a benchmark writes into `block` is what the next call
    // hands over.
    h.getLastBlock = [this](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
    h.waitIndicator = [](int) {};
    h.startOutputs = [] {};
    // Created only after the sheet and the hooks are in place, so that they are there for whatever
    // the window asks while it is built and shown.
    plane = std::make_unique<CCexUnwrapper>(1);
    plane->Client()->setFixedSize(1920, 1080);
    plane->show();
    QApplication::processEvents();
  }
  ~PlaneSetup() {
    // The window goes first, while its hooks and sheet still exist. The hooks are then replaced
    // because they point into this object, and the sheet pointer is cleared before the sheet
    // itself is destroyed.
    plane.reset();
    vz::DisplayHooks() = vz::DisplayServices{};
    vz::DisplayHost::SetDisplaySheet(nullptr);
  }
};

void BM_LivePaintOneBlock(benchmark::State& state) {
  PlaneSetup s;
  const int frames = static_cast<int>(state.range(0));
  s.block->count = static_cast<uint32_t>(frames);
  for (int i = 0; i < frames; ++i) {
    s.block->values[i * kFrameValues] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    s.block->values[i * kFrameValues + 1] = static_cast<int16_t>(8000 * std::cos(i * 0.07));
  }
  s.plane->NotifyNewData();  // the first paint after creation clears
  for (auto _ : state) s.plane->NotifyNewData();
}
BENCHMARK(BM_LivePaintOneBlock)->Arg(16)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_LivePaintOneBlockFullScale(benchmark::State& state) {
  PlaneSetup s;
  const int frames = static_cast<int>(state.range(0));
  s.block->count = static_cast<uint32_t>(frames);
  uint32_t noise = 12345;
  auto fill = [&] {
    for (int i = 0; i < frames; ++i)
      for (int k = 0; k < 2; ++k) {
        // The unsigned product wraps modulo 2^32 by design, and the upper half is taken because
        // the low bits of such a generator repeat quickly. From 12345 the first step gives
        // 3554416254, whose upper half 54236 becomes -11300 as a signed value.
        noise = noise * 1103515245u + 12345u;
        s.block->values[i * kFrameValues + k] = static_cast<int16_t>(noise >> 16);
      }
  };
  fill();
  s.plane->NotifyNewData();
  for (auto _ : state) {
    state.PauseTiming();
    // `noise` carries on from the last fill, so each paint gets different values; the pause keeps
    // the filling out of the time.
    fill();
    state.ResumeTiming();
    s.plane->NotifyNewData();
  }
}
BENCHMARK(BM_LivePaintOneBlockFullScale)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_AnalysisPaint100MiB(benchmark::State& state) {
  PlaneSetup s;
  // 104857600 bytes / 96 gives 1092266 whole frames; the 64 bytes left over are dropped.
  const int64_t frames = (100ll << 20) / (2 * kFrameValues);
  std::vector<int16_t> recording(static_cast<size_t>(frames) * kFrameValues);
  for (int64_t i = 0; i < frames; ++i) {
    recording[i * kFrameValues] = static_cast<int16_t>(9000 * std::sin(i * 0.0007));
    recording[i * kFrameValues + 1] = static_cast<int16_t>(9000 * std::cos(i * 0.0011));
  }
  auto& h = vz::DisplayHooks();
  h.timeSweepSpan = [frames] { return std::pair<int32_t, int32_t>{0, static_cast<int32_t>(frames)}; };
  h.analysisFileReadable = [] { return true; };
  h.analysisSourceCompression = [] { return 500; };
  // Serves file reads from memory. Offset and length are in bytes, the result in whole frames: 960
  // bytes asked for 480 before the end copies 480 and returns 5.
  h.openTempFileForReading = [&](void* dest, int64_t offset, int64_t bytes, int) {
    const int64_t have = static_cast<int64_t>(recording.size()) * 2 - offset;
    const int64_t n = std::min(bytes, have);
    std::memcpy(dest, reinterpret_cast<const char*>(recording.data()) + offset, static_cast<size_t>(n));
    return static_cast<int>(n / (2 * kFrameValues));
  };
  s.plane->m_bPeakToPeak = 1;
  for (auto _ : state) s.plane->DrawAnalysis(s.plane->ClientRect());
}
BENCHMARK(BM_AnalysisPaint100MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform when constructed. A value already set
  // is kept, so the run can also use a real screen.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
