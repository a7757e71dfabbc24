#pragma once
// The gradient kit of the colour schemes: a scheme (CGradient) maps a
// position 0.0 .. 1.0 to a colour through a start colour, an end colour and
// any number of pegs (CPeg) in between, joined by one of ten interpolation
// methods, optionally cut into equal bands, optionally with a background
// colour for entry 0 of a colour table. Qt-free; colours are Windows
// COLORREF values 0x00BBGGRR.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

using COLORREF = uint32_t;

// One peg: a colour at a position. The number is given by the scheme at run
// time and is not stored in files.
struct CPeg {
  COLORREF colour = 0;
  float position = 0.0f;
  int id = 0;
};

class CGradient {
 public:
  enum InterpolationMethod : uint32_t {
    Linear = 0,
    FlatStart = 1,
    FlatMid = 2,
    FlatEnd = 3,
    Cosine = 4,
    HslClockwise = 5,
    HslAnticlockwise = 6,
    HslShortest = 7,
    HslLongest = 8,
    Reverse = 9,
  };
  static constexpr uint32_t kMethodCount = 10;
  // The names under which the methods are offered to the operator (UTF-8).
  static std::string_view MethodName(uint32_t method);

  CGradient() = default;

  COLORREF BackgroundColour() const { return background_; }
  void SetBackgroundColour(COLORREF c) { background_ = c; }
  COLORREF StartPegColour() const { return start_; }
  void SetStartPegColour(COLORREF c) { start_ = c; }
  COLORREF EndPegColour() const { return end_; }
  void SetEndPegColour(COLORREF c) { end_ = c; }
  uint32_t UseBackground() const { return useBackground_; }
  void SetUseBackground(uint32_t on) { useBackground_ = on; }
  // -1 (or any value below 1): continuous; otherwise the number of bands.
  int32_t Quantization() const { return quantization_; }
  void SetQuantization(int32_t q) { quantization_ = q; }
  uint32_t Interpolation() const { return method_; }
  void SetInterpolation(uint32_t m) { method_ = m; }

  // Adds a peg, its position kept within 0.0 .. 1.0; the pegs are sorted by
  // position at once (pegs at one position keep the order they were added
  // in). Returns the index of the new peg.
  int AddPeg(COLORREF colour, float position);
  // Removes the peg at an index; false when there is none.
  bool RemovePeg(int index);
  void RemoveAllPegs() { pegs_.clear(); }
  int PegCount() const { return static_cast<int>(pegs_.size()); }
  const CPeg& Peg(int index) const { return pegs_.at(static_cast<size_t>(index)); }
  // The pegs in the order they are kept and written.
  const std::vector<CPeg>& Pegs() const { return pegs_; }
  // Puts pegs exactly as given (file reading): positions and order as they
  // are, so that the scheme is written back as it was read; numbers given
  // afresh. The colours are computed from the pegs sorted stably by position
  // (one outside 0.0 .. 1.0 or not a number where the colour maths places it).
  void SetPegs(const std::vector<CPeg>& pegs);

  // The colour at a position (clamped into 0.0 .. 1.0), quantisation applied;
  // a method outside 0 .. 9 blends linearly, a peg position outside
  // 0.0 .. 1.0 counts as the nearer end and one that is not a number as 0.0.
  COLORREF ColourAt(double position) const;
  // Fills a colour table of n entries: entry i takes the colour at position
  // i / (n - 1) (n = 1: position 0); with the background flag set entry 0
  // takes the background colour.
  void MakeEntries(COLORREF* table, int n) const;

  // Equal values; peg positions compared by their stored bits.
  bool operator==(const CGradient& other) const;

 private:
  // The position clamped into 0.0 .. 1.0 and quantised.
  double Quantised(double position) const;
  // The scheme's interpolation between two colours at t (0 .. 1).
  COLORREF Blend(COLORREF from, COLORREF to, double t) const;

  COLORREF background_ = 0;
  COLORREF start_ = 0;
  COLORREF end_ = 0xFFFFFF;
  uint32_t useBackground_ = 0;
  int32_t quantization_ = -1;
  uint32_t method_ = FlatStart;
  std::vector<CPeg> pegs_;
  int nextId_ = 1;
};
