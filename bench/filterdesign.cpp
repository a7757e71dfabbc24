// Time of the filter designs at the program's defaults (150 kHz, 16 channels,
// averaging length 3): the main low-pass, the additional-channel low-pass,
// a high-pass, a band-pass, and the whole record as the settings apply it.
#include <benchmark/benchmark.h>

#include "platform/message.h"
#include "processing/filterdesign.h"

namespace {

vz::FilterDesignInputs Inputs() {
  vz::FilterDesignInputs in;
  in.dataChannels = 16;
  in.rateKhz = 150;
  in.compress = 3;
  return in;
}

void Run(benchmark::State& state, bool hpOn, double hp, bool lpOn, double lp) {
  vz::MessageRecorder quiet;
  const vz::FilterDesignInputs in = Inputs();
  static double coeffs[kFilterMaxTaps];
  int taps = 0;
  for (auto _ : state) {
    taps = vz::DesignFilter(&in, coeffs, hpOn, hp, lpOn, lp).taps;
    benchmark::DoNotOptimize(coeffs);
  }
  state.counters["taps"] = taps;
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
}

void BM_DefaultLowPass(benchmark::State& state) { Run(state, false, 10, true, 180); }
void BM_AdditionalLowPass(benchmark::State& state) { Run(state, false, 15, true, 15); }
void BM_HighPass(benchmark::State& state) { Run(state, true, 10, false, 180); }
void BM_BandPass(benchmark::State& state) { Run(state, true, 10, true, 180); }

void BM_DefaultRecord(benchmark::State& state) {
  vz::MessageRecorder quiet;
  const vz::FilterDesignInputs in = Inputs();
  static FilterDesign rec;
  for (auto _ : state) {
    rec.LowPassVkl = 1;
    rec.LowFPassV = 180;
    rec.HighPassVkl = 0;
    rec.ZazorPassVkl = 1;
    rec.ZazorPassV = 15;
    vz::DesignFilters(rec, &in);
    benchmark::DoNotOptimize(rec.MainCoeffs);
  }
}

BENCHMARK(BM_DefaultLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdditionalLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
