#pragma once
// Drawing split into parts that run at once. A live paint of a full block
// draws a thousand columns of traces; drawn in parts on a few threads kept
// for the purpose, it holds the user-interface thread a fraction as long.
#include <functional>

namespace vz {

// The most parts that run at once.
inline constexpr int kMaxPaintParts = 6;

// How many parts can run at once here: half the processors, 1 to
// kMaxPaintParts.
int PaintParts();

// At most `n` parts from now on (0: as many as there are threads); returns
// the limit before. The tests compare a drawing in parts with one drawn
// whole.
int SetPaintParts(int n);

// Runs part(0) .. part(n - 1) and returns when every one has finished:
// part 0 on the calling thread, the others on the paint threads. Parts must
// not write what another part reads or writes. A call made while another is
// running (from another thread, or from inside a part) runs its parts one
// after another on its own thread.
void RunPaintParts(int n, const std::function<void(int)>& part);

}  // namespace vz
