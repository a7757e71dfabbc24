// Time to fill the C-scan table (65,537 entries) from a scheme file, as
// the time sweep does when its C-scan starts: the file read and checked,
// then the table filled. Schemes of 1,024, 4,096 and 65,536 pegs (the most
// a file may hold), pegs spread over 0..1 in the order the program writes
// them (by position) and in random order, a linear and an HSL method.
// The time column is milliseconds per fill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "displays/colorscheme.h"

namespace {

std::filesystem::path SchemeFile(int pegs, uint32_t method, bool sorted) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> where(0.0f, 1.0f);
  std::vector<CPeg> list;
  for (int i = 0; i < pegs; ++i) list.push_back({static_cast<COLORREF>(random() & 0xFFFFFF), where(random), 0});
  if (sorted) std::sort(list.begin(), list.end(), [](const CPeg& a, const CPeg& b) { return a.position < b.position; });
  // The file image: header, then the pegs in the order given.
  std::vector<uint8_t> bytes = vz::SerializeScheme(CGradient{});
  auto put = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(20, method);
  put(24, static_cast<uint32_t>(pegs));
  for (const CPeg& p : list) {
    uint32_t bits;
    std::memcpy(&bits, &p.position, 4);
    bytes.resize(bytes.size() + 8);
    put(bytes.size() - 8, p.colour);
    put(bytes.size() - 4, bits);
  }
  const auto path = std::filesystem::temp_directory_path() /
                    ("bench_cscan_" + std::to_string(pegs) + "_" + std::to_string(method) + "_" +
                     std::to_string(sorted) + ".cip");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

void FillFromFile(benchmark::State& state) {
  const int pegs = static_cast<int>(state.range(0));
  const auto method = static_cast<uint32_t>(state.range(1));
  const auto path = SchemeFile(pegs, method, state.range(2) != 0);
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
    ->ArgsProduct({{1024, 4096, 65536}, {CGradient::Linear, CGradient::HslShortest}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
