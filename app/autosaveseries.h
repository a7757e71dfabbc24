#pragma once
// Entering a finished autosave series into the autosave database: the part
// files of the series found in their folder by name and by their first- and
// last-part flags, the defect counts of each part, one DEFECT_FULL row per
// part from the last back to the first, each naming the row of the part
// after it, and the series' MAIN row with its children.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "processing/dataprocessing.h"
#include "records/dbconnection.h"

namespace vz {

struct SeriesPart {
  std::string path;          // as the program names it (the first part's folder and the file name)
  bool readable = false;     // a whole header could be read
  int32_t firstPart = 0;     // header flags
  int32_t lastPart = 0;
  std::vector<int16_t> points;  // the point frames: X and Y per main channel
};

// The parts of the series that begins with `firstPart`, in time order. The
// folder's "*.cvrn" names are sorted by byte; the walk goes forward from the
// first part to the part whose last-part flag is set, and stops at
// `lastWritten` (the last part this recording wrote) when a later part could
// not be made; then back from there to the part whose first-part flag is
// set. Parts that cannot be read hold no points. Empty when the first part
// is not in its folder.
std::vector<SeriesPart> FindSeriesParts(const std::string& firstPart, const std::string& lastWritten,
                                        int mainChannels);

// Enters the parts (in time order) and the series' rows, in one
// transaction. `record` gets the summed counts, the first part's row and
// the part count. The MAIN row's id, or a negative code (nothing entered).
int32_t EnterSeries(CDbConnection& db, const std::vector<SeriesPart>& parts, int mainChannels,
                    const std::function<DefectCounts(const int16_t* points, int count)>& countDefects,
                    DbCompResultRecord& record);

}  // namespace vz
