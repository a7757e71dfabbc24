// What each page of the program-settings sheet holds: the members and their
// values at construction.  Qt-free; the page classes of the sheet derive from
// these records, and the gather, spread and profile code works on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/gradcurve.h"
#include "settings/sysconfiguration.h"

// Centring page ("Центр").
struct CentrePageData {
    int32_t windowFlag = 0;               // 1 once the page's window is initialised
    CfgPoint centre[17] = {};             // centre points per channel index, mV
    CfgPoint smesh[17] = {};              // offset points per channel index, mV
    int32_t selectedChannel = 0;          // "CentChannelIndex"
    double centreX = 0, centreY = 0;      // centre of the selected channel, volts
    CfgPoint target{-5, -5};              // target point in ADC counts; (-5, -5) none
    double centreYText = 0, centreXText = 0;  // 4 x volts, shown
    double smeshXText = 0, smeshYText = 0;    // offset x 4 / 1000, shown
};

// Calibration page ("Калибровка").
struct KalibrovkaPageData {
    CalibrationEntry tables[kCalibrationMethods][kCalibrationEntries];
    int32_t method = 1;          // 0 "Метка", 1 "От пика до пика", 2 "Максимальный сигнал"
    int32_t channelIndex = 15;   // 0 .. channelCount; channelCount stands for "все"
    int32_t channelCount = 15;   // channels offered
    int32_t refAmplitude = 0;    // counts (6553.6 per volt)
    std::string ampText;         // reference amplitude in display units
    int32_t phase = 0;           // reference phase, degrees
    int32_t shift = 0;           // phase shift of the selected channel, degrees
    double coefficient = 1.0;    // gain of the selected channel
    int32_t calibratePhase = 1;  // "Калибровать" beside "Фаза"
    int32_t calibrateGain = 1;   // "Калибровать" beside "Амплитуда"
    int32_t showMarker = 1;      // "Показать метку"
    int32_t windowFlag = 0;

    KalibrovkaPageData() {
        for (auto& table : tables)
            for (auto& e : table) e = CalibrationEntry{1638, 90, 1000, 0};
    }
};

// Filtering page ("Фильтрация").  The switches, cut-offs and the analysis
// compression live in the page's filter record; the shown members follow it.
struct CompressPageData {
    int32_t compressV = 3;       // acquisition compression (board frames per frame), 1..1000
    int32_t filterOrder = 0;     // hidden filter-order selection; unread
    FilterDesign filter;         // the page's filter record
    int32_t windowFlag = 0;

    // The record starts with the profile's defaults, so that a page that
    // never saw a profile holds no zero factor or cut-off.
    CompressPageData() {
        filter.DecimateV = 1;
        filter.HighFPassV = 10;
        filter.LowPassVkl = 1;
        filter.LowFPassV = 180;
        filter.ZazorPassVkl = 1;
        filter.ZazorPassV = 15;
    }
};

// Thresholds page ("Пороги").
struct PorogiPageData {
    PorogiConfiguration rec;     // gathered and spread whole
    int32_t windowFlag = 0;
    int32_t selectedChannel = 0, selectedPlane = 0;
    int32_t durationIndex = 0;
    int32_t centreAngle = 0, openingWidth = 0;   // shown FirstAngle, LastAngle
    double radius1 = 0, radius2 = 0;             // shown Radius, Radius2
    int32_t inverseZone = 0, zoneOn = 0, projectionOn = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;       // shown thresholds (mV x 4 / 1000)
    int32_t alarmOn = 0, sortingOn = 0, sortingAdjacentOn = 0;
    int32_t adjacentCount = 2;                   // shown iNumber
    int32_t timeWindow = 0;                      // shown lTime, ms
    int32_t highlight = 0, byThreshold2 = 0, adjacentByThreshold2 = 0;
    int32_t firstChannelOnly = 1;
};

// Additional-channel page ("Доп.канал").  The stored members are the record.
struct DopChanPageData {
    DopChanConfiguration rec;
    int32_t windowFlag = 0;
    double centreXVolts = 0, centreYVolts = 0;   // DopCentreX / 1000, DopCentreY / 1000
    double centreXText = 0, centreYText = 0;     // 4 x volts, shown
    double coefficient = 0;                      // DopKoef / 1000
    int32_t shift = 0;                           // DopSdvig
    double threshold = 0;                        // NomZazor / 1000
    double delayStart = 0, delayStop = 0;        // ms
};

// Outputs page ("Выход").
struct VihodPageData {
    int32_t on[3] = {};          // shown switches
    double delays[3] = {};       // shown delays, s
    double durations[3] = {};    // shown durations, s
    int32_t windowFlag = 0;
    VihodConfiguration rec;      // bVihodVkl, Dlitelnost (ms), Zadergka (ms)
};

// Graduation page ("Градуировка", metrology mode only).
struct GraduirovkaPageData {
    int32_t channelChoice = 0;
    int32_t phase = 90;          // whole degrees, 0..180
    int32_t selectedCurve = 0;   // 0 "Нет кривой", k the k-th curve
    std::string typeText = "Н";
    std::string depthText = "0,0";
    std::array<GradCurve, kMaxGradCurves> curves{};
    int32_t curveCount = 0;
    int32_t depthTenths = 0;     // tenths of a millimetre
    int32_t region = 2;          // 0 inner, 1 hole point, 2 outer
    int32_t initialised = 0;
};

// One channel mix of the mixing page (in memory only).
struct MixRecord {
    uint8_t mainChannel = 0;     // 0 "нет", 1..4
    uint8_t auxChannel = 0;
    int32_t koef = 1000;         // x 1000
    int32_t shift = 0;           // degrees
    int32_t created = 0;
};

// Mixing page ("Смеси"): built with the sheet, never shown.
struct SmesiPageData {
    MixRecord edited[3];
    MixRecord made[3];
    int32_t currentMix = 0;
    int32_t mainSelection = 0, auxSelection = 0;
    double coefficient = 1.0;
    int32_t shift = 0;
    int32_t automatic = 0;
    int32_t windowFlag = 0;
};
