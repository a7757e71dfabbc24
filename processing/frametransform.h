#pragma once
// The transform of recorded frames for analysis, worked out once for a
// configuration: each main channel's centring, rotation, gain and offsets,
// the additional channel's, and the gain correction by the frame's own gap.
// The numbers are those of the single-sample transform, in the same order of
// operations; on processors with AVX2 two main channels (their X and Y) go
// through the arithmetic at once and the additional channels of four frames
// together, with the same results.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/dataprocessing.h"
#include "settings/sysconfiguration.h"

namespace vz {

class FrameTransform {
 public:
  // `configuration` gives the calibration, `gapConfiguration` the gain
  // correction by the gap (its nominal gap and slopes). With `vectorUnits`
  // false the plain arithmetic runs even where AVX2 is there.
  FrameTransform(const RecordingLayout& layout, const SysConfiguration& configuration,
                 const SysConfiguration& gapConfiguration, bool vectorUnits = true);

  // Transforms `count` frames in place: X and Y of the main channels and of
  // the additional channel, the spare positions set to 0, the time stamps
  // left as they are.
  void Apply(int16_t* frames, size_t count) const;

  size_t FrameValues() const { return 3 * static_cast<size_t>(channels_); }

 private:
  struct Channel {
    double cx = 0, cy = 0, sx = 0, sy = 0;
    double cosPhi = 1, sinPhi = 0;
    double own = 1;
  };

  void ApplyPlain(int16_t* frames, size_t count) const;
  void ApplyVector(int16_t* frames, size_t count) const;
  // The additional channel of one frame: its X and Y, and the factor that
  // multiplies the main channels' gain before their own factor.
  void Additional(const int16_t* frame, int32_t& x, int32_t& y, double& commonGap) const;

  int channels_ = 1;
  int transformed_ = 0;  // main channels with a transform (the first ones)
  int spareEnd_ = 1;     // positions before this one that are not additional
  bool additional_ = false;
  bool correct_ = false;         // the gap correction is on and has its channel
  bool gapFactorUsed_ = false;   // the gap factor enters the gain
  bool detect_ = false;
  bool vector_ = false;
  bool centred_ = false;         // some main channel has a centre point
  bool offset_ = false;          // some main channel has an offset
  double common_ = 1;            // the common calibration entry's gain
  Channel main_[16];
  double addCx_ = 0, addCy_ = 0, addCos_ = 1, addSin_ = 0, addGain_ = 1;
  // The gain correction: nominal gap and the slopes below and above it.
  double nominal_ = 0, slopeBelow_ = 0, slopeAbove_ = 0;
  // Per pair of main channels, four lanes (X and Y of each channel) of the
  // constants: added to the lane's own value and to its partner's, the two
  // rotation factors, the channel's gain factor and the offset.
  enum Lane { kAddOwn, kAddPartner, kCos, kSin, kOwn, kPost, kLaneKinds = 6 };
  alignas(32) double lanes_[8][kLaneKinds][4];
  // Per value of a frame: all bits set where the value is kept, 0 for X and
  // Y of the spare positions.
  std::vector<int16_t> keep_;
};

}  // namespace vz
