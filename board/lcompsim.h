#pragma once
// Test hooks of the simulated board in liblcomp.so. The program never uses
// them: tests load the library by its absolute path (the same one the
// program loads, so the same copy) and resolve the export "LcompSimulator".
//
// Settings of the simulation (keys, values as text):
//   signal            "eddy" (default) or "ramp": each sample is the low 16
//                     bits of its absolute index since the stream was set up
//   seed              random seed; 0 (default) takes one from the clock
//   noise_mv          noise floor on every main X/Y, mV (default 12)
//   drift_mv          amplitude of the slow balance drift, mV (default 250)
//   drift_s           period of the drift, s (default 40)
//   tube_s            time a tube spends in the coil, s (default 8)
//   gap_s             time between two tubes, s (default 4)
//   gap_v             gap value on the additional channel with a tube in the coil,
//                     V (default 2.5; tube threshold default is 1 V)
//   defects_per_tube  mean number of defects per tube (default 3)
//   defect_ms         duration of one figure-eight, ms (default 40)
//   defect_min_mv, defect_max_mv   amplitude range of a defect (default 300, 3000)
//   defect_phase      phase of the defects, degrees (default 40)
//   deterministic     "1": no thread; the board moves only by Advance()
// They are read, in this order of precedence, from Configure() calls, from
// environment variables LCOMP_<KEY in capitals> and from the text file
// "liblcomp.conf" beside the library (lines "key = value", "#" comments).
// Amplitudes are at the ADC input for gain 4; other gains scale them.
#include <cstdint>

namespace lcomp {

// One write of the digital output word (IoAsync type 8), as the board saw it.
struct OutputEvent {
  uint64_t timeNs = 0;        // steady clock, ns since the library was loaded
  uint64_t sampleIndex = 0;   // samples written when the word arrived
  uint16_t word = 0;
};

class ISimulator {
 public:
  // Back to the state of a freshly loaded library: settings from the
  // environment and the file, no failure armed, timeline emptied. Stops the
  // stream if it runs.
  virtual void Reset() = 0;
  // Sets one setting (see above); false for an unknown key or a bad value.
  virtual bool Configure(const char* key, const char* value) = 0;
  // Makes the named operation fail ("CreateInstance", "QueryInterface",
  // "Release", "OpenLDevice", "LoadBios", "PlataTest", "ReadPlataDescr",
  // "GetSlotParam", "FillDAQparameters", "RequestBufferStream",
  // "EnableCorrection", "IoAsync", "SetParametersStream", "InitStartLDevice",
  // "StartLDevice", "StopLDevice", "CloseLDevice") until cleared; null or ""
  // clears. False for an unknown name.
  virtual bool FailOperation(const char* name) = 0;
  // Number of calls of an operation since Reset (same names).
  virtual uint32_t CallCount(const char* name) = 0;

  // Deterministic mode: writes n samples (when the stream was started) and
  // then stores the sync word once; returns the samples written.
  virtual uint64_t Advance(uint64_t samples) = 0;
  virtual uint64_t SamplesWritten() = 0;
  virtual bool Running() = 0;
  // The channel words and NCh the stream was set up with.
  virtual uint32_t ChannelCount() = 0;
  virtual uint32_t ChannelWord(uint32_t index) = 0;
  virtual double RateKHz() = 0;

  // The output timeline, oldest first.
  virtual uint32_t OutputEventCount() = 0;
  virtual OutputEvent GetOutputEvent(uint32_t index) = 0;
  // Mode of the last digital-output configuration request (type 4), -1 when none.
  virtual int32_t OutputConfigMode() = 0;

  // Whether a tube is in the coil at a given absolute frame (eddy signal).
  virtual bool TubeAtFrame(uint64_t frame) = 0;

 protected:
  ~ISimulator() = default;
};

using SimulatorFn = ISimulator* (*)();
inline constexpr const char* kSimulatorName = "LcompSimulator";

}  // namespace lcomp
