// The graduation-curve editor without its windows: the measurement rows,
// the fit of a curve through them, the checks of the table's cells and the
// control-sample files (*.cso).  Qt-free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/gradcurve.h"

namespace vz {

struct GradMeasurement {
    int32_t position = 50;  // from the measurement dialog; kept, used by nothing
    int32_t type = 2;       // 2: outer defect "Н"
    int32_t depth = 0;      // tenths of a millimetre
    int32_t used = 0;       // 1 from the dialog, 100 from a file
    int32_t phase = 90;     // whole degrees 0..180
};
inline constexpr size_t kMaxGradMeasurements = 100;

// The curve through the rows whose depth and used flag are above 0: inner
// part 51 + 0 x phase, outer part offset + factor / (phase - origin), with
// a hole point when the deepest measurements share a phase.  From three
// pairs on, the outer part is the least-squares curve of that model over
// the pairs: the best origin anywhere but within 1e-4 degrees of a measured
// phase (at most 1e7 degrees away), with the offset and factor that go with
// it; the editor's gradient steps (ended when a value would stop being
// finite or the origin would reach a measured phase) give the curve only
// where they miss the pairs by less.
GradCurve FitCurve(const std::vector<GradMeasurement>& rows);
// Whether every number of the curve is finite (a curve that is not cannot
// be saved).
bool CurveIsFinite(const GradCurve& curve);

// A cell's text as the table stores it (columns 1 type, 2 depth in mm,
// 3 phase); `message` gets the operator's message when the text was
// corrected, else stays empty.  False for a column outside 0..3.
bool ValidateCell(int column, const std::string& text, std::string& stored, std::string& message);
// The depth in tenths a text gives: the leading whole millimetres x 10 plus
// the first digit after the decimal separator (comma or point).
int32_t DepthTenthsFromText(const std::string& text);
// The leading integer of a text (0 without one).
int32_t LeadingInteger(const std::string& text);

// *.cso files: code page 1251, CR LF lines.
std::string CsoText(const std::string& comment, const std::vector<GradMeasurement>& rows);  // UTF-8, CR LF
bool WriteCsoFile(const std::filesystem::path& path, const std::string& comment,
                  const std::vector<GradMeasurement>& rows, std::string& error);
// Reads a sample: refused (nothing filled, `error` set) when the announced
// count exceeds the table's 100 rows or the file ends before the announced
// rows; the comment lines are joined with a blank after each.
bool ParseCso(const std::string& cp1251, std::string& comment, std::vector<GradMeasurement>& rows,
              std::string& error);
bool ReadCsoFile(const std::filesystem::path& path, std::string& comment, std::vector<GradMeasurement>& rows,
                 std::string& error);

}  // namespace vz
