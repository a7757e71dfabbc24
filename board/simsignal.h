#pragma once
// The signal of the simulated board: what each ADC input of the board sees.
// Internal to liblcomp.so.
#include <cstdint>
#include <string>
#include <vector>

namespace lcomp::sim {

struct SignalSettings {
  bool ramp = false;            // "ramp": sample = low 16 bits of its absolute index
  uint64_t seed = 0;            // 0: from the clock
  double noiseMv = 12.0;
  double driftMv = 250.0;
  double driftS = 40.0;
  double tubeS = 8.0;
  double gapS = 4.0;
  double gapV = 2.5;
  double defectsPerTube = 3.0;
  double defectMs = 40.0;
  double defectMinMv = 300.0;
  double defectMaxMv = 3000.0;
  double defectPhaseDeg = 40.0;
  bool deterministic = false;

  // Sets one key ("noise_mv" ...); false for an unknown key or bad value.
  bool Set(const std::string& key, const std::string& value);
  // Sets every "key = value" line of a settings text ("#" starts a comment,
  // lines without "=" are skipped); returns the keys whose line was refused.
  std::vector<std::string> SetFromText(const std::string& text);
};

// The inputs of the board: main sensors 0..13 and the additional (gap) sensor,
// each with an X and a Y input. Input codes as the program's channel table
// uses them.
inline constexpr int kMainSensors = 14;
inline constexpr int kGapSensor = kMainSensors;  // index of the additional sensor
inline constexpr int kSensors = kMainSensors + 1;

class SignalGenerator {
 public:
  // Prepares for a stream: its channel words and frame rate (frames / s).
  void Begin(const SignalSettings& settings, const uint32_t* channelWords, uint32_t nch,
             double frameRate);
  // The sample at absolute index `index` of the stream (frame index / NCh,
  // channel index % NCh). Must be called with increasing indexes.
  int16_t Sample(uint64_t index);
  // Whether a tube is in the coil at a frame.
  bool TubeAt(uint64_t frame) const;
  uint64_t Seed() const { return seed_; }

 private:
  struct Defect {
    uint64_t startFrame;
    uint64_t frames;
    int sensor;
    double amplitudeV;
  };
  void ComputeFrame(uint64_t frame);
  const std::vector<Defect>& DefectsOfTube(uint64_t tube);
  double Noise();  // about one standard deviation = 1

  SignalSettings settings_;
  uint64_t seed_ = 1;
  uint32_t nch_ = 1;
  double frameRate_ = 1.0;
  uint64_t tubeFrames_ = 1, periodFrames_ = 1;
  // per channel word: sensor, component (0 X, 1 Y), gain scale; sensor -1: none
  std::vector<int> wordSensor_, wordComponent_;
  std::vector<double> wordScale_;
  bool used_[kSensors] = {};
  double driftPhase_[kSensors] = {};
  int mainSensors_[kMainSensors] = {};
  int mainSensorCount_ = 0;
  uint64_t cachedFrame_ = UINT64_MAX;
  double frameX_[kSensors] = {}, frameY_[kSensors] = {};  // volts, without noise
  uint64_t cachedTube_ = UINT64_MAX;
  std::vector<Defect> tubeDefects_;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace lcomp::sim
