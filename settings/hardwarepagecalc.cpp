/*
 * Applies the editing rules of the gain and harmonics pages to their plain data. Gains are
 * converted between dB and a code by a pair of functions whose roundings undo each other. Harmonic
 * edits go to the table record picked by page.current and to the shown copies together; changing
 * the current harmonic or the mode reloads those copies through LoadHarmonic.
 */
#include "settings/hardwarepagecalc.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext.h"
#include "settings/pagevalues.h"

namespace vz {

// 60 dB gives 255 and 30 dB gives trunc(8.06) = 8. The 1e-9 keeps a result just under a whole
// number from losing one.
int GainCodeFromDb(int db) {
    db = std::clamp(db, 30, 60);
    return static_cast<int>(std::trunc(255.0 * std::pow(10.0, db / 20.0 - 3.0) + 1e-9));
}

// Rounding up undoes the truncation in GainCodeFromDb: code 8 is 29.93 dB and reads back as 30.
// Code 7 gives 29, which counts as off.
int GainDbFromCode(int code) {
    if (code <= 0) return -1;
    const int db = static_cast<int>(std::ceil(20.0 * (std::log10(code / 255.0) + 3.0) - 1e-9));
    return db < 30 ? -1 : db;
}

std::string GainText(int code) {
    const int db = GainDbFromCode(code);
    return db < 0 ? std::string("откл.") : std::to_string(db);
}

void StepGain(int& code, std::string& text, int step) {
    // The text decides before the code does; codes too small for 30 dB also start from 29, so one
    // step up always lands on 30.
    const int db = (text == "откл." ? 29 : GainDbFromCode(code) < 0 ? 29 : GainDbFromCode(code)) + step;
    if (db < 30) {
        code = 0;
        text = "откл.";
        return;
    }
    code = GainCodeFromDb(std::min(db, 60));
    text = std::to_string(std::min(db, 60));
}

int ClampCode(int code) { return std::clamp(code, 0, 255); }

std::string HarmonicFrequencyText(int code) { return FormatFixed(code * 6.103515625, 1); }

namespace {
// page.current starts at 0, so until a harmonic is chosen the clamp makes edits go to record 1.
HarmonicRecord& Current(HarmonicsPageData& page) { return page.table[std::clamp(page.current, 1, 128)]; }
}  // namespace

void LoadHarmonic(HarmonicsPageData& page) {
    const HarmonicRecord& r = Current(page);
    for (int i = 0; i < kHarmonicOutputs; ++i) {
        page.shownAmplitude[i] = r.amplitude[i];
        page.shownPhase[i] = r.phase[i];
    }
    page.freqCode = r.freqCode;
}

void SetHarmonicAmplitude(HarmonicsPageData& page, int output, int amplitude) {
    if (output < 0 || output >= kHarmonicOutputs) return;
    page.shownAmplitude[output] = Current(page).amplitude[output] = std::clamp(amplitude, 0, 100);
}

void SetHarmonicPhase(HarmonicsPageData& page, int output, int phase) {
    if (output < 0 || output >= kHarmonicOutputs) return;
    HarmonicRecord& r = Current(page);
    page.shownPhase[output] = r.phase[output] = std::clamp(phase, -180, 180);
    // Keeps X a quarter turn ahead of Y: a Y phase of 120 sets X to 210, wrapped to -150.
    if (page.mode == 1 && output < 8 && output % 2 == 1)
        page.shownPhase[output - 1] = r.phase[output - 1] = WrapDegreesOnce(r.phase[output] + 90);
}

void SetHarmonicCount(HarmonicsPageData& page, int count) {
    page.count = std::clamp(count, 1, page.mode == 1 ? 4 : 128);
    if (page.current > page.count) {
        page.current = page.count;
        LoadHarmonic(page);
    }
}

void SetCurrentHarmonic(HarmonicsPageData& page, int number) {
    // Needs count >= 1 for a valid clamp range, which SetHarmonicCount maintains.
    page.current = std::clamp(number, 1, page.count);
    LoadHarmonic(page);
}

void SetHarmonicFrequency(HarmonicsPageData& page, int code) {
    page.freqCode = std::clamp(code, 1, 128);
    Current(page).freqCode = static_cast<uint16_t>(page.freqCode);
}

void SetHarmonicMode(HarmonicsPageData& page, int mode) {
    mode = mode == 1 ? 1 : 0;
    // Taken before page.mode changes; choosing mode 1 again therefore keeps the operator's edits.
    const bool toClassical = page.mode == 0 && mode == 1;
    page.mode = mode;
    if (toClassical) {
        const uint16_t codes[4] = {8, 17, 41, 82};
        page.count = 4;
        for (int h = 1; h <= 4; ++h) {
            HarmonicRecord& r = page.table[h];
            for (int i = 0; i < kHarmonicOutputs; ++i) r.amplitude[i] = r.phase[i] = 0;
            // Harmonic 3, for example, drives outputs 4 (X) and 5 (Y).
            r.amplitude[2 * (h - 1)] = 1;
            r.phase[2 * (h - 1)] = 90;
            r.amplitude[2 * (h - 1) + 1] = 1;
            r.phase[2 * (h - 1) + 1] = 0;
            r.freqCode = codes[h - 1];
        }
    }
    // Applies the new mode's limit, so page.mode must already be set.
    SetHarmonicCount(page, page.count);
    if (page.current < 1) page.current = 1;
    LoadHarmonic(page);
}

bool HarmonicOutputEnabled(const HarmonicsPageData& page, int output) {
    if (page.mode == 0) return output >= 0 && output < kHarmonicOutputs;
    return page.current >= 1 && page.current <= 4 && output / 2 == page.current - 1 && output < 8;
}

}  // namespace vz
