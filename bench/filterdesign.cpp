// Time of the filter designs at the program's defaults (150 kHz, 16 channels,
// averaging length 3): the main low-pass, the additional-channel low-pass,
// a high-pass, a band-pass, and the whole record as the settings apply it.
//
// With VZ_FILTER_DESIGNS naming a file of designs, one a line
// (HIGH_ON HIGH_HZ LOW_ON LOW_HZ CHANNELS RATE_KHZ COMPRESS), BM_ListedDesigns
// designs all of them once per iteration (bench/filterdesign_vs_scipy.py
// writes such a file and times scipy.signal.remez on the same designs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Shared body of the single-filter benchmarks. The recorder has to live through the loop: a
// message it collected from the designs marks the run as failed afterwards, so a time is not
// reported as good for a design that complained.
void Run(benchmark::State& state, bool hpOn, double hp, bool lpOn, double lp) {
  vz::MessageRecorder quiet;
  const vz::FilterDesignInputs in = Inputs();
  static double coeffs[kFilterMaxTaps];
  // Keeps the length of the last design for the counter; the inputs do not change, so one value
  // stands for the run.
  int taps = 0;
  for (auto _ : state) {
    taps = vz::DesignFilter(&in, coeffs, hpOn, hp, lpOn, lp).taps;
    benchmark::DoNotOptimize(coeffs);
  }
  state.counters["taps"] = taps;
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
}

// The high-pass switch and cut-off come first, then the low-pass pair: here only the low-pass is
// on, at 180.
void BM_DefaultLowPass(benchmark::State& state) { Run(state, false, 10, true, 180); }
void BM_AdditionalLowPass(benchmark::State& state) { Run(state, false, 15, true, 15); }
void BM_HighPass(benchmark::State& state) { Run(state, true, 10, false, 180); }
void BM_BandPass(benchmark::State& state) { Run(state, true, 10, true, 180); }

void BM_DefaultRecord(benchmark::State& state) {
  vz::MessageRecorder quiet;
  const vz::FilterDesignInputs in = Inputs();
  static FilterDesign rec;
  for (auto _ : state) {
    // The settings are written again in every pass, so each design starts from the same values
    // even if the call alters the record.
    rec.LowPassVkl = 1;
    rec.LowFPassV = 180;
    rec.HighPassVkl = 0;
    rec.ZazorPassVkl = 1;
    rec.ZazorPassV = 15;
    vz::DesignFilters(rec, &in);
    benchmark::DoNotOptimize(rec.MainCoeffs);
  }
}

struct Listed {
  vz::FilterDesignInputs inputs;
  bool hpOn = false;
  double hp = 0;
  bool lpOn = false;
  double lp = 0;
};

// Lines that do not begin with seven readable numbers, blank ones included, are skipped, and a
// file that cannot be opened gives an empty list. "0 10 1 180 16 150 3" becomes a low-pass at 180
// for 16 channels, 150 kHz and averaging length 3.
std::vector<Listed> ReadDesigns(const char* path) {
  std::vector<Listed> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Listed d;
    // Read as integers so that any nonzero number switches the filter on; reading straight into a
    // bool would reject a 2.
    int hpOn = 0;
    int lpOn = 0;
    if (s >> hpOn >> d.hp >> lpOn >> d.lp >> d.inputs.dataChannels >> d.inputs.rateKhz >>
        d.inputs.compress) {
      d.hpOn = hpOn != 0;
      d.lpOn = lpOn != 0;
      out.push_back(d);
    }
  }
  return out;
}

// The time is for the whole list; divide it by the "designs" counter for the mean per design. The
// list is borrowed and must outlive the run.
void BM_ListedDesigns(benchmark::State& state, const std::vector<Listed>* designs) {
  vz::MessageRecorder quiet;
  static double coeffs[kFilterMaxTaps];
  for (auto _ : state) {
    for (const Listed& d : *designs) {
      vz::DesignFilter(&d.inputs, coeffs, d.hpOn, d.hp, d.lpOn, d.lp);
      benchmark::DoNotOptimize(coeffs);
    }
  }
  state.counters["designs"] = static_cast<double>(designs->size());
  if (!quiet.Texts().empty()) state.SkipWithError(quiet.Texts()[0].c_str());
}

}  // namespace

BENCHMARK(BM_DefaultLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdditionalLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultRecord)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  static std::vector<Listed> listed;
  if (const char* path = std::getenv("VZ_FILTER_DESIGNS")) {
    listed = ReadDesigns(path);
    // Covers both an unreadable file and one without a valid line.
    if (listed.empty()) {
      std::fprintf(stderr, "no designs in %s\n", path);
      return 2;
    }
    // Registered here because the list is known only at run time; it must happen before the
    // benchmarks are run.
    benchmark::RegisterBenchmark("BM_ListedDesigns", BM_ListedDesigns, &listed)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever remains is a mistyped option
  // and ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
