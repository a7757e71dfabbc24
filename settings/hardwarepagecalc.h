// The editing rules of the harmonics page and the gain page of the
// hardware sheet (built with the sheet, never offered to the operator).
// Qt-free.
#pragma once

#include <string>

#include "settings/hardwareconfig.h"

namespace vz {

// ----- gain page: gains of 30..60 dB coded 0..255 -----
// The code of d dB: trunc(255 x 10^(d / 20 - 3)); d is kept in 30..60.
int GainCodeFromDb(int db);
// The dB shown for a code: ceil(20 x (log10(code / 255) + 3)); below 30 dB
// (code 0 included) the channel is off, -1.
int GainDbFromCode(int code);
// "откл." or the dB as text.
std::string GainText(int code);
// One spin step of a gain shown as `text`: from 29 when it is "откл.";
// below 30 the channel goes off (code 0, "откл."), above 60 it stays 60.
void StepGain(int& code, std::string& text, int step);
// A typed code left in its edit, and the compensations: 0..255.
int ClampCode(int code);

// ----- harmonics page -----
// The eleven outputs: 1X 1Y 2X 2Y 3X 3Y 4X 4Y KA KB Ток.
inline constexpr int kHarmonicOutputs = 11;
// The frequency text of a code: "%.1f" of code x 6.103515625 (kHz).
std::string HarmonicFrequencyText(int code);
// The current harmonic's record into the shown values.
void LoadHarmonic(HarmonicsPageData& page);
// An amplitude (0..100) or a phase (-180..180) of an output of the current
// harmonic; in mode 1 the phase of a Y row of the first four pairs also
// sets the X row above it to that phase + 90, wrapped into -180..180.
void SetHarmonicAmplitude(HarmonicsPageData& page, int output, int amplitude);
void SetHarmonicPhase(HarmonicsPageData& page, int output, int phase);
// The count (1..128 in mode 0, 1..4 in mode 1) pulls the current harmonic
// down to it; the number is kept in 1..count.
void SetHarmonicCount(HarmonicsPageData& page, int count);
void SetCurrentHarmonic(HarmonicsPageData& page, int number);
// The frequency code of the current harmonic, 1..128.
void SetHarmonicFrequency(HarmonicsPageData& page, int code);
// Mode 0 -> 1 fills the classical table (count 4; pair h of harmonic h at
// amplitude 1, X at phase 90, Y at 0, every other output 0; codes 8, 17,
// 41, 82).  The caller writes or re-reads the hardware settings around it.
void SetHarmonicMode(HarmonicsPageData& page, int mode);
// Whether an output's controls are offered: all in mode 0; in mode 1 only
// the X and Y rows of the pair of the current harmonic (1..4).
bool HarmonicOutputEnabled(const HarmonicsPageData& page, int output);

}  // namespace vz
