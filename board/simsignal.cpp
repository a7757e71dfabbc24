/*
 * Turns a sample index into the 16-bit value that one input of the simulated board would read.
 * Begin must come first: it turns settings and channel words into per-channel tables, tube timing
 * and random state. Sample then splits the index into frame and channel, has ComputeFrame work out
 * the noise-free voltages once per frame, and adds noise, gain and clipping. Defects are drawn per
 * tube and cached, apart from the noise sequence, so a fixed nonzero seed repeats the signal when
 * the same indexes are read in the same order.
 */
#include "board/simsignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace lcomp::sim {
namespace {

// At scale 1, 5 V gives 32768 counts, one more than int16 can hold, so Sample clamps.
constexpr double kCountsPerVolt = 6553.6;

// Input pairs (X input, Y input) of the sensors, in the order in which the
// program's channel table lists them; the third pair is the gap sensor.
struct InputPair {
  int x, y;
};
constexpr InputPair kPairs[] = {{32, 48}, {49, 33}, {47, 63}, {51, 35}, {36, 52},
                                {53, 37}, {38, 54}, {55, 39}, {56, 40}, {41, 57},
                                {58, 42}, {43, 59}, {60, 44}, {45, 61}, {62, 46}};

// The defaults mark an input without a sensor; Sample gives such an input noise only.
struct InputUse {
  int sensor = -1;
  int component = 0;
};

// Built once, on the first call, and indexed by the 6-bit input code. Pair 2 does not advance the
// main count, so pair 3 becomes main sensor 2.
const InputUse* InputTable() {
  static InputUse table[64];
  static bool made = [] {
    int main = 0;
    for (size_t k = 0; k < std::size(kPairs); ++k) {
      const int sensor = (k == 2) ? kGapSensor : main++;
      table[kPairs[k].x] = {sensor, 0};
      table[kPairs[k].y] = {sensor, 1};
    }
    return true;
  }();
  (void)made;
  return table;
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits divided by 2^53 give a value from 0 up to but not including 1.
double Uniform(uint64_t& state) { return (SplitMix(state) >> 11) * (1.0 / 9007199254740992.0); }

// Takes a comma as the decimal mark and allows trailing blanks, but refuses other trailing text,
// infinity and NaN. out changes only on success.
bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

// A refused key or value leaves the settings as they were.
bool SignalSettings::Set(const std::string& key, const std::string& value) {
  double v = 0;
  if (key == "signal") {
    if (value == "eddy") ramp = false;
    else if (value == "ramp") ramp = true;
    else return false;
    return true;
  }
  if (key == "deterministic") {
    if (value == "1" || value == "yes" || value == "true") deterministic = true;
    else if (value == "0" || value == "no" || value == "false") deterministic = false;
    else return false;
    return true;
  }
  if (key == "seed") {
    // Whole decimal digits that fit 64 bits; anything else (a sign, a
    // fraction, "1e300") is refused rather than cast.
    if (value.empty() || value.size() > 20 ||
        value.find_first_not_of("0123456789") != std::string::npos)
      return false;
    // strtoull reports overflow only through errno and does not clear it, and a 20-digit number
    // can still exceed 64 bits.
    errno = 0;
    const unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    seed = n;
    return true;
  }
  if (!ParseDouble(value, v)) return false;
  struct Field {
    const char* name;
    double SignalSettings::*member;
    double min, max;
  };
  // Limits are inclusive. The lower limit of drift_s keeps it from being zero, since ComputeFrame
  // divides by it; gap_s may be 0, which puts tubes end to end.
  static const Field fields[] = {
      {"noise_mv", &SignalSettings::noiseMv, 0, 5000},
      {"drift_mv", &SignalSettings::driftMv, 0, 5000},
      {"drift_s", &SignalSettings::driftS, 0.01, 1e6},
      {"tube_s", &SignalSettings::tubeS, 0.01, 1e6},
      {"gap_s", &SignalSettings::gapS, 0, 1e6},
      {"gap_v", &SignalSettings::gapV, 0, 5},
      {"defects_per_tube", &SignalSettings::defectsPerTube, 0, 1000},
      {"defect_ms", &SignalSettings::defectMs, 0.1, 10000},
      {"defect_min_mv", &SignalSettings::defectMinMv, 0, 5000},
      {"defect_max_mv", &SignalSettings::defectMaxMv, 0, 5000},
      {"defect_phase", &SignalSettings::defectPhaseDeg, -360, 360},
  };
  for (const Field& f : fields) {
    if (key == f.name) {
      if (v < f.min || v > f.max) return false;
      this->*(f.member) = v;
      return true;
    }
  }
  return false;
}

std::vector<std::string> SignalSettings::SetFromText(const std::string& text) {
  std::vector<std::string> refused;
  size_t start = 0;
  // The <= lets a last line without a newline through; start then becomes size + 1 and ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](const std::string& t) {
      const size_t b = t.find_first_not_of(" \t\r\n");
      if (b == std::string::npos) return std::string();
      return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
    };
    const std::string key = trim(line.substr(0, eq));
    if (!Set(key, trim(line.substr(eq + 1)))) refused.push_back(key);
  }
  return refused;
}

void SignalGenerator::Begin(const SignalSettings& settings, const uint32_t* channelWords,
                            uint32_t nch, double frameRate) {
  settings_ = settings;
  // The two limits are set separately and may arrive crossed; the maximum then gives way.
  if (settings_.defectMaxMv < settings_.defectMinMv) settings_.defectMaxMv = settings_.defectMinMv;
  seed_ = settings.seed;
  if (seed_ == 0) {
    seed_ = static_cast<uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
  }
  nch_ = nch ? nch : 1;
  frameRate_ = frameRate > 0 ? frameRate : 1.0;
  // At 1000 frames/s the defaults give 8000 tube frames and a period of 12000. The minimum of one
  // frame keeps the period nonzero for the divisions and modulos by it.
  tubeFrames_ = std::max<uint64_t>(1, static_cast<uint64_t>(settings_.tubeS * frameRate_));
  periodFrames_ = tubeFrames_ + static_cast<uint64_t>(settings_.gapS * frameRate_);
  const InputUse* table = InputTable();
  wordSensor_.assign(nch_, -1);
  wordComponent_.assign(nch_, 0);
  wordScale_.assign(nch_, 1.0);
  for (bool& u : used_) u = false;
  for (uint32_t i = 0; i < nch_; ++i) {
    const uint32_t word = channelWords ? channelWords[i] : 0;
    const InputUse use = table[word & 63];
    wordSensor_[i] = use.sensor;
    wordComponent_[i] = use.component;
    // Gain codes 0 to 3 give scales 0.25, 1, 4 and 16. Word 96 (64 + 32) is therefore sensor 0, X,
    // at scale 1.
    wordScale_[i] = std::pow(4.0, static_cast<double>((word >> 6) & 3)) / 4.0;
    if (use.sensor >= 0) used_[use.sensor] = true;
  }
  // Only main sensors present in the channel list are collected, so defects never land on one that
  // is not sampled.
  mainSensorCount_ = 0;
  for (int s = 0; s < kMainSensors; ++s)
    if (used_[s]) mainSensors_[mainSensorCount_++] = s;
  uint64_t state = seed_;
  for (double& p : driftPhase_) p = Uniform(state) * 2 * std::numbers::pi;
  rng_ = SplitMix(state);
  // Drops results cached from an earlier stream, which may have had other settings.
  cachedFrame_ = UINT64_MAX;
  cachedTube_ = UINT64_MAX;
}

bool SignalGenerator::TubeAt(uint64_t frame) const { return frame % periodFrames_ < tubeFrames_; }

const std::vector<SignalGenerator::Defect>& SignalGenerator::DefectsOfTube(uint64_t tube) {
  if (tube == cachedTube_) return tubeDefects_;
  cachedTube_ = tube;
  tubeDefects_.clear();
  if (mainSensorCount_ == 0) return tubeDefects_;
  // Each tube has its own random state, so its defects do not depend on how much noise was drawn
  // before. The + 1 keeps tube 0 from reusing the bare seed that draws the drift phases.
  uint64_t state = seed_ ^ (0xD1B54A32D192ED03ull * (tube + 1));
  // A mean of 3 gives 0 to 6 defects, each count equally likely.
  const int count = static_cast<int>(Uniform(state) * (2 * settings_.defectsPerTube + 1));
  const uint64_t frames =
      std::max<uint64_t>(2, static_cast<uint64_t>(settings_.defectMs / 1000.0 * frameRate_));
  const uint64_t start = tube * periodFrames_;
  for (int i = 0; i < count; ++i) {
    Defect d;
    // Keep a margin at both tube ends: the ends are for the coil's end effect.
    const double place = 0.05 + 0.9 * Uniform(state);
    d.startFrame = start + static_cast<uint64_t>(place * static_cast<double>(tubeFrames_));
    d.frames = frames;
    d.sensor = mainSensors_[static_cast<int>(Uniform(state) * mainSensorCount_) % mainSensorCount_];
    d.amplitudeV = (settings_.defectMinMv +
                    (settings_.defectMaxMv - settings_.defectMinMv) * Uniform(state)) / 1000.0;
    tubeDefects_.push_back(d);
  }
  return tubeDefects_;
}

void SignalGenerator::ComputeFrame(uint64_t frame) {
  cachedFrame_ = frame;
  const double t = static_cast<double>(frame) / frameRate_;
  const double w = 2 * std::numbers::pi / settings_.driftS;
  const double drift = settings_.driftMv / 1000.0;
  // Drift assigns the voltages afresh; the end swing and defects below add to them, so this must
  // run first.
  for (int s = 0; s < kMainSensors; ++s) {
    if (!used_[s]) continue;
    frameX_[s] = drift * std::sin(w * t + driftPhase_[s]);
    frameY_[s] = drift * 0.6 * std::cos(0.7 * w * t + driftPhase_[s]);
  }
  // The gap: a tube in the coil gives a gap value well above the threshold,
  // with edges of about 30 ms as the tube end passes the coil.
  const uint64_t inPeriod = frame % periodFrames_;
  double presence = 0.0;
  if (inPeriod < tubeFrames_) {
    // At 1000 frames/s the edge is 30 frames: presence is 0 at frame 0, 0.5 at frame 15 and 1 from
    // frame 30.
    const double edge = std::max(1.0, 0.03 * frameRate_);
    const double fromStart = static_cast<double>(inPeriod);
    const double toEnd = static_cast<double>(tubeFrames_ - inPeriod);
    presence = std::min({1.0, fromStart / edge, toEnd / edge});
  }
  frameX_[kGapSensor] = 0.02 * presence;
  frameY_[kGapSensor] = -settings_.gapV * presence;
  if (presence > 0) {
    // Each tube end gives a short swing on the main channels.
    const double endSwing = 0.4 * std::sin(std::numbers::pi * presence);
    for (int i = 0; i < mainSensorCount_; ++i) {
      frameX_[mainSensors_[i]] += endSwing * 0.3;
      frameY_[mainSensors_[i]] -= endSwing;
    }
    const double phase = settings_.defectPhaseDeg * std::numbers::pi / 180.0;
    const double cp = std::cos(phase), sp = std::sin(phase);
    // Defects that overlap on one sensor add up.
    for (const Defect& d : DefectsOfTube(frame / periodFrames_)) {
      if (frame < d.startFrame || frame >= d.startFrame + d.frames) continue;
      const double tau = static_cast<double>(frame - d.startFrame) / static_cast<double>(d.frames);
      // A figure eight along the defect's phase.
      const double u = d.amplitudeV * std::sin(2 * std::numbers::pi * tau);
      const double v = 0.35 * d.amplitudeV * std::sin(4 * std::numbers::pi * tau);
      // Rotates the figure by the phase; at 0 degrees its long axis lies along X.
      frameX_[d.sensor] += u * cp - v * sp;
      frameY_[d.sensor] += u * sp + v * cp;
    }
  }
}

double SignalGenerator::Noise() {
  // Sum of three uniforms: close enough to a normal distribution here.
  const double a = Uniform(rng_), b = Uniform(rng_), c = Uniform(rng_);
  // Three uniforms have mean 1.5 and standard deviation 0.5, so this gives mean 0, deviation 1 and
  // no value beyond 3 either way.
  return (a + b + c - 1.5) * 2.0;
}

int16_t SignalGenerator::Sample(uint64_t index) {
  // Index 32768 reads as -32768, and the ramp ignores gain and noise.
  if (settings_.ramp) return static_cast<int16_t>(static_cast<uint16_t>(index & 0xFFFF));
  const uint64_t frame = index / nch_;
  const uint32_t pos = static_cast<uint32_t>(index % nch_);
  if (frame != cachedFrame_) ComputeFrame(frame);
  const int sensor = wordSensor_[pos];
  // Each call draws noise, even for an input without a sensor, so skipping or repeating an index
  // shifts all later noise.
  double volts = settings_.noiseMv / 1000.0 * Noise();
  if (sensor >= 0) {
    if (sensor == kGapSensor) volts *= 0.3;
    volts += wordComponent_[pos] == 0 ? frameX_[sensor] : frameY_[sensor];
  }
  const double counts = std::round(volts * wordScale_[pos] * kCountsPerVolt);
  // Clamping comes before the cast because converting an out-of-range double to int16 is
  // undefined. For example, 3 V at scale 4 is about 78643 counts and reads 32767.
  return static_cast<int16_t>(std::clamp(counts, -32768.0, 32767.0));
}

}  // namespace lcomp::sim
