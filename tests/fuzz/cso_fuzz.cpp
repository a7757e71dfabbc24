// Control-sample files (*.cso) of the graduation-curve editor: a refused
// file fills nothing; an accepted one gives at most 100 rows within the
// table's ranges, its curve is fitted as the editor fits it, and the depth
// texts of the graduation page follow from that curve.
#include <cmath>

#include "settings/graddepth.h"
#include "settings/gradfit.h"
#include "settings/gradplotlines.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("sample.cso");
  vz::fuzz::WriteInput(path, data, size);
  std::string comment = "kept", error;
  std::vector<vz::GradMeasurement> rows(1);
  if (!vz::ReadCsoFile(path, comment, rows, error)) {
    vz::fuzz::Require(!error.empty(), "a refused sample gives no message");
    vz::fuzz::Require(comment == "kept" && rows.size() == 1, "a refused sample changed the table");
    return 0;
  }
  vz::fuzz::Require(rows.size() <= vz::kMaxGradMeasurements, "a sample gives more rows than the table holds");
  for (const vz::GradMeasurement& m : rows) {
    vz::fuzz::Require(m.depth >= 0 && m.phase >= 0 && m.phase <= 180, "a sample row outside the table's ranges");
  }
  const GradCurve curve = vz::FitCurve(rows);
  const bool finite = vz::CurveIsFinite(curve);
  for (int phase = 0; phase <= 180; ++phase) {
    const vz::GradDepth d = vz::DepthOfPhase(curve, phase);
    vz::fuzz::Require(d.region >= 0 && d.region <= 2, "a depth outside the three regions");
    const std::string text = vz::DepthText(d.tenths);
    vz::fuzz::Require(!text.empty(), "an empty depth text");
    vz::OuterDepth(curve, phase);
  }
  // The chart of the curve, at the page's size and the editor's.
  for (const vz::GradPlotMap map : {vz::GradPlotMap{260, 170}, vz::GradPlotMap{420, 200}}) {
    for (const vz::GradPlotLine& l : vz::GradPlotCurveLines(curve, map)) {
      for (int v : {l.x1, l.y1, l.x2, l.y2})
        vz::fuzz::Require(v >= -1000000 && v <= 1000000, "a chart line far outside the image");
    }
  }
  (void)finite;
  // What "Сохранить образец" writes of the same table reads back to it.
  const auto again = vz::fuzz::Scratch("again.cso");
  if (vz::WriteCsoFile(again, comment, rows, error)) {
    std::string comment2;
    std::vector<vz::GradMeasurement> rows2;
    vz::fuzz::Require(vz::ReadCsoFile(again, comment2, rows2, error), "a written sample is refused");
    vz::fuzz::Require(rows2.size() == rows.size(), "a written sample reads back to another row count");
    for (size_t i = 0; i < rows.size(); ++i)
      vz::fuzz::Require(rows2[i].depth == rows[i].depth && rows2[i].phase == rows[i].phase,
                        "a written sample reads back to other values");
  }
  return 0;
}
