/*
 * Moves the program settings between the pages' records, one SysConfiguration block, and the
 * profile or a *.clp file. A gather copies the pages into the block, a spread copies a block back
 * into the pages, and the profile save and load work on the pages alone; a null page pointer skips
 * that page's part. SysConfigSheetCore keeps the block behind a mutex: the thread that built it
 * refreshes the block from the pages, other threads get a copy of the block as it stands. A change
 * of the pages therefore reaches other threads only after a gather, which SetSysConfig and
 * LoadFromProfile run themselves.
 */
#include "settings/sysconfigsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/numtext.h"
#include "platform/profile.h"
#include "settings/recordfile.h"
#include "settings/storedranges.h"

namespace {

// The save and the load share these section names. A name changed here makes the load miss what an
// existing profile holds and fall back to the defaults.
constexpr const char* kCentre = "CentreSysConfiguration";
constexpr const char* kCalibration = "CalibrationSysConfiguration";
constexpr const char* kCompress = "CompressSysConfiguration";
constexpr const char* kPorogi = "PorogiSysConfiguration";
constexpr const char* kDopChan = "DopChanSysConfiguration";
constexpr const char* kVihod = "VihodSysConfiguration";
constexpr const char* kGrad = "Graduirovka";

// Counts can come from a file, while the coefficient arrays end at kFilterMaxTaps. A negative
// count becomes 0, so that the byte sizes computed from it cannot wrap to huge values.
int ClampTaps(int32_t taps) { return std::clamp<int32_t>(taps, 0, kFilterMaxTaps); }

// Copies the valid coefficients and clears the entries from there up to
// `clearTo` (the whole array unless the caller knows that it is clear behind
// an earlier count).
void CopyCoefficients(const double* from, double* to, int32_t taps, int32_t clearTo = kFilterMaxTaps) {
    // Taps 61 with clearTo 101 copies entries 0 to 60 and zeroes 61 to 100. Taps 101 with clearTo
    // 61 makes end equal to n, so nothing is cleared. The two arrays must not overlap.
    const int n = ClampTaps(taps);
    std::memcpy(to, from, sizeof(double) * static_cast<size_t>(n));
    const int end = std::max(n, ClampTaps(clearTo));
    std::memset(to + n, 0, sizeof(double) * static_cast<size_t>(end - n));
}

// The scalar fields of the filter record that the gather and the spread move.
void CopyFilterScalars(const FilterDesign& from, FilterDesign& to) {
    // A scalar added to the filter record must be added here too, or it is lost in both
    // directions. DecimVklCopy is left out because the gather derives it, and the coefficients
    // because their length depends on the counts.
    to.MainTaps = from.MainTaps;
    to.MainInterleave = from.MainInterleave;
    to.DecimVkl = from.DecimVkl;
    to.HighPassVkl = from.HighPassVkl;
    to.HighFPassV = from.HighFPassV;
    to.LowPassVkl = from.LowPassVkl;
    to.LowFPassV = from.LowFPassV;
    to.DecimateV = from.DecimateV;
    to.DetectVkl = from.DetectVkl;
    to.ZazorPassVkl = from.ZazorPassVkl;
    to.DopTaps = from.DopTaps;
    to.DopInterleave = from.DopInterleave;
    to.ZazorPassV = from.ZazorPassV;
}

// Every field of the additional-channel record except the reserved word and
// the current gap; MinZazor is always 0.
void CopyDopChan(const DopChanConfiguration& from, DopChanConfiguration& to) {
    // The assignment of the whole record would overwrite these two, so they are put aside first.
    // This is how a gather keeps the gap that SetCurrentZazor wrote into the block instead of
    // taking the page record's own.
    const int32_t reserved = to.Reserved1268;
    const double gap = to.CurrentZazor;
    to = from;
    to.Reserved1268 = reserved;
    to.CurrentZazor = gap;
    to.MinZazor = 0;
}

// A value out of range is replaced by the default, not moved to the nearer bound: InRange(5000, 1,
// 1000, 3) gives 3, not 1000. The default itself is not checked.
int InRange(int value, int lo, int hi, int def) { return value >= lo && value <= hi ? value : def; }

// A missing key and a stored value outside the limits both end at the default.
int GetIntIn(const vz::ProfileFile& p, const char* sec, const std::string& key, int def, int lo,
             int hi) {
    return InRange(p.GetInt(sec, key, def), lo, hi, def);
}

// `values` points at one member of the first entry and `stride` is the entry size in bytes, so the
// walk picks the same member out of each entry. Values 5 and 7 give "5,7,"; ParseProfileIntList
// takes the trailing comma as the end of the list.
std::string IntList(const int32_t* values, int count, size_t stride) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += std::to_string(*reinterpret_cast<const int32_t*>(
            reinterpret_cast<const char*>(values) + stride * static_cast<size_t>(i)));
        s += ',';
    }
    return s;
}

// Reads the leading integer of a text the way "%d" does: blanks, an optional
// sign, digits.  False when there is no digit.
bool LeadingInt(const std::string& text, size_t pos, int32_t& out) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool neg = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) neg = text[pos++] == '-';
    // `out` is still untouched here, which lets ParseProfileIntList keep the old value of an entry
    // without a number.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        v = v * 10 + (text[pos++] - '0');
        // Holding v at 2147483648 keeps a long run of digits from overflowing. The limit has to be
        // one above INT32_MAX: with a minus sign it gives exactly INT32_MIN, without one the clamp
        // below brings it to 2147483647.
        if (v > 0x7fffffffLL + 1) v = 0x7fffffffLL + 1;
    }
    if (neg) v = -v;
    out = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// The fields of a ";"-separated text: the first from the start, each further
// one from the character after the next ";"; a missing field reads as 0.
std::vector<std::string> SemicolonFields(const std::string& text, size_t count) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        if (pos == std::string::npos) {
            out.emplace_back();
            continue;
        }
        // A field runs to the end of the text and is not cut at its semicolon, so "1,5;2,0" gives
        // "1,5;2,0" and "2,0". Whoever reads a field must stop at the semicolon, as LeadingInt
        // does.
        out.push_back(text.substr(pos));
        const size_t semi = text.find(';', pos);
        // npos records that no semicolon is left: "90;3" asked for four fields gives "90;3", "3"
        // and two empty ones. After a semicolon at the very end, pos equals the text's length,
        // where substr still gives an empty string and does not throw.
        pos = semi == std::string::npos ? std::string::npos : semi + 1;
    }
    return out;
}

// Curve 1 with "Inner" gives "GradKriv1Inner". Numbers in the keys start at 1, the positions in
// the curve array at 0.
std::string GradKey(int number, const char* suffix) {
    return "GradKriv" + std::to_string(number) + suffix;
}

}  // namespace

// An entry without a number keeps what it holds: "5,,7" sets the first and third entries and
// leaves the second, and a short or empty text leaves the rest. The caller must therefore have
// usable values in place beforehand. `out` and `stride` work as in IntList.
void ParseProfileIntList(const std::string& text, int32_t* out, int count, size_t stride) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        int32_t* entry = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(out) +
                                                    stride * static_cast<size_t>(i));
        if (pos < text.size()) {
            int32_t v = 0;
            if (LeadingInt(text, pos, v)) *entry = v;
            // The search starts at the entry and not behind its number, so other characters after
            // the number are skipped: "12ab,3" gives 12 and 3.
            const size_t comma = text.find(',', pos);
            pos = comma == std::string::npos ? text.size() : comma + 1;
        }
    }
}

namespace {

// The gather; the coefficient arrays of `block` are known to be clear behind
// the counts `mainClear` and `dopClear`.
void GatherInto(const SheetPages& pages, SysConfiguration& block, int32_t mainClear, int32_t dopClear) {
    if (const CompressPageData* c = pages.compress) {
        block.CompressV = c->compressV;
        CopyFilterScalars(c->filter, block.Filter);
        // Each gather with a filtering page sets the copy anew, so what ClearDecimVklCopy does
        // lasts until the next such gather.
        block.Filter.DecimVklCopy = block.Filter.DecimVkl;
        block.Filter.MainTaps = ClampTaps(block.Filter.MainTaps);
        block.Filter.DopTaps = ClampTaps(block.Filter.DopTaps);
        // The clear limits arrived by value, taken before the new counts went into the block.
        // Going from 101 taps to 61, mainClear is still 101 and entries 61 to 100 are zeroed; the
        // block's count is already 61 here and would leave them standing.
        CopyCoefficients(c->filter.MainCoeffs, block.Filter.MainCoeffs, block.Filter.MainTaps, mainClear);
        CopyCoefficients(c->filter.DopCoeffs, block.Filter.DopCoeffs, block.Filter.DopTaps, dopClear);
    }
    if (const CentrePageData* c = pages.centre) {
        for (int i = 0; i < kCentrePoints; ++i) {
            block.Centre[i] = c->centre[i];
            block.Smesh[i] = c->smesh[i];
        }
    }
    if (pages.porogi) block.Porogi = pages.porogi->rec;
    if (const KalibrovkaPageData* k = pages.kalibrovka) {
        // A raw copy, so the page's tables and the block's must keep the same dimensions and entry
        // type.
        std::memcpy(block.Calibration, k->tables, sizeof(block.Calibration));
        block.RezhimIndex = static_cast<uint8_t>(k->method & 0xff);
    }
    if (pages.dopChan) CopyDopChan(pages.dopChan->rec, block.DopChan);
    if (pages.vihod) block.Vihod = pages.vihod->rec;
}

}  // namespace

// Nothing is known here about the caller's coefficient arrays, so they are cleared to their end
// behind the copied values.
void GatherSysConfig(const SheetPages& pages, SysConfiguration& block) {
    GatherInto(pages, block, kFilterMaxTaps, kFilterMaxTaps);
}

// Some values change on the way: ranges are enforced, switches reset and coefficients not taken
// over. The pages can thus differ from `block` afterwards, and a caller that needs the values in
// force has to gather again.
void SpreadSysConfig(const SysConfiguration& block, const SheetPages& pages,
                     const FilterDesigner& design) {
    if (CompressPageData* c = pages.compress) {
        c->compressV = InRange(block.CompressV, 1, 1000, 3);
        CopyFilterScalars(block.Filter, c->filter);
        c->filter.DecimateV = InRange(c->filter.DecimateV, 1, 100, 1);
        c->filter.MainTaps = ClampTaps(c->filter.MainTaps);
        c->filter.DopTaps = ClampTaps(c->filter.DopTaps);
        // One count above zero is enough to hand the record to `design`. The scalars must have
        // been copied by then, because the block's own coefficients are never passed on.
        if (c->filter.MainTaps != 0 || c->filter.DopTaps != 0) {
            if (design) {
                design(c->filter);
            } else {
                // No main frame yet: no filter can be designed.
                c->filter.MainTaps = c->filter.MainInterleave = 0;
                // Counts and coefficients go to zero together, so that a later gather cannot pair
                // a count with coefficients of an earlier filter.
                c->filter.DopTaps = c->filter.DopInterleave = 0;
                std::memset(c->filter.MainCoeffs, 0, sizeof(c->filter.MainCoeffs));
                std::memset(c->filter.DopCoeffs, 0, sizeof(c->filter.DopCoeffs));
            }
        } else {
            // With both counts at zero, the coefficients of an earlier design would otherwise stay
            // in the page's record.
            std::memset(c->filter.MainCoeffs, 0, sizeof(c->filter.MainCoeffs));
            std::memset(c->filter.DopCoeffs, 0, sizeof(c->filter.DopCoeffs));
        }
    }
    if (CentrePageData* c = pages.centre) {
        for (int i = 0; i < kCentrePoints; ++i) c->centre[i] = block.Centre[i];
        // The offset points have a length constant of their own, hence the separate loop.
        for (int i = 0; i < kSmeshPoints; ++i) c->smesh[i] = block.Smesh[i];
    }
    if (PorogiPageData* p = pages.porogi) {
        p->rec = block.Porogi;
        // These four switches are off after a spread whatever the block holds;
        // LoadSheetFromProfile resets them in the same way.
        p->rec.bVklIsDefect = 0;
        p->rec.bVklIsDefectEx = 0;
        p->rec.bVklIsDefectPorog2 = 0;
        p->rec.bVklIsDefectPorog2Ex = 0;
    }
    if (KalibrovkaPageData* k = pages.kalibrovka) {
        for (int m = 0; m < kCalibrationMethods; ++m) {
            for (int e = 0; e < kCalibrationEntries; ++e) {
                k->tables[m][e].amp = block.Calibration[m][e].amp;
                k->tables[m][e].phase = block.Calibration[m][e].phase;
                // Gain and shift are common to the methods and come from table 0, while amplitude
                // and phase stay separate. If the block has gain 1200 in table 2 and 1000 in table
                // 0 for an entry, the page gets 1000 in both.
                k->tables[m][e].koef = block.Calibration[0][e].koef;
                k->tables[m][e].sdvig = block.Calibration[0][e].sdvig;
            }
        }
        k->method = InRange(block.RezhimIndex, 0, 2, 1);
    }
    if (DopChanPageData* d = pages.dopChan) CopyDopChan(block.DopChan, d->rec);
    if (VihodPageData* v = pages.vihod) v->rec = block.Vihod;
}

// Writes the pages' records as they stand, neither gathering first nor checking ranges;
// out-of-range values are dealt with when they are loaded. Keys must match those of
// LoadSheetFromProfile letter for letter.
void SaveSheetToProfile(const SheetPages& pages, vz::ProfileFile& p) {
    vz::ProfileBatch batch(p);  // the pages are written at once
    if (const CentrePageData* c = pages.centre) {
        p.WriteInt(kCentre, "CentChannelIndex", c->selectedChannel);
        for (int i = 0; i < kCentrePoints; ++i) {
            const std::string n = std::to_string(i);
            p.WriteInt(kCentre, n + " CentreX", c->centre[i].x);
            p.WriteInt(kCentre, n + " CentreY", c->centre[i].y);
            p.WriteInt(kCentre, n + " SmeshX", c->smesh[i].x);
            p.WriteInt(kCentre, n + " SmeshY", c->smesh[i].y);
        }
    }
    if (const KalibrovkaPageData* k = pages.kalibrovka) {
        const size_t stride = sizeof(CalibrationEntry);
        p.WriteInt(kCalibration, "KlChannelsIndex", k->channelIndex);
        p.WriteInt(kCalibration, "RezhimIndex", k->method);
        p.WriteInt(kCalibration, "PhaseCheck", k->calibratePhase);
        p.WriteInt(kCalibration, "AmpCheck", k->calibrateGain);
        p.WriteInt(kCalibration, "ShowMetka", k->showMarker);
        // Each list holds one member for 17 channels. Gain and shift are written from table 0
        // alone, since the spread makes them common to the methods; the "Pik" keys carry amplitude
        // and phase of table 1.
        p.WriteString(kCalibration, "Amp", IntList(&k->tables[0][0].amp, 17, stride));
        p.WriteString(kCalibration, "Phase", IntList(&k->tables[0][0].phase, 17, stride));
        p.WriteString(kCalibration, "Sdvig", IntList(&k->tables[0][0].sdvig, 17, stride));
        p.WriteString(kCalibration, "Koef", IntList(&k->tables[0][0].koef, 17, stride));
        p.WriteString(kCalibration, "AmpPik", IntList(&k->tables[1][0].amp, 17, stride));
        p.WriteString(kCalibration, "PhasePik", IntList(&k->tables[1][0].phase, 17, stride));
    }
    if (const CompressPageData* c = pages.compress) {
        const FilterDesign& f = c->filter;
        p.WriteInt(kCompress, "CompressV", c->compressV);
        p.WriteInt(kCompress, "DecimateV", f.DecimateV);
        // The cut-offs are doubles, so they are stored as text; an integer key would lose their
        // fraction.
        p.WriteString(kCompress, "HighFPassV", vz::FormatProfileDouble(f.HighFPassV));
        p.WriteString(kCompress, "LowFPassV", vz::FormatProfileDouble(f.LowFPassV));
        p.WriteString(kCompress, "ZazorPassV", vz::FormatProfileDouble(f.ZazorPassV));
        p.WriteInt(kCompress, "HighPassVkl", f.HighPassVkl);
        p.WriteInt(kCompress, "LowPassVkl", f.LowPassVkl);
        p.WriteInt(kCompress, "ZazorPassVkl", f.ZazorPassVkl);
        p.WriteInt(kCompress, "DecimVkl", f.DecimVkl);
        p.WriteInt(kCompress, "DetectVkl", f.DetectVkl);
    }
    if (const PorogiPageData* pg = pages.porogi) {
        const PorogiConfiguration& r = pg->rec;
        p.WriteInt(kPorogi, "PrPorogX", r.PrPorogX);
        p.WriteInt(kPorogi, "PrPorogY", r.PrPorogY);
        p.WriteInt(kPorogi, "PrPorogX2", r.PrPorogX2);
        p.WriteInt(kPorogi, "PrPorogY2", r.PrPorogY2);
        p.WriteInt(kPorogi, "PrPorogVkl", r.PrPorogVkl);
        p.WriteInt(kPorogi, "FirstAngle", r.FirstAngle);
        p.WriteInt(kPorogi, "LastAngle", r.LastAngle);
        p.WriteInt(kPorogi, "Radius", r.Radius);
        p.WriteInt(kPorogi, "Radius2", r.Radius2);
        p.WriteInt(kPorogi, "bInv", r.bInv);
        p.WriteInt(kPorogi, "bVkl", r.bVkl);
        p.WriteInt(kPorogi, "bVklSignalize", r.bVklSignalize);
        p.WriteInt(kPorogi, "ZadergkaIndex", r.ZadergkaIndex);
        p.WriteInt(kPorogi, "bVklIsDefect", r.bVklIsDefect);
        p.WriteInt(kPorogi, "bVklIsDefectEx", r.bVklIsDefectEx);
        p.WriteInt(kPorogi, "bUseFirstChannel", r.bUseFirstChannel);
        p.WriteInt(kPorogi, "lTime", r.lTime);
        p.WriteInt(kPorogi, "iNumber", r.iNumber);
        p.WriteInt(kPorogi, "bVklIsDefectPorog2", r.bVklIsDefectPorog2);
        p.WriteInt(kPorogi, "bVklIsDefectPorog2Ex", r.bVklIsDefectPorog2Ex);
        // The colours are unsigned but pass through signed integer keys; the load casts them back,
        // so a value with the top bit set returns unchanged.
        p.WriteInt(kPorogi, "PorogColor1", static_cast<int>(r.PorogColor1));
        p.WriteInt(kPorogi, "PorogColor2", static_cast<int>(r.PorogColor2));
        p.WriteInt(kPorogi, "PorogColor3", static_cast<int>(r.PorogColor3));
        p.WriteInt(kPorogi, "PorogColor4", static_cast<int>(r.PorogColor4));
        p.WriteInt(kPorogi, "IsPorogColor", r.IsPorogColor);
    }
    if (const DopChanPageData* d = pages.dopChan) {
        const DopChanConfiguration& r = d->rec;
        p.WriteInt(kDopChan, "DopCentreX", r.DopCentreX);
        p.WriteInt(kDopChan, "DopCentreY", r.DopCentreY);
        p.WriteInt(kDopChan, "DopKoef", r.DopKoef);
        p.WriteInt(kDopChan, "DopSdvig", r.DopSdvig);
        p.WriteInt(kDopChan, "DopVklKorr", r.DopVklKorr);
        p.WriteInt(kDopChan, "MaxKorr", r.MaxKorr);
        p.WriteInt(kDopChan, "NomZazor", r.NomZazor);
        p.WriteInt(kDopChan, "MinZazor", r.MinZazor);
        p.WriteInt(kDopChan, "ParamKorr1", r.ParamKorr1);
        p.WriteInt(kDopChan, "ParamKorr2", r.ParamKorr2);
        // The delays are doubles stored as whole numbers, so 1999.9 becomes 1999. Converting a
        // double beyond the int range is undefined behaviour, hence the clamp before the cast, and
        // a NaN or an infinity is written as 0.
        auto trunc = [](double v) {
            return std::isfinite(v) ? static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0))
                                    : 0;
        };
        // The load uses the same spelling of this key; changed on one side only, the stored delay
        // would no longer be found.
        p.WriteInt(kDopChan, "DalayStart", trunc(r.DalayStart));
        p.WriteInt(kDopChan, "DelayStop", trunc(r.DelayStop));
    }
    if (const VihodPageData* v = pages.vihod) {
        const VihodConfiguration& r = v->rec;
        // The numbered members are lined up in arrays so that one loop serves them; position i
        // belongs to the keys ending in i + 1.
        const int32_t on[3] = {r.bVihodVkl1, r.bVihodVkl2, r.bVihodVkl3};
        const int32_t dur[3] = {r.Dlitelnost1, r.Dlitelnost2, r.Dlitelnost3};
        const int32_t del[3] = {r.Zadergka1, r.Zadergka2, r.Zadergka3};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            p.WriteInt(kVihod, "bVihodVkl" + n, on[i]);
            p.WriteInt(kVihod, "Dlitelnost" + n, dur[i]);
            p.WriteInt(kVihod, "Zadergka" + n, del[i]);
        }
    }
    if (const GraduirovkaPageData* g = pages.graduirovka) {
        // The clamp keeps the loop inside the curve array. Keys of curves above the count are not
        // removed, but the load reads no further than the stored count.
        const int count = std::clamp<int32_t>(g->curveCount, 0, kMaxGradCurves);
        p.WriteInt(kGrad, "GradKrivNum", count);
        for (int i = 1; i <= count; ++i) {
            const GradCurve& c = g->curves[static_cast<size_t>(i - 1)];
            // Three decimals is the precision of a stored curve: 0.0004 comes back as 0.
            // Semicolons separate the numbers because a comma can be the decimal sign, as in the
            // default texts of the load.
            auto f3 = [](double v) { return vz::FormatFixed(v, 3); };
            p.WriteString(kGrad, GradKey(i, "Inner"), f3(c.InnerIntercept) + ";" + f3(c.InnerSlope));
            p.WriteString(kGrad, GradKey(i, "Hole"),
                          std::to_string(c.HoleFlag) + ";" + f3(c.HolePhase) + ";" + f3(c.HoleDepth));
            p.WriteString(kGrad, GradKey(i, "Outer"),
                          f3(c.OuterPhaseOrigin) + ";" + f3(c.OuterDepthOffset) + ";" +
                              f3(c.OuterFactor) + ";" + f3(c.OuterExponent));
            p.WriteInt(kGrad, GradKey(i, "Reverse"), c.ReverseFlag);
            p.WriteString(kGrad, GradKey(i, "Name"), c.Name);
            p.WriteString(kGrad, GradKey(i, "Comment"), c.Comment);
        }
    }
}

// Fills the pages only; LoadFromProfile gathers afterwards so that the block follows. The designer
// may be empty, in which case no filter is designed.
void LoadSheetFromProfile(const SheetPages& pages, const vz::ProfileFile& p,
                          const FilterDesigner& design) {
    if (CentrePageData* c = pages.centre) {
        for (int i = 0; i < 17; ++i) {
            const std::string n = std::to_string(i);
            c->centre[i].x = p.GetInt(kCentre, n + " CentreX", 0);
            c->centre[i].y = p.GetInt(kCentre, n + " CentreY", 0);
            c->smesh[i].x = p.GetInt(kCentre, n + " SmeshX", 0);
            c->smesh[i].y = p.GetInt(kCentre, n + " SmeshY", 0);
        }
        // The points above are taken as read, but this one is a position among them, so a value
        // outside the list becomes 0.
        c->selectedChannel = GetIntIn(p, kCentre, "CentChannelIndex", 0, 0, kCentrePoints - 1);
    }
    if (KalibrovkaPageData* k = pages.kalibrovka) {
        const size_t stride = sizeof(CalibrationEntry);
        k->channelIndex = GetIntIn(p, kCalibration, "KlChannelsIndex", 15, 0, 15);
        k->method = GetIntIn(p, kCalibration, "RezhimIndex", 1, 0, 2);
        k->calibratePhase = p.GetInt(kCalibration, "PhaseCheck", 1);
        k->calibrateGain = p.GetInt(kCalibration, "AmpCheck", 1);
        k->showMarker = p.GetInt(kCalibration, "ShowMetka", 1);
        // A missing key gives an empty list and leaves the entries as they were. For the gains and
        // shifts of a newly built page, these are the 1000 and 0 of its constructor.
        ParseProfileIntList(p.GetString(kCalibration, "Amp", ""), &k->tables[0][0].amp, 17, stride);
        ParseProfileIntList(p.GetString(kCalibration, "Phase", ""), &k->tables[0][0].phase, 17, stride);
        ParseProfileIntList(p.GetString(kCalibration, "Sdvig", ""), &k->tables[0][0].sdvig, 17, stride);
        ParseProfileIntList(p.GetString(kCalibration, "Koef", ""), &k->tables[0][0].koef, 17, stride);
        ParseProfileIntList(p.GetString(kCalibration, "AmpPik", ""), &k->tables[1][0].amp, 17, stride);
        ParseProfileIntList(p.GetString(kCalibration, "PhasePik", ""), &k->tables[1][0].phase, 17,
                            stride);
        // A phase or shift beyond a half turn takes its default.
        for (int m = 0; m < 2; ++m) {
            for (CalibrationEntry& e : k->tables[m]) {
                e.phase = vz::InStoredRange(e.phase, vz::kPhaseRange, 0);
                e.sdvig = vz::InStoredRange(e.sdvig, vz::kPhaseRange, 0);
            }
        }
        for (auto& e : k->tables[0]) e.amp = e.phase = 0;
    }
    if (CompressPageData* c = pages.compress) {
        FilterDesign& f = c->filter;
        c->compressV = GetIntIn(p, kCompress, "CompressV", 3, 1, 1000);
        f.DecimateV = GetIntIn(p, kCompress, "DecimateV", 1, 1, 100);
        f.HighFPassV = vz::ParseDecimalPrefix(p.GetString(kCompress, "HighFPassV", "10"));
        f.LowFPassV = vz::ParseDecimalPrefix(p.GetString(kCompress, "LowFPassV", "180"));
        f.ZazorPassV = vz::ParseDecimalPrefix(p.GetString(kCompress, "ZazorPassV", "15"));
        f.HighPassVkl = p.GetInt(kCompress, "HighPassVkl", 0);
        f.LowPassVkl = p.GetInt(kCompress, "LowPassVkl", 1);
        f.ZazorPassVkl = p.GetInt(kCompress, "ZazorPassVkl", 1);
        f.DecimVkl = p.GetInt(kCompress, "DecimVkl", 0);
        f.DetectVkl = p.GetInt(kCompress, "DetectVkl", 0);
        c->filterOrder = 0;
        // The design comes last because it is handed the record with the switches and cut-offs
        // just loaded.
        if ((f.MainTaps == 0 || f.DopTaps == 0) && design) design(f);
    }
    if (PorogiPageData* pg = pages.porogi) {
        PorogiConfiguration& r = pg->rec;
        const vz::StoredRange mv = vz::kThresholdRange;
        r.PrPorogX = GetIntIn(p, kPorogi, "PrPorogX", 0, mv.lo, mv.hi);
        // The defaults are millivolts: 125 is shown as 125 x 4 / 1000 = 0.5 and 250 as 1.0. A
        // stored 6000 lies above the limit of 5000 and gives 125 here, not 5000.
        r.PrPorogY = GetIntIn(p, kPorogi, "PrPorogY", 125, mv.lo, mv.hi);
        r.PrPorogX2 = GetIntIn(p, kPorogi, "PrPorogX2", 0, mv.lo, mv.hi);
        r.PrPorogY2 = GetIntIn(p, kPorogi, "PrPorogY2", 250, mv.lo, mv.hi);
        r.PrPorogVkl = p.GetInt(kPorogi, "PrPorogVkl", 1);
        r.bVklSignalize = p.GetInt(kPorogi, "bVklSignalize", 1);
        r.ZadergkaIndex = p.GetInt(kPorogi, "ZadergkaIndex", 1);
        r.FirstAngle = GetIntIn(p, kPorogi, "FirstAngle", 0, vz::kFirstAngleRange.lo,
                                vz::kFirstAngleRange.hi);
        r.LastAngle = GetIntIn(p, kPorogi, "LastAngle", 0, vz::kLastAngleRange.lo,
                               vz::kLastAngleRange.hi);
        r.Radius = GetIntIn(p, kPorogi, "Radius", 0, mv.lo, mv.hi);
        r.Radius2 = GetIntIn(p, kPorogi, "Radius2", 0, mv.lo, mv.hi);
        r.bInv = p.GetInt(kPorogi, "bInv", 0);
        r.bVkl = p.GetInt(kPorogi, "bVkl", 0);
        // The selection is reset only while the page's window is not initialised; a later load
        // leaves the operator's choice alone.
        if (pg->windowFlag == 0) pg->selectedChannel = pg->selectedPlane = 0;
        r.bVklIsDefect = 0;
        r.bVklIsDefectEx = 0;
        r.lTime = GetIntIn(p, kPorogi, "lTime", 50, vz::kTimeWindowRange.lo, vz::kTimeWindowRange.hi);
        r.iNumber = p.GetInt(kPorogi, "iNumber", 3);
        r.bVklIsDefectPorog2 = 0;
        r.bVklIsDefectPorog2Ex = 0;
        r.bUseFirstChannel = p.GetInt(kPorogi, "bUseFirstChannel", 1);
        r.PorogColor1 = static_cast<uint32_t>(p.GetInt(kPorogi, "PorogColor1", 0x00FFFF));
        r.PorogColor2 = static_cast<uint32_t>(p.GetInt(kPorogi, "PorogColor2", 0x00FFFF));
        r.PorogColor3 = static_cast<uint32_t>(p.GetInt(kPorogi, "PorogColor3", 0x0000FF));
        r.PorogColor4 = static_cast<uint32_t>(p.GetInt(kPorogi, "PorogColor4", 0x0000FF));
        r.IsPorogColor = p.GetInt(kPorogi, "IsPorogColor", 1);
    }
    if (DopChanPageData* d = pages.dopChan) {
        DopChanConfiguration& r = d->rec;
        r.DopCentreX = p.GetInt(kDopChan, "DopCentreX", 0);
        r.DopCentreY = p.GetInt(kDopChan, "DopCentreY", 0);
        r.DopKoef = p.GetInt(kDopChan, "DopKoef", 1000);
        const vz::StoredRange slope = vz::kParamKorrRange;
        r.DopSdvig = GetIntIn(p, kDopChan, "DopSdvig", 0, vz::kPhaseRange.lo, vz::kPhaseRange.hi);
        // Stored in thousandths of display units, so the default of 4000 is a threshold of 4.
        r.NomZazor = GetIntIn(p, kDopChan, "NomZazor", 4000, vz::kNomZazorRange.lo, vz::kNomZazorRange.hi);
        r.ParamKorr1 = GetIntIn(p, kDopChan, "ParamKorr1", 500, slope.lo, slope.hi);
        r.ParamKorr2 = GetIntIn(p, kDopChan, "ParamKorr2", 4000, slope.lo, slope.hi);
        r.DalayStart = p.GetInt(kDopChan, "DalayStart", 500);
        r.DelayStop = p.GetInt(kDopChan, "DelayStop", 500);
        // These three start at 0 after a load, whatever the profile holds.
        r.DopVklKorr = 0;
        r.MaxKorr = 0;
        r.MinZazor = 0;
    }
    if (VihodPageData* v = pages.vihod) {
        VihodConfiguration& r = v->rec;
        // Pointers to the numbered members let one loop fill them, in the same pairing of position
        // and key number as in the save.
        int32_t* on[3] = {&r.bVihodVkl1, &r.bVihodVkl2, &r.bVihodVkl3};
        int32_t* dur[3] = {&r.Dlitelnost1, &r.Dlitelnost2, &r.Dlitelnost3};
        int32_t* del[3] = {&r.Zadergka1, &r.Zadergka2, &r.Zadergka3};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            *on[i] = p.GetInt(kVihod, "bVihodVkl" + n, 0);
            *dur[i] = p.GetInt(kVihod, "Dlitelnost" + n, 0);
            *del[i] = p.GetInt(kVihod, "Zadergka" + n, 0);
        }
    }
    if (GraduirovkaPageData* g = pages.graduirovka) {
        // The count comes from an editable profile. A negative one reads as no curves, and a large
        // one stops at the size of the curve array.
        const int count = std::clamp(p.GetInt(kGrad, "GradKrivNum", 0), 0, kMaxGradCurves);
        for (int i = 1; i <= count; ++i) {
            // A new curve for each pass, so that nothing carries over from the one before.
            GradCurve c;
            auto inner = SemicolonFields(p.GetString(kGrad, GradKey(i, "Inner"), "0,000;0,000"), 2);
            c.InnerIntercept = vz::ParseDecimalPrefix(inner[0]);
            c.InnerSlope = vz::ParseDecimalPrefix(inner[1]);
            auto hole = SemicolonFields(p.GetString(kGrad, GradKey(i, "Hole"), "0;90,000;3,000"), 3);
            int32_t flag = 0;
            // A field without digits, such as an empty one, leaves `flag` unset by LeadingInt; the
            // curve then gets 0.
            c.HoleFlag = LeadingInt(hole[0], 0, flag) ? flag : 0;
            c.HolePhase = vz::ParseDecimalPrefix(hole[1]);
            c.HoleDepth = vz::ParseDecimalPrefix(hole[2]);
            auto outer = SemicolonFields(
                p.GetString(kGrad, GradKey(i, "Outer"), "90,000;3,000;1.000;1.000"), 4);
            c.OuterPhaseOrigin = vz::ParseDecimalPrefix(outer[0]);
            c.OuterDepthOffset = vz::ParseDecimalPrefix(outer[1]);
            c.OuterFactor = vz::ParseDecimalPrefix(outer[2]);
            c.OuterExponent = vz::ParseDecimalPrefix(outer[3]);
            c.ReverseFlag = p.GetInt(kGrad, GradKey(i, "Reverse"), 0);
            c.Name = p.GetString(kGrad, GradKey(i, "Name"), "GradKriv" + std::to_string(i));
            c.Comment = p.GetString(kGrad, GradKey(i, "Comment"), "");
            // Only the first `count` places are replaced. Those behind keep their old contents, so
            // curveCount has to be respected by whoever reads the array.
            g->curves[static_cast<size_t>(i - 1)] = c;
        }
        g->curveCount = count;
        // The selection counts from 1, with 0 for no curve, so a value equal to the count is still
        // valid: with two curves, 2 stays and 3 becomes 0.
        if (g->selectedCurve > count) g->selectedCurve = 0;
    }
}

// Collects the names of all failing groups instead of stopping at the first, so that one message
// shows everything wrong; an empty text means the block is acceptable. The spread would quietly
// replace some of these values by defaults, whereas here they make the whole block unusable.
std::string CheckSysConfiguration(const SysConfiguration& b) {
    std::vector<std::string> bad;
    // The limits of both compressions repeat those in SpreadSysConfig and LoadSheetFromProfile and
    // must be changed together with them.
    if (b.CompressV < 1 || b.CompressV > 1000) bad.push_back("сжатие при сборе");
    if (b.Filter.DecimateV < 1 || b.Filter.DecimateV > 100) bad.push_back("сжатие при анализе");
    if (b.RezhimIndex > 2) bad.push_back("режим калибровки");
    if (b.Filter.MainTaps < 0 || b.Filter.MainTaps > kFilterMaxTaps ||
        b.Filter.DopTaps < 0 || b.Filter.DopTaps > kFilterMaxTaps)
        bad.push_back("порядок фильтра");
    if (b.Filter.MainInterleave < 0 || b.Filter.MainInterleave > 200 ||
        b.Filter.DopInterleave < 0 || b.Filter.DopInterleave > 200)
        bad.push_back("прореживание фильтра");
    // The spread copies the cut-offs without a range check, so a NaN or an infinity has to be
    // caught here before it reaches a filter design.
    if (!std::isfinite(b.Filter.HighFPassV) || !std::isfinite(b.Filter.LowFPassV) ||
        !std::isfinite(b.Filter.ZazorPassV))
        bad.push_back("частота среза");
    if (!std::isfinite(b.DopChan.DalayStart) || !std::isfinite(b.DopChan.DelayStop))
        bad.push_back("задержка");
    // One flag gathers the additional channel's shift and the phases and shifts of the calibration
    // tables, so that many bad entries give a single name in the message.
    bool phasesOk = vz::kPhaseRange.Holds(b.DopChan.DopSdvig);
    for (const auto& table : b.Calibration)
        for (const CalibrationEntry& e : table)
            phasesOk = phasesOk && vz::kPhaseRange.Holds(e.phase) && vz::kPhaseRange.Holds(e.sdvig);
    if (!phasesOk) bad.push_back("фаза или сдвиг калибровки");
    const PorogiConfiguration& p = b.Porogi;
    if (!vz::kFirstAngleRange.Holds(p.FirstAngle) || !vz::kLastAngleRange.Holds(p.LastAngle))
        bad.push_back("углы зоны");
    // The loop ends at the first bad value, which keeps the name from being repeated for each of
    // the six.
    for (int32_t t : {p.Radius, p.Radius2, p.PrPorogX, p.PrPorogY, p.PrPorogX2, p.PrPorogY2}) {
        if (!vz::kThresholdRange.Holds(t)) {
            bad.push_back("пороги");
            break;
        }
    }
    if (!vz::kTimeWindowRange.Holds(p.lTime)) bad.push_back("интервал");
    if (!vz::kNomZazorRange.Holds(b.DopChan.NomZazor) ||
        !vz::kParamKorrRange.Holds(b.DopChan.ParamKorr1) ||
        !vz::kParamKorrRange.Holds(b.DopChan.ParamKorr2))
        bad.push_back("коррекция по зазору");
    std::string out;
    // Two failures read as "углы зоны, пороги", in the order of the checks.
    for (const auto& s : bad) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// `out` is assigned only after both the size and the values have passed; on failure it keeps its
// contents and `error` says why.
bool ReadClpFile(const std::filesystem::path& path, SysConfiguration& out, std::string& error,
                 bool* openFailed) {
    SysConfiguration block;
    // The file is the memory image of the block. A change to the size of SysConfiguration makes
    // existing files fail here, and a change of order at equal size would misread them.
    if (!vz::ReadExactFile(path, &block, sizeof block, error, openFailed)) return false;
    const std::string bad = CheckSysConfiguration(block);
    if (!bad.empty()) {
        error = "Файл " + path.string() + " содержит недопустимые значения (" + bad +
                "). Настройки не изменены.";
        return false;
    }
    out = block;
    return true;
}

// Writes the same raw image that ReadClpFile expects. The values are not checked here, so a block
// outside the ranges is written but refused when read back.
bool WriteClpFile(const std::filesystem::path& path, const SysConfiguration& block,
                  std::string& error) {
    return vz::WriteFileAtomically(path, &block, sizeof block, error);
}

// The constructing thread becomes the owner, so the object has to be built on the thread that
// works with the pages. The page records are reached through pointers and must outlive it.
SysConfigSheetCore::SysConfigSheetCore(const SheetPages& pages)
    : pages_(pages), owner_(std::this_thread::get_id()) {}

// Takes the lock itself; code that already holds mutex_ calls GatherBlock instead.
void SysConfigSheetCore::GatherSysConfig() {
    std::lock_guard lock(mutex_);
    GatherBlock();
}

// Under mutex_. Only gathers write the block's coefficients, and each
// clears them behind its counts: a gather clears no further than the counts
// the block holds.
void SysConfigSheetCore::GatherBlock() {
    // Both counts are read for the call before GatherInto overwrites them, which is what makes
    // them valid as the old clear limits.
    GatherInto(pages_, block_, block_.Filter.MainTaps, block_.Filter.DopTaps);
}

SysConfiguration& SysConfigSheetCore::GetSysConfig(SysConfiguration& out) {
    std::lock_guard lock(mutex_);
    // The mutex guards the block, not the pages, so only the owner may read those. Another thread
    // gets the block as the last gather left it, with any gap set since.
    if (OnOwnerThread()) GatherBlock();
    out = block_;
    return out;
}

const SysConfiguration& SysConfigSheetCore::CurrentSysConfig() {
    if (!OnOwnerThread()) {
        // Another thread cannot hold the block itself: a copy of its own.
        thread_local std::unique_ptr<SysConfiguration> copy;
        // Allocated once per thread and then reused: the returned reference stays valid while the
        // thread lives, but its contents change with that thread's next call, even one on another
        // sheet object.
        if (!copy) copy = std::make_unique<SysConfiguration>();
        return GetSysConfig(*copy);
    }
    std::lock_guard lock(mutex_);
    // The owner gets a reference to the block itself, so later gathers show through it. A caller
    // that needs a fixed state should use GetSysConfig.
    GatherBlock();
    return block_;
}

void SysConfigSheetCore::SetSysConfig(const SysConfiguration& block, int /*flag*/,
                                      const FilterDesigner& design) {
    // The pages are filled first and the block is then gathered from them, so it holds the values
    // as adjusted: a CompressV of 5000 becomes 3 in the page and then in the block.
    SpreadSysConfig(block, pages_, design);
    GatherSysConfig();
}

// Reads the page records without the lock, so it belongs on the owner thread.
void SysConfigSheetCore::SaveToProfile(vz::ProfileFile& profile) {
    SaveSheetToProfile(pages_, profile);
}

void SysConfigSheetCore::LoadFromProfile(const vz::ProfileFile& profile,
                                         const FilterDesigner& design) {
    // Without the gather that follows, other threads would go on receiving the settings from
    // before the load.
    LoadSheetFromProfile(pages_, profile, design);
    GatherSysConfig();
}

void SysConfigSheetCore::SetCurrentZazor(double gap) {
    // Written straight into the block with no gather, so it may come from any thread. CopyDopChan
    // leaves the field alone, which is why the gap survives later gathers and spreads.
    std::lock_guard lock(mutex_);
    block_.DopChan.CurrentZazor = gap;
}

void SysConfigSheetCore::ClearDecimVklCopy() {
    // Changes the block alone; the page's DecimVkl switch stays as it is.
    std::lock_guard lock(mutex_);
    block_.Filter.DecimVklCopy = 0;
}
