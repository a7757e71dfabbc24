// Time to fill the C-scan table (65,537 entries) from a scheme file, as
// the time sweep does when its C-scan starts: the file read and checked,
// then the table filled. Schemes of 1,024, 4,096 and 65,536 pegs (the most
// a file may hold), pegs spread over 0..1 in random order, each method
// family. The time column is milliseconds per fill.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "displays/colorscheme.h"

namespace {

std::filesystem::path SchemeFile(int pegs, uint32_t method) {
  CGradient g;
  g.SetInterpolation(method);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> where(0.0f, 1.0f);
  std::vector<CPeg> list;
  for (int i = 0; i < pegs; ++i) list.push_back({static_cast<COLORREF>(random() & 0xFFFFFF), where(random), 0});
  g.SetPegs(list);
  const auto path = std::filesystem::temp_directory_path() /
                    ("bench_cscan_" + std::to_string(pegs) + "_" + std::to_string(method) + ".cip");
  std::string error;
  vz::WriteSchemeFile(path, g, &error);
  return path;
}

void FillFromFile(benchmark::State& state) {
  const int pegs = static_cast<int>(state.range(0));
  const auto method = static_cast<uint32_t>(state.range(1));
  const auto path = SchemeFile(pegs, method);
  std::vector<COLORREF> table(vz::kCScanEntries);
  for (auto _ : state) {
    CGradient scheme;
    std::string error;
    if (!vz::ReadSchemeFile(path, scheme, &error)) state.SkipWithError(error.c_str());
    vz::FillCScanTable(scheme, table.data());
    benchmark::DoNotOptimize(table.data());
  }
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(FillFromFile)
    ->ArgsProduct({{1024, 4096, 65536}, {CGradient::Linear, CGradient::HslShortest}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
