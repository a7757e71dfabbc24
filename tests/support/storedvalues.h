// Brings the range-checked fields of a block or display record filled with
// a byte pattern into their ranges, keeping them recognisable (each is the
// pattern's value folded into the range), so that such a record passes the
// readers' checks.
#pragma once

#include <cstdint>

#include "displays/unwdisplayconfig.h"
#include "settings/storedranges.h"
#include "settings/sysconfiguration.h"

namespace vz::test {

inline int32_t FoldInto(int32_t v, StoredRange r) {
  const int64_t span = int64_t{r.hi} - r.lo + 1;
  int64_t m = (int64_t{v} - r.lo) % span;
  if (m < 0) m += span;
  return static_cast<int32_t>(r.lo + m);
}

inline void KeepStoredRanges(SysConfiguration& b) {
  for (auto& table : b.Calibration) {
    for (CalibrationEntry& e : table) {
      e.phase = FoldInto(e.phase, kPhaseRange);
      e.sdvig = FoldInto(e.sdvig, kPhaseRange);
    }
  }
  b.DopChan.DopSdvig = FoldInto(b.DopChan.DopSdvig, kPhaseRange);
  PorogiConfiguration& p = b.Porogi;
  p.FirstAngle = FoldInto(p.FirstAngle, kFirstAngleRange);
  p.LastAngle = FoldInto(p.LastAngle, kLastAngleRange);
  for (int32_t* t : {&p.Radius, &p.Radius2, &p.PrPorogX, &p.PrPorogY, &p.PrPorogX2, &p.PrPorogY2})
    *t = FoldInto(*t, kThresholdRange);
  p.lTime = FoldInto(p.lTime, kTimeWindowRange);
  b.DopChan.NomZazor = FoldInto(b.DopChan.NomZazor, kNomZazorRange);
  b.DopChan.ParamKorr1 = FoldInto(b.DopChan.ParamKorr1, kParamKorrRange);
  b.DopChan.ParamKorr2 = FoldInto(b.DopChan.ParamKorr2, kParamKorrRange);
}

inline void KeepStoredRanges(UnwDisplayConfig& d) {
  for (CexWindowSettings& w : d.CexWindows) w.MainChannel = FoldInto(w.MainChannel, kMainChannelRange);
}

}  // namespace vz::test
