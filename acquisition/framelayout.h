#pragma once
// The positions of a processed frame, one rule for live processing, the
// processing of recordings and the transforms: the main channels first
// (from board pairs 0 .. M-1), then spare positions (zeros), then, when the
// layout has one ("DopChan"), the additional channel as the last position
// (from board pair M). Without an additional channel no position is one.
namespace vz {

struct FrameLayout {
  int boardSamples = 32;   // samples of one board frame (NCh)
  int channels = 16;       // positions of a processed frame (channel count kind 1)
  int mainChannels = 2;    // main channels (kind 2)
  bool additional = true;  // the last position is the additional channel

  // At least one position; no more main channels than the positions before
  // the additional channel (all positions without one).
  FrameLayout Normalised() const {
    FrameLayout l = *this;
    if (l.channels < 1) l.channels = 1;
    if (l.additional && l.channels < 1) l.additional = false;
    const int room = l.additional ? l.channels - 1 : l.channels;
    if (l.mainChannels > room) l.mainChannels = room;
    if (l.mainChannels < 0) l.mainChannels = 0;
    return l;
  }
  // The additional channel's position, or -1 without one.
  int AdditionalPosition() const {
    const FrameLayout l = Normalised();
    return l.additional ? l.channels - 1 : -1;
  }
  bool IsMain(int position) const { return position >= 0 && position < Normalised().mainChannels; }
  bool IsAdditional(int position) const {
    const int a = AdditionalPosition();
    return a >= 0 && position >= a && !IsMain(position);
  }
};

}  // namespace vz
