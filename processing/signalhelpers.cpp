/*
 * Turns raw x/y sample pairs into display values and works out the quantities that go with them:
 * filtered samples, gap correction, marker spans, autosave sizes and the database directory. A
 * sample is centred, rotated and scaled, then shifted and, if configured, folded into one
 * quadrant; values are cut to whole counts between steps and saturated to 16 bits at the end. The
 * functions keep no state of their own. Filter history lives in an array the caller owns, and
 * calibration comes in with the configuration on each call.
 */
#include "processing/signalhelpers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/message.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "processing/filterstate.h"

namespace vz {

namespace {

double Truncate(double v) { return std::trunc(v); }

int32_t ClampToInt16Range(double v) {
    // The negated comparison also catches NaN, which becomes 0. Both limits are tested before the
    // cast because converting an out-of-range double to an integer is undefined.
    if (!(v > -32768.0)) return v != v ? 0 : -32768;
    if (v > 32767.0) return 32767;
    return static_cast<int32_t>(v);
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Rotation by phi with gain g, truncating after the rotation and after the gain.
void Rotate(double x, double y, double phiDegrees, double g, double& outX, double& outY) {
    // A positive angle turns (100, 0) towards negative y: 90 degrees with gain 1 gives (0, -100).
    // Cutting before the gain matters: x = 5, y = 0 at 60 degrees with gain 2 gives outX = 4,
    // while a single cut at the end would give 5.
    const double phi = Radians(phiDegrees);
    const double c = std::cos(phi), s = std::sin(phi);
    outX = Truncate(Truncate(x * c + y * s) * g);
    outY = Truncate(Truncate(-x * s + y * c) * g);
}

double GapFactor(const SysConfiguration& cfg) {
    return cfg.DopChan.DopVklKorr ? cfg.DopChan.GapKorrKoef / 1000.0 : 1.0;
}

const CalibrationEntry& Entry(const SysConfiguration& cfg, int e) { return cfg.Calibration[0][e]; }

}  // namespace

// Filters one sample. `line` must hold taps + 1 doubles: the history, newest first, and a marker
// in line[taps] showing that the history was set up for this length.
int16_t FilterStep(int x, int taps, const double* coefficients, double* line) {
    if (taps <= 0) return 0;
    // Without a matching marker the whole history is filled with the current sample, so the filter
    // starts as if the input had been constant. The added 0.01 keeps the floor at `taps`: 32 taps
    // store 32.01, which reads back as 32.
    if (static_cast<long long>(std::floor(line[taps])) != taps) {
        for (int k = 1; k < taps; ++k) line[k] = x;
        line[taps] = taps + 0.01;
    }
    line[0] = x;
    // The same arithmetic as the delay lines of the live processing: the
    // history oldest first in a linear buffer, with room after it.
    std::vector<double> buffer(line, line + taps);
    // After the reversal the newest sample sits at index taps - 1, the position handed to FirRun.
    std::reverse(buffer.begin(), buffer.end());
    buffer.resize(static_cast<size_t>(taps) + 4, 0.0);
    int16_t out = 0;
    FirRun(FirKernel::View(coefficients, taps), buffer.data() + taps - 1, 1, 1, &out);
    // Ages the history by one place for the next call. Only taps - 1 values move, so the marker in
    // line[taps] survives.
    std::memmove(line + 1, line, static_cast<size_t>(taps - 1) * sizeof(double));
    return out;
}

SignalPoint RotateChannel(int x, int y, int channel, const SysConfiguration& cfg) {
    const bool additional = channel == kAdditionalChannelIndex;
    double cx, cy;
    if (additional) {
        cx = cfg.DopChan.DopCentreX;
        cy = cfg.DopChan.DopCentreY;
    } else {
        // An index outside a table takes its nearest entry. Centre, calibration and shift tables
        // are each clamped to their own size.
        const int i = std::clamp(channel, 0, kCentrePoints - 1);
        cx = cfg.Centre[i].x;
        cy = cfg.Centre[i].y;
    }
    const double xc = Truncate(x + cx / 1000.0 * kCountsPerVolt);
    const double yc = Truncate(y - cy / 1000.0 * kCountsPerVolt);
    double g, phi;
    const int e = std::clamp(channel, 0, kCalibrationEntries - 1);
    if (additional) {
        g = cfg.DopChan.DopKoef / 1000.0;
        phi = cfg.DopChan.DopSdvig;
    } else {
        // The common gain, the gap factor and the channel's gain multiply, each stored in
        // thousandths: 2000 and 500 with no gap correction give 1.
        g = Entry(cfg, kCommonCalibrationEntry).koef / 1000.0 * GapFactor(cfg) * (Entry(cfg, e).koef / 1000.0);
        g = std::clamp(g, 0.001, 30.0);
        phi = static_cast<double>(Entry(cfg, kCommonCalibrationEntry).sdvig) + Entry(cfg, e).sdvig;
        // Brings the summed angle back by one turn: 170 + 20 = 190 becomes -170.
        if (phi > 180) phi -= 360;
        else if (phi < -180) phi += 360;
    }
    double X, Y;
    Rotate(xc, yc, phi, g, X, Y);
    if (!additional) {
        const int s = std::clamp(channel, 0, kSmeshPoints - 1);
        X = Truncate(X + cfg.Smesh[s].x / 1000.0 * kCountsPerVolt);
        Y = Truncate(Y - cfg.Smesh[s].y / 1000.0 * kCountsPerVolt);
        // Folding comes after the shift and before saturation, so X = -40000 ends as 32767 and not
        // as -32768.
        if (cfg.Filter.DetectVkl) {
            X = std::fabs(X);
            Y = -std::fabs(Y);
        }
    }
    return {ClampToInt16Range(X), ClampToInt16Range(Y)};
}

SignalPoint TransformSample(int x, int y, int channel, const SysConfiguration& cfg, int channels,
                            int mainChannels) {
    // Describes the frame as one that has an additional channel and leaves the work to the
    // overload below.
    FrameLayout layout;
    layout.channels = channels;
    layout.mainChannels = mainChannels;
    layout.additional = true;
    return TransformSample(x, y, channel, cfg, layout);
}

SignalPoint TransformSample(int x, int y, int channel, const SysConfiguration& cfg, const FrameLayout& frame) {
    const FrameLayout layout = frame.Normalised();
    const int mainChannels = layout.mainChannels;
    // The additional channel has its own centre, angle and gain; gap factor, shift and folding
    // don't apply to it.
    if (layout.IsAdditional(channel)) {
        const double xc = Truncate(x + cfg.DopChan.DopCentreX * kCountsPerMillivolt);
        const double yc = Truncate(y - cfg.DopChan.DopCentreY * kCountsPerMillivolt);
        double X, Y;
        Rotate(xc, yc, cfg.DopChan.DopSdvig, cfg.DopChan.DopKoef / 1000.0, X, Y);
        return {ClampToInt16Range(X), ClampToInt16Range(Y)};
    }
    // Here an unusable channel yields (0, 0), where RotateChannel would clamp the index.
    if (channel < 0 || channel >= mainChannels || channel >= kCentrePoints - 1) return {0, 0};
    const double xc = Truncate(x + cfg.Centre[channel].x * kCountsPerMillivolt);
    const double yc = Truncate(y - cfg.Centre[channel].y * kCountsPerMillivolt);
    double g = Entry(cfg, kCommonCalibrationEntry).koef / 1000.0 * GapFactor(cfg) *
               (Entry(cfg, channel).koef / 1000.0);
    g = std::clamp(g, 0.01, 30.0);
    // The sum needs no wrapping, since it only reaches sine and cosine.
    const double phi = static_cast<double>(Entry(cfg, kCommonCalibrationEntry).sdvig) + Entry(cfg, channel).sdvig;
    double X, Y;
    Rotate(xc, yc, phi, g, X, Y);
    X = Truncate(X + cfg.Smesh[channel].x * kCountsPerMillivolt);
    Y = Truncate(Y - cfg.Smesh[channel].y * kCountsPerMillivolt);
    if (cfg.Filter.DetectVkl) {
        X = std::fabs(X);
        Y = -std::fabs(Y);
    }
    return {ClampToInt16Range(X), ClampToInt16Range(Y)};
}

int GapCorrection(int v, const SysConfiguration& cfg) {
    // The gap grows linearly with the magnitude of v, starting from 1 at v = 0; g is the same in
    // thousandths.
    const double gap = std::fabs(static_cast<double>(v)) * 4.0 / kCountsPerVolt + 1.0;
    const double g = gap * 1000.0;
    const double nom = cfg.DopChan.NomZazor;
    // Separate slopes apply below and above the nominal gap, and both give 1000 at the nominal gap
    // itself. With v = 0, a nominal gap of 1500 and ParamKorr1 = 500, the result is 0.5 * (1000 -
    // 1500) + 1000 = 750.
    const double k = (g < nom ? cfg.DopChan.ParamKorr1 : cfg.DopChan.ParamKorr2) / 1000.0;
    // Saturated: a stored nominal gap or slope far out of range must not
    // overflow the cast.
    const double r = Truncate(k * (g - nom) + 1000.0);
    // NaN gives 1000, the same value as at the nominal gap.
    if (!(r > INT32_MIN)) return r != r ? 1000 : INT32_MIN;
    return r >= INT32_MAX ? INT32_MAX : static_cast<int>(r);
}

// Converts marker edges to positions in the data. Scroll 100, centre 50, half width 10 and
// compression 4 give 560 to 640. A fragment narrows that span by its own marker; without a sweep
// the span is (0, 0).
SweepSpan GetTimeSweepSpan(const TimeSweepView* sweep, const FragmentView* fragment) {
    if (!sweep) return {0, 0};
    const long long z = sweep->compression;
    long long first = (static_cast<long long>(sweep->scroll) + sweep->markerCentre - sweep->markerHalfWidth) * z;
    long long last = (static_cast<long long>(sweep->scroll) + sweep->markerCentre + sweep->markerHalfWidth) * z;
    if (fragment) {
        const int w = fragment->clientWidth - 60;
        const long long fm = fragment->markerCentre, fh = fragment->markerHalfWidth;
        const long long fz = fragment->compression, fs = fragment->scroll;
        const long long limit = last;
        if (fz >= 1) {
            // The fragment counts from the start of the sweep's span. From 560 to 640, a fragment
            // marker at 20 with half width 5, compression 2 and no scroll gives 590 to 610. The
            // end can't pass the sweep's own end.
            first = first + (fm - fh) * fz + fs * fz;
            last = first + 2 * fh * fz;
            if (last > limit) last = limit;
        } else if (last != first) {
            // A compression below 1 means the whole span is fitted to the fragment's width w, so
            // marker distances are divided by the scale. With w = 160 over 560 to 640 the scale is
            // 2, and a marker from 30 to 50 gives 575 to 585. Zero width leaves the sweep's span
            // as it was.
            const double scale = static_cast<double>(w) / static_cast<double>(last - first);
            if (scale != 0.0) {
                const long long newFirst = first + static_cast<long long>(Truncate((fm - fh) / scale));
                last = last - static_cast<long long>(Truncate((w - (fm + fh)) / scale));
                first = newFirst;
            }
        }
    }
    auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    return {toInt(first), toInt(last)};
}

AutoSavePortion ComputeAutoSavePortion(int rateKHz, int compressV, int boardSamples, int portionSeconds,
                                       bool automaticCompression, int compression) {
    const int64_t rate = rateKHz;
    const int64_t n = std::max(compressV, 1);
    const int64_t s = std::max(boardSamples, 1);
    const int64_t t = portionSeconds;
    AutoSavePortion result;
    int64_t k = std::max(compression, 1);
    if (automaticCompression) {
        // The integer division comes before the multiplication, so automatic compression moves in
        // steps of 10. Rate 10, 60 seconds, n = 1 and s = 100 give 600 / 500 = 1, hence 20.
        k = (rate * t) / (n * 5 * s) * 10 + 10;
        if (k < 1) k = 1;
        k = std::min<int64_t>(k, INT32_MAX);
    }
    result.compression = static_cast<int>(k);
    // Continuing that example, 600000 / 100 / 20 + 1 = 301 records. The lower limit of 2 holds
    // even for a zero duration.
    int64_t records = (rate * t * 1000) / (n * s) / k + 1;
    records = std::clamp<int64_t>(records, 2, INT32_MAX);
    result.recordsPerPart = static_cast<int>(records);
    return result;
}

std::string TubeLengthText(const std::string& speed, long long seconds) {
    std::string text = FormatFixed(ParseDecimalPrefix(speed) * static_cast<double>(seconds), 1);
    // Whatever separator the formatting used, the text ends up with a decimal point.
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// Makes sure the directory exists and can be written to, creating it if needed. Each failure shows
// its own message before false is returned. File operations use the mapped path, while messages
// quote `dir` as given.
bool PrepareDatabaseDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string tail = ". Работа с базой данных невозможна";
    const std::optional<fs::path> inside = MapPathInsideDrives(dir);
    if (!inside) {
        ShowMessage(OutsideDrivesText("AutoSaveDir", dir) + " Работа с базой данных невозможна", MsgIcon::Stop);
        return false;
    }
    const fs::path path = *inside;
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        if (!MakePrivateDirs(path)) {
            ShowMessage("Невозможно создать каталог " + dir + tail, MsgIcon::Stop);
            return false;
        }
        // The first status still says the path is missing; unless it is read again, the next check
        // would reject the directory just created.
        status = fs::status(path, ec);
    }
    if (ec || status.type() == fs::file_type::none || status.type() == fs::file_type::not_found) {
        ShowMessage("Невозможно установить аттрибуты " + dir + tail, MsgIcon::Stop);
        return false;
    }
    if (!fs::is_directory(status)) {
        ShowMessage(dir + " не является каталогом" + tail, MsgIcon::Stop);
        return false;
    }
    // Creating files in a directory takes both write and search permission, so both are asked for.
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        ShowMessage("Невозможно установить аттрибуты " + dir + tail, MsgIcon::Stop);
        return false;
    }
    return true;
}

}  // namespace vz
