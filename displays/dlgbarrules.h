#pragma once
// The value rules of the display dialog bar, free of its controls.
#include <cstdint>

namespace vz {

struct CompressionBounds {
  int low, high;
};
// Analysis mode: 1..1000. Otherwise 1..500 with the lower bound raised to
// (total sampling rate in kHz / averaging length) / 10 when that is larger.
CompressionBounds CompressionStepBounds(bool analysis, int speedIndexKHz, int compressV);
// The bound a typed compression is checked against: that of the current mode.
CompressionBounds CompressionEntryBounds(bool analysis);

// Rule F1: a fragment below 2 becomes 1, one above the span S becomes S.
int ClampFragment(int fragment, int span);
// The span of the time sweep: (client width - 70) x compression frames.
int TimeSweepSpan(int clientWidth, int compression);

// A compression step in analysis mode moves the fragment by twice the
// marker half-width per step: below 2 it becomes twice the half-width,
// above the span it becomes the span.
int FragmentAfterCompressionStep(int fragment, int step, int halfWidth, int span);

// The time sweep's scroll position after the compression changed from `old`
// to `now` on a recording of `frames` frames; a recording too short for the
// old compression keeps the position (never below 0).
int32_t ScrollAfterCompression(int32_t position, int64_t frames, int now, int old);

}  // namespace vz
