#pragma once
// A run of frames drawn in parts that run at once, for the live sweeps:
// frame f lies at column x0 + (f - from) and draws that column and the one
// before it. Each part after the first leaves the column before its first
// frame to the part before it; that frame's pixels in it are drawn once the
// parts are done, so every pixel ends as the frames drawn one by one leave
// it.
#include <QRect>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "displays/paintparts.h"
#include "displays/ui/sweepraster.h"

namespace vz {

// The fewest frames worth a part of their own.
inline constexpr int kFramesPerPart = 64;

// Draws frames `from` .. `to` - 1 into `clip`, going on from `st`:
//   makeRaster(rect) gives the raster of a part (called on this thread: a
//     canvas's pixels are not taken on the paint threads);
//   draw(raster, first, end, x, state) draws frames first .. end - 1, the
//     first at column x, going on from `state`;
//   before(frame, state) puts into `state` what drawing frame - 1 leaves
//     for the next frame (its values);
//   fold(state) takes in what a part found (each part in turn, here).
// Every part starts from a copy of `st`, which ends as the last part leaves
// it.
template <class State, class MakeRaster, class Draw, class Before, class Fold>
void DrawInParts(int from, int to, int x0, const QRect& clip, State& st, MakeRaster makeRaster, Draw draw,
                 Before before, Fold fold) {
  const int frames = to - from;
  if (frames <= 0) return;
  const int parts = std::clamp(frames / kFramesPerPart, 1, PaintParts());
  std::array<int, kMaxPaintParts + 1> first;
  for (int p = 0; p <= parts; ++p) first[p] = from + static_cast<int>(static_cast<int64_t>(frames) * p / parts);
  auto columnOf = [&](int frame) { return x0 + (frame - from); };
  std::vector<decltype(makeRaster(clip))> rasters;
  rasters.reserve(static_cast<size_t>(parts));
  for (int p = 0; p < parts; ++p) {
    QRect r = clip;
    if (p > 0) r.setLeft(std::max(clip.left(), columnOf(first[p])));
    rasters.push_back(makeRaster(r));
  }
  std::array<State, kMaxPaintParts> state;
  RunPaintParts(parts, [&](int p) {
    // Drawn on a state of the part's own: the parts' states side by side
    // would share cache lines, written at every frame.
    State own = st;
    if (p > 0) before(first[p], own);
    draw(rasters[static_cast<size_t>(p)], first[p], first[p + 1], columnOf(first[p]), own);
    state[p] = own;
  });
  for (int p = 0; p < parts; ++p) fold(state[p]);
  for (int p = 1; p < parts; ++p) {
    const int column = columnOf(first[p]) - 1;
    QRect r = clip & QRect(column, clip.top(), 1, clip.height());
    if (r.isEmpty()) continue;
    auto raster = makeRaster(r);
    State s = st;
    before(first[p], s);
    draw(raster, first[p], first[p] + 1, columnOf(first[p]), s);
  }
  st = state[parts - 1];
}

}  // namespace vz
