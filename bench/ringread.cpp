// Cost of one timer tick's ring read (CAcquisition::ReadBoardData) against
// the simulated board in its deterministic mode: per tick the board writes
// what it writes in 1 ms (150 samples at 150 kHz) or, for a slow tick, in
// 10 ms; the read takes those frames and hands out the packet.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "acquisition/vxdtest.h"
#include "bench/benchrecords.h"
#include "board/lcompsim.h"
#include "platform/message.h"
#include "platform/paths.h"

namespace {

lcomp::ISimulator* Simulator() {
  static void* lib = ::dlopen((vz::ProgramDir() / lcomp::kLibraryFileName).c_str(),
                              RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  auto fn = reinterpret_cast<lcomp::SimulatorFn>(::dlsym(lib, lcomp::kSimulatorName));
  return fn ? fn() : nullptr;
}

void BM_ReadBoardData(benchmark::State& state) {
  const int nch = static_cast<int>(state.range(0));
  const uint64_t samplesPerTick = static_cast<uint64_t>(state.range(1));
  lcomp::ISimulator* sim = Simulator();
  if (!sim) {
    state.SkipWithError("liblcomp.so not found beside the benchmark");
    return;
  }
  sim->Reset();
  sim->Configure("deterministic", "1");
  sim->Configure("signal", "ramp");
  vz::MessageRecorder quiet;
  CAcquisition acq;
  const HardwareRecord record = bench::BoardRecord(nch);
  if (!acq.InitBoard(record)) {
    state.SkipWithError("board set-up failed");
    return;
  }
  acq.StartBoard();
  acq.BeginRingReading();
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim->Advance(samplesPerTick);
    state.ResumeTiming();
    const DataPacket packet = acq.ReadBoardData();
    frames += packet.count;
    benchmark::DoNotOptimize(&packet);
  }
  state.counters["frames/tick"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  if (acq.LostFrames() != 0) state.SkipWithError("frames were lost");
  sim->Reset();
}

BENCHMARK(BM_ReadBoardData)
    ->ArgNames({"nch", "samples"})
    ->Args({32, 150})
    ->Args({10, 150})
    ->Args({6, 150})
    ->Args({32, 1500})
    ->Args({6, 1500});

}  // namespace

BENCHMARK_MAIN();
