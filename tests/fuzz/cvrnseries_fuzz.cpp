// A folder of *.cvrn autosave parts: the series gathered around the part
// that is opened (and that part alone), and the series found for the
// database from its first part to the last one written. The input holds
// the part chosen as opened, the main-channel count to assume for a part
// whose header gives none, then up to six parts, each a 16-bit
// little-endian length and that many bytes (cut short at the end).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/cvrnheader.h"
#include "app/autosaveseries.h"
#include "app/recordingopen.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolder = "c:\\fuzzseries\\";
constexpr size_t kMaxParts = 6;

std::string PartName(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "C230101_1000%02zu.cvrn", i);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  if (size < 2) return 0;
  const size_t chosen = data[0];
  const int assumed = 1 + data[1] % 16;
  std::vector<std::vector<uint8_t>> parts;
  for (size_t at = 2; at + 2 <= size && parts.size() < kMaxParts;) {
    const size_t length = std::min<size_t>(data[at] | (size_t{data[at + 1]} << 8), size - at - 2);
    parts.emplace_back(data + at + 2, data + at + 2 + length);
    at += 2 + length;
  }
  if (parts.empty()) return 0;

  const fs::path folder = vz::MapPath(kFolder);
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  for (size_t i = 0; i < parts.size(); ++i) vz::fuzz::WriteInput(folder / PartName(i), parts[i].data(), parts[i].size());

  // Opening one part: alone, and with its series.
  const size_t opened = chosen % parts.size();
  const std::vector<uint8_t>& bytes = parts[opened];
  const int found = vz::CvrnPartMainChannels(bytes.data(), bytes.size());
  const int main = found >= 1 ? found : assumed;
  const size_t frameValues = 2 * static_cast<size_t>(main);
  const std::vector<int16_t> alone = vz::CvrnPartPoints(bytes.data(), bytes.size(), main);
  vz::fuzz::Require(alone.size() % frameValues == 0, "a part's points end in a partial frame");
  vz::fuzz::Require(bytes.size() < sizeof(CvrnHeader) || alone.size() * 2 <= bytes.size() - sizeof(CvrnHeader),
                    "more points than the part holds");
  vz::PointFramesToFrames(alone.data(), alone.size() / frameValues, main, 16);
  vz::CvrnSeries series;
  std::string error;
  if (vz::GatherCvrnSeries(folder / PartName(opened), bytes.data(), bytes.size(), main, series, error)) {
    vz::fuzz::Require(series.parts >= 1 && series.parts <= static_cast<int>(parts.size()), "parts miscounted");
    vz::fuzz::Require(series.points.size() == series.pointFrames * frameValues, "points and frames disagree");
    vz::fuzz::Require(fs::exists(series.first) && fs::exists(series.last), "the title names a part not there");
    vz::PointFramesToFrames(series.points.data(), series.pointFrames, main, 16);
  } else {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
  }

  // The database's walk from each part as the first one to the last part written.
  const size_t last = (chosen / parts.size()) % parts.size();
  for (size_t first = 0; first < parts.size(); ++first) {
    const std::vector<vz::SeriesPart> walked =
        vz::FindSeriesParts(kFolder + PartName(first), kFolder + PartName(last), main);
    vz::fuzz::Require(!walked.empty() && walked.size() <= parts.size(), "a walk outside the folder");
    for (const vz::SeriesPart& p : walked) {
      vz::fuzz::Require(p.points.size() % frameValues == 0, "a walked part ends in a partial frame");
      vz::fuzz::Require(p.readable || p.points.empty(), "points from an unreadable part");
    }
  }
  return 0;
}
