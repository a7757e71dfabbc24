/*
 * Rebuilds a finished autosave series from its folder and enters it into the database.
 * FindSeriesParts sorts the names, walks forward to the end of the series and then back to its
 * beginning, loading the points on the way back. EnterSeries takes that list, sums the defects and
 * writes the rows. Time order rests on the file names sorting in the order of recording.
 */
#include "app/autosaveseries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "acquisition/cvrnheader.h"
#include "platform/paths.h"

namespace vz {

namespace {

namespace fs = std::filesystem;

// Splits a part's name at its last separator ("\" of the program's names,
// or "/" of a native one).
void SplitName(const std::string& path, std::string& dir, std::string& name) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

bool EndsWithCvrn(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 5);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".cvrn";
}

// An unreadable file still yields a part with its path, so it keeps its place in the series and
// gets a row later.
SeriesPart ReadPart(const std::string& path, int mainChannels, bool withPoints) {
  SeriesPart part;
  part.path = path;
  std::ifstream in(MapPath(path), std::ios::binary);
  if (!in) return part;
  CvrnHeader header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return part;
  part.readable = true;
  part.firstPart = header.FirstPart;
  part.lastPart = header.LastPart;
  if (!withPoints || mainChannels <= 0) return part;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A frame holds X and Y as 16-bit values per channel: 2 channels make 8 bytes, so 100 bytes give
  // 12 frames and 48 values; the last 4 bytes are dropped.
  const size_t frameBytes = 4 * static_cast<size_t>(mainChannels);
  const size_t frames = bytes.size() / frameBytes;
  part.points.resize(frames * 2 * static_cast<size_t>(mainChannels));
  std::copy_n(bytes.data(), frames * frameBytes, reinterpret_cast<char*>(part.points.data()));
  return part;
}

}  // namespace

std::vector<SeriesPart> FindSeriesParts(const std::string& firstPart, const std::string& lastWritten,
                                        int mainChannels) {
  std::string dir, firstName;
  SplitName(firstPart, dir, firstName);
  std::string lastDir, lastName;
  SplitName(lastWritten, lastDir, lastName);

  std::vector<std::string> names;
  std::error_code ec;
  const fs::path folder = MapPath(dir.empty() ? std::string(".") : dir);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EndsWithCvrn(name) && it->is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const auto first = std::find(names.begin(), names.end(), firstName);
  if (first == names.end()) return {};

  // Forward to the last part.
  size_t last = static_cast<size_t>(first - names.begin());
  // The forward pass reads headers only. An unreadable part does not end it, as its flags are
  // unknown; the walk goes on to the next name or the end of the list.
  for (size_t i = last;; ++i) {
    last = i;
    if (names[i] == lastName) break;
    const SeriesPart p = ReadPart(dir + names[i], mainChannels, false);
    if (p.readable && p.lastPart != 0) break;
    if (i + 1 >= names.size()) break;
  }
  // Back to the part that begins the series.
  std::vector<SeriesPart> parts;
  // Starting at last + 1 with the decrement in the test visits `last` down to 0 without the
  // unsigned index wrapping below zero. The begin flag ends the walk, not the name in `firstPart`.
  for (size_t i = last + 1; i-- > 0;) {
    SeriesPart p = ReadPart(dir + names[i], mainChannels, true);
    const bool begins = p.readable && p.firstPart != 0;
    parts.push_back(std::move(p));
    if (begins) break;
  }
  std::reverse(parts.begin(), parts.end());
  return parts;
}

int32_t EnterSeries(CDbConnection& db, const std::vector<SeriesPart>& parts, int mainChannels,
                    const std::function<DefectCounts(const int16_t* points, int count)>& countDefects,
                    DbCompResultRecord& record) {
  // Reset first, because the loop adds to the record and a reused one would carry old sums.
  record.level1 = record.level2 = record.partCount = 0;
  for (const SeriesPart& p : parts) {
    if (mainChannels <= 0 || !countDefects) continue;
    const size_t frames = p.points.size() / (2 * static_cast<size_t>(mainChannels));
    const DefectCounts c = countDefects(p.points.data(), static_cast<int>(frames));
    record.level1 += c.level1;
    record.level2 += c.level2;
  }
  return db.RunSave(DbKind::AutoSave, [&]() -> int32_t {
    int32_t successor = -1;
    int32_t count = 0;
    // Each row needs the id of the part after it, so the last goes in first with -1. For parts A,
    // B, C: C gets -1, B gets C's row, A gets B's row, and A's row ends up in `successor`.
    for (size_t i = parts.size(); i-- > 0;) {
      successor = db.AddCompDefectFull(parts[i].path, -1, successor);
      // The negative code leaves the save at once, before the record's row and count are set.
      if (successor < 0) return successor;
      ++count;
    }
    record.firstPartRow = successor;
    record.partCount = count;
    return db.AddCompRecord(record);
  });
}

}  // namespace vz
