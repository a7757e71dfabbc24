/*
 * Copies what the time sweep needs out of the display record and the system configuration into
 * plain structures, so the sweep never touches the records themselves. Integer flags become bools
 * on the way. Thresholds stay in their stored units until SortingParamsFrom, which works from the
 * finished SweepConfig and not from the configuration, turns them into counts.
 */
#include "displays/timesweepadapt.h"

#include "displays/unwdisplayconfig.h"
#include "settings/sysconfiguration.h"

namespace vz {

SweepDisplayInputs SweepInputsFrom(const UnwDisplayConfig& d) {
  SweepDisplayInputs in;
  for (int c = 0; c < kSweepChannels; ++c) {
    in.activeX[c] = d.TimeFragment.ActiveTraces[c].X;
    in.activeY[c] = d.TimeFragment.ActiveTraces[c].Y;
    in.chanColors[c] = d.ChanColors[c];
  }
  in.background = d.TimeFragment.BackColor;
  return in;
}

SweepConfig SweepConfigFrom(const SysConfiguration& s) {
  const PorogiConfiguration& p = s.Porogi;
  SweepConfig c;
  c.prPorogX = p.PrPorogX;
  c.prPorogY = p.PrPorogY;
  c.prPorogX2 = p.PrPorogX2;
  c.prPorogY2 = p.PrPorogY2;
  c.prPorogVkl = p.PrPorogVkl != 0;
  c.signalize = p.bVklSignalize != 0;
  c.useFirstChannel = p.bUseFirstChannel != 0;
  c.porogColor = {p.PorogColor1, p.PorogColor2, p.PorogColor3, p.PorogColor4};
  c.isPorogColor = p.IsPorogColor != 0;
  c.zoneOn = p.bVkl != 0;
  c.zoneInverse = p.bInv != 0;
  c.firstAngle = p.FirstAngle;
  c.lastAngle = p.LastAngle;
  c.radius = p.Radius;
  c.radius2 = p.Radius2;
  c.nomZazor = s.DopChan.NomZazor;
  c.outputs = {s.Vihod.bVihodVkl1 != 0, s.Vihod.bVihodVkl2 != 0, s.Vihod.bVihodVkl3 != 0};
  // Only the value 1 turns sorting on, while the other flags accept anything nonzero: a stored 2
  // gives false here and true for sortingEx.
  c.sortingOn = p.bVklIsDefect == 1;
  c.sortingEx = p.bVklIsDefectEx != 0;
  c.sortingByThreshold2 = p.bVklIsDefectPorog2 != 0;
  c.lTime = p.lTime;
  c.iNumber = p.iNumber;
  return c;
}

SortingParams SortingParamsFrom(const SweepConfig& c) {
  SortingParams p;
  p.sortingOn = c.sortingOn;
  p.byThreshold2 = c.sortingByThreshold2;
  p.window = c.lTime;
  p.count = c.iNumber;
  p.t1x = ThresholdCounts(c.prPorogX);
  p.t1y = ThresholdCounts(c.prPorogY);
  p.t2x = ThresholdCounts(c.prPorogX2);
  p.t2y = ThresholdCounts(c.prPorogY2);
  return p;
}

}  // namespace vz
