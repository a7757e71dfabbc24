/*
 * Fits a graduation curve to depth and phase measurements, checks text typed into the measurement
 * table, and stores samples as text files. FitCurve drops unused rows, sorts by depth and merges
 * equal depths, then settles one or two remaining pairs directly. With three or more it runs a
 * gradient descent and the search in BestOuter, and keeps the result with the smaller squared
 * error. CsoText and ParseCso are the two directions of one line format; WriteCsoFile encodes to
 * Cp1251 and ParseCso decodes it. Depths are held in tenths of a millimetre.
 */
#include "settings/gradfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/cp1251.h"
#include "platform/numtext.h"
#include "platform/safefile.h"

namespace vz {

namespace {

struct Pair {
    double a;  // depth, tenths
    double b;  // phase, degrees
};

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// factor and offset of offset + factor / (phase - origin) through two pairs.
void ThroughTwo(const Pair& p0, const Pair& p1, double origin, GradCurve& c) {
    // Subtracting the two equations removes the offset. With origin -1, depth 10 at phase 99 and
    // depth 20 at phase 49 give 10 / (0.02 - 0.01) = 1000, and then offset 10 - 1000 / 100 = 0.
    const double f = (p1.a - p0.a) / (1.0 / (p1.b - origin) - 1.0 / (p0.b - origin));
    const double d = p0.a - f / (p0.b - origin);
    // Equal phases or a phase on the origin divide by zero; the curve then keeps the factor and
    // offset it had.
    if (!Finite({f, d})) return;
    c.OuterFactor = f;
    c.OuterDepthOffset = d;
}


// Sum of squared misses of offset + factor / (phase - origin); infinite
// where it is not a number.
double SquaredError(const std::vector<Pair>& p, double D, double F, double P) {
    double s = 0;
    for (const Pair& q : p) {
        const double r = D + F / (q.b - P) - q.a;
        s += r * r;
    }
    // Infinity loses each "less than" test, so an undefined candidate is not chosen over a finite
    // one.
    return std::isfinite(s) ? s : INFINITY;
}

// One candidate for depth = D + F / (phase - P). The infinite starting error lets the first finite
// candidate replace it.
struct Outer {
    double D = 50, F = 0, P = -1;
    double error = INFINITY;
};

// For a fixed origin the model is linear in offset and factor: their least
// squares in closed form.
Outer SolveAtOrigin(const std::vector<Pair>& p, double P) {
    const double n = static_cast<double>(p.size());
    double mt = 0, ma = 0;
    for (const Pair& q : p) {
        mt += 1 / (q.b - P);
        ma += q.a;
    }
    mt /= n;
    ma /= n;
    double stt = 0, sta = 0;
    for (const Pair& q : p) {
        // Working with deviations from the means takes the offset out of the slope's equation; D
        // follows from the means afterwards.
        const double dt = 1 / (q.b - P) - mt;
        stt += dt * dt;
        sta += dt * (q.a - ma);
    }
    Outer o;
    o.P = P;
    // If the reciprocals do not vary there is no slope to find, and the model becomes flat at the
    // mean depth.
    o.F = stt > 0 ? sta / stt : 0;
    o.D = ma - o.F * mt;
    o.error = SquaredError(p, o.D, o.F, P);
    return o;
}

// Gauss-Newton steps on offset, factor and origin together (damped, each
// step kept only when it lowers the error and leaves the origin between the
// same phases), which brings the origin found by the search to full precision.
Outer Polish(const std::vector<Pair>& p, Outer o, double low, double high) {
    double lambda = 1e-9;
    for (int round = 0; round < 60; ++round) {
        // Normal equations of the residuals r = D + F t - a, t = 1 / (b - P).
        double m[3][3] = {}, g[3] = {};
        for (const Pair& q : p) {
            const double t = 1 / (q.b - o.P);
            const double r = o.D + o.F * t - q.a;
            // Derivatives of the residual by D, F and P; the last is F / (b - P)^2, which is F
            // t^2.
            const double j[3] = {1, t, o.F * t * t};
            for (int u = 0; u < 3; ++u) {
                g[u] += j[u] * r;
                for (int v = 0; v < 3; ++v) m[u][v] += j[u] * j[v];
            }
        }
        bool improved = false;
        // A failed or singular try raises the damping tenfold, which shortens the next step and
        // turns it towards plain descent. The normal equations stay the same, since o has not
        // moved.
        for (int tries = 0; tries < 8 && !improved; ++tries, lambda *= 10) {
            double a[3][4];
            for (int u = 0; u < 3; ++u) {
                // Damping is scaled by the diagonal, so it suits unknowns of very different size.
                // The tiny constant matters when F is 0: the origin's row is then all zeros, and
                // it yields a zero step instead of a singular system.
                for (int v = 0; v < 3; ++v) a[u][v] = m[u][v] + (u == v ? lambda * m[u][u] + 1e-300 : 0);
                a[u][3] = -g[u];
            }
            // Gaussian elimination with partial pivoting.
            bool singular = false;
            for (int col = 0; col < 3 && !singular; ++col) {
                int pivot = col;
                for (int row = col + 1; row < 3; ++row)
                    if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
                // Written as a negated test so that a NaN pivot also counts as singular.
                if (!(std::fabs(a[pivot][col]) > 0)) {
                    singular = true;
                    break;
                }
                // Swaps whole rows, right-hand side included, so the equations stay intact.
                std::swap(a[col], a[pivot]);
                for (int row = col + 1; row < 3; ++row) {
                    const double k = a[row][col] / a[col][col];
                    for (int v = col; v < 4; ++v) a[row][v] -= k * a[col][v];
                }
            }
            if (singular) continue;
            double step[3];
            for (int row = 2; row >= 0; --row) {
                double s = a[row][3];
                for (int v = row + 1; v < 3; ++v) s -= a[row][v] * step[v];
                step[row] = s / a[row][row];
            }
            const Outer next{o.D + step[0], o.F + step[1], o.P + step[2],
                             SquaredError(p, o.D + step[0], o.F + step[1], o.P + step[2])};
            // The limits keep the origin from jumping over a phase, where the model has a pole. A
            // NaN origin fails the comparisons and is refused too.
            if (next.P >= low && next.P <= high && next.error < o.error) {
                o = next;
                improved = true;
                // The loop's own step still multiplies by 10 after a success, so the net effect is
                // a tenfold decrease.
                lambda = std::max(lambda / 100, 1e-12);
            }
        }
        // Eight dampings without a gain mean the point is as good as these steps can make it.
        if (!improved) break;
    }
    return o;
}

// The least-squares offset, factor and origin of offset + factor / (phase -
// origin) over the pairs: for every stretch of origins between two
// neighbouring phases (and beyond the first and the last) the error of the
// best offset and factor is scanned over the distance from the phases, on a
// logarithmic scale from 1e-4 to 1e7 degrees, the best point narrowed down
// by golden sections and refined by Gauss-Newton steps; the best stretch wins.
Outer BestOuter(const std::vector<Pair>& p) {
    std::vector<double> phases;
    for (const Pair& q : p) phases.push_back(q.b);
    std::sort(phases.begin(), phases.end());
    // Duplicates would create stretches of zero width between neighbours.
    phases.erase(std::unique(phases.begin(), phases.end()), phases.end());
    constexpr double kNearest = 1e-4, kFarthest = 1e7;
    constexpr int kSteps = 96;
    Outer best;
    // One side of a stretch: origins `from` + direction x d, d from kNearest to `reach`.
    auto side = [&](double from, double direction, double reach, double low, double high) {
        // The logarithmic scan needs an interval of positive length. FitCurve passes whole-degree
        // phases, so a gap is at least 1 and its half at least 0.5.
        if (!(reach > kNearest)) return;
        const double x0 = std::log(kNearest), x1 = std::log(reach);
        auto at = [&](double x) { return SolveAtOrigin(p, from + direction * std::exp(x)); };
        int bestStep = 0;
        Outer found = at(x0);
        for (int s = 1; s <= kSteps; ++s) {
            const Outer o = at(x0 + (x1 - x0) * s / kSteps);
            if (o.error < found.error) {
                found = o;
                bestStep = s;
            }
        }
        // The minimum near the best scan point is bracketed by its two neighbours, cut off at the
        // ends of the scan.
        double lo = x0 + (x1 - x0) * std::max(bestStep - 1, 0) / kSteps;
        double hi = x0 + (x1 - x0) * std::min(bestStep + 1, kSteps) / kSteps;
        const double golden = (std::sqrt(5.0) - 1) / 2;
        // The golden ratio lets one of the two inner points be reused after each cut, so a round
        // costs only one new SolveAtOrigin call. Eighty rounds shrink the bracket by about
        // 0.618^80, below double precision.
        double u = hi - golden * (hi - lo), v = lo + golden * (hi - lo);
        Outer ou = at(u), ov = at(v);
        for (int round = 0; round < 80; ++round) {
            if (ou.error <= ov.error) {
                hi = v;
                v = u;
                ov = ou;
                u = hi - golden * (hi - lo);
                ou = at(u);
            } else {
                lo = u;
                u = v;
                ou = ov;
                v = lo + golden * (hi - lo);
                ov = at(v);
            }
        }
        // The scan's own best stays in the running, because the error need not have a single
        // minimum inside the bracket.
        for (const Outer& o : {ou, ov})
            if (o.error < found.error) found = o;
        found = Polish(p, found, low, high);
        if (found.error < best.error) best = found;
    };
    // The origin keeps kNearest from every phase, the refinement included.
    side(phases.front(), -1, kFarthest, -INFINITY, phases.front() - kNearest);
    side(phases.back(), 1, kFarthest, phases.back() + kNearest, INFINITY);
    // A gap is searched from both ends up to its middle, so the logarithmic scale is fine near
    // both poles. Polish may still cross the middle, as its limits span the whole gap.
    for (size_t i = 0; i + 1 < phases.size(); ++i) {
        const double half = (phases[i + 1] - phases[i]) / 2;
        side(phases[i], 1, half, phases[i] + kNearest, phases[i + 1] - kNearest);
        side(phases[i + 1], -1, half, phases[i] + kNearest, phases[i + 1] - kNearest);
    }
    return best;
}

}  // namespace

bool CurveIsFinite(const GradCurve& c) {
    return Finite({c.InnerIntercept, c.InnerSlope, c.HolePhase, c.HoleDepth, c.OuterPhaseOrigin, c.OuterDepthOffset,
                   c.OuterFactor, c.OuterExponent});
}

// The result always starts from complete defaults, so an early return still gives a usable set of
// fields. The number of distinct depths, not of rows, decides which path is taken.
GradCurve FitCurve(const std::vector<GradMeasurement>& rows) {
    GradCurve c;
    // With slope 0 the inner part is a constant 51 tenths, which DepthText shows as "> 3,0".
    c.InnerIntercept = 51;
    c.InnerSlope = 0;
    c.HoleFlag = 0;
    c.ReverseFlag = 0;
    c.HolePhase = -1;
    c.HoleDepth = 50;
    c.OuterDepthOffset = 50;
    c.OuterFactor = 0;
    c.OuterPhaseOrigin = -1;
    // Exponent -1 makes OuterDepth compute the same factor / (phase - origin) that is fitted here;
    // changing one requires changing the other.
    c.OuterExponent = -1;
    if (rows.empty()) return c;
    std::vector<Pair> pairs;
    // Rows with zero depth or a use value of 0 or less take no part.
    for (const GradMeasurement& m : rows)
        if (m.depth > 0 && m.used > 0) pairs.push_back({static_cast<double>(m.depth), static_cast<double>(m.phase)});
    // Sorting brings equal depths together for the merge and puts the deepest pair last, which the
    // hole search relies on.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.a < y.a; });
    // Equal depths: one pair at the truncated mean phase.
    std::vector<Pair> merged;
    // Phases 90 and 93 at one depth have the mean 91.5 and become a single pair at 91.
    for (size_t i = 0; i < pairs.size();) {
        size_t j = i;
        double sum = 0;
        while (j < pairs.size() && pairs[j].a == pairs[i].a) sum += pairs[j++].b;
        merged.push_back({pairs[i].a, std::trunc(sum / static_cast<double>(j - i))});
        i = j;
    }
    std::vector<Pair>& p = merged;
    size_t n = p.size();
    if (n == 0) return c;
    if (n == 1) {
        c.OuterDepthOffset = p[0].a;
        return c;
    }
    if (n == 2) {
        // Two depths at one phase cannot define the outer formula, so that phase becomes the hole
        // point, with the smaller depth.
        if (p[0].b == p[1].b) {
            c.HoleFlag = 1;
            c.HolePhase = p[0].b;
            c.HoleDepth = p[0].a;
            c.OuterDepthOffset = p[0].a;
            c.OuterPhaseOrigin = p[0].b;
        } else if (p[0].b > p[1].b) {
            c.ReverseFlag = 0;
            c.OuterPhaseOrigin = -1;
            // Phase falls as depth grows, so the origin lies below phases of 0 to 180; in the
            // opposite case 181 lies above them.
            ThroughTwo(p[0], p[1], -1, c);
        } else {
            c.ReverseFlag = 1;
            c.HolePhase = 181;
            c.OuterPhaseOrigin = 181;
            ThroughTwo(p[0], p[1], 181, c);
        }
        return c;
    }
    // The hole point: the deepest measurements at one end of the phases.
    c.ReverseFlag = p[0].b < p[n - 1].b ? 1 : 0;
    // Replaces the deepest pairs that break the phase trend by one hole pair. For phases 120, 60,
    // 30, 40 in depth order the walk back from 40 also takes 30 and stops at 60: the hole phase is
    // 35, its depth is that of the pair at 30, and three pairs remain. The last pair always
    // matches itself, so the mean never divides by zero.
    auto formHole = [&](bool reverse) {
        const double last = p[n - 1].b;
        size_t k = n;
        double sum = 0;
        while (k > 0 && (reverse ? p[k - 1].b >= last : p[k - 1].b <= last)) sum += p[--k].b;
        c.HoleFlag = 1;
        c.HolePhase = sum / static_cast<double>(n - k);
        c.HoleDepth = p[k].a;
        // The fit uses the whole-degree phase, while the curve keeps the exact mean. The pair is
        // built before the resize, which discards the element it reads.
        const Pair hole{p[k].a, std::trunc(c.HolePhase)};
        p.resize(k);
        p.push_back(hole);
        n = p.size();
    };
    if (c.ReverseFlag == 0) {
        // Without reverse, phases should fall with depth; a last phase not below its neighbour
        // marks the hole.
        if (p[n - 2].b <= p[n - 1].b) formHole(false);
    } else {
        if (p[n - 2].b < p[n - 1].b) {
            c.HolePhase = 181;
        } else {
            formHole(true);
        }
        c.OuterPhaseOrigin = 181;
    }
    // The hole can swallow all pairs: phases 40, 30, 40 leave only the hole pair, and the curve
    // becomes flat at its depth.
    if (n == 1) {
        c.OuterDepthOffset = p[0].a;
        c.OuterPhaseOrigin = c.HolePhase;
        return c;
    }
    if (n == 2) {
        ThroughTwo(p[0], p[1], c.OuterPhaseOrigin, c);
        return c;
    }
    // Least squares by gradient steps on offset, factor and origin (the
    // editor's original rule); the search below keeps its result only where
    // it misses the points by less.
    double D = 50, F = 0, P = c.OuterPhaseOrigin;
    const double E = -1;
    double error = 1.0;
    const double nn = static_cast<double>(n);
    // Here error is the size of the last gradient, not the misfit, so the loop ends when the slope
    // is nearly flat or the rounds run out.
    for (int round = 0; error > 0.001 && round < 100001; ++round) {
        double gD = 0, gF = 0, gP = 0;
        bool ok = true;
        for (const Pair& q : p) {
            if (std::fabs(q.b - P) < 1e-9) {
                ok = false;
                break;
            }
            const double t = std::pow(q.b - P, E);
            const double r = D + F * t - q.a;
            // These sums are the negated derivatives of the squared error, which is why the steps
            // below are added.
            gD -= 2 * r;
            gF -= 2 * r * t;
            gP += 2 * r * F * E * t / (q.b - P);
        }
        if (!ok || !Finite({gD, gF, gP})) break;
        // The limits bound a step to 5 / n for the offset and 0.1 / n for the origin, so one steep
        // point cannot throw the origin far away.
        gD = std::clamp(gD, -50.0, 50.0);
        gP = std::clamp(gP, -1.0, 1.0);
        const double nD = D + 0.1 * gD / nn, nF = F + 10 * gF / nn, nP = P + 0.1 * gP / nn;
        if (!Finite({nD, nF, nP})) break;
        bool nearPhase = false;
        for (const Pair& q : p) nearPhase = nearPhase || std::fabs(q.b - nP) < 1e-6;
        // Leaves before the new values are stored, so D, F and P keep the last usable state.
        if (nearPhase) break;
        D = nD;
        F = nF;
        P = nP;
        error = std::fabs(gD) + std::fabs(100 * gF) + std::fabs(gP);
    }
    Outer best = BestOuter(p);
    const Outer stepped{D, F, P, SquaredError(p, D, F, P)};
    // On equal errors the search result stays; the descent replaces it only when strictly better
    // or when the search found nothing finite.
    if (!std::isfinite(best.error) || stepped.error < best.error) best = stepped;
    c.OuterDepthOffset = best.D;
    c.OuterFactor = best.F;
    c.OuterPhaseOrigin = best.P;
    return c;
}

// ----- cells -----

int32_t LeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The cap stops long digit strings from overflowing, yet lies above the 32-bit range, so
        // the final clamp still saturates.
        v = std::min<long long>(v * 10 + (text[i++] - '0'), 1LL << 40);
    }
    v = neg ? -v : v;
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

int32_t DepthTenthsFromText(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    const long long whole = LeadingInteger(t);
    long long tenths = whole * 10;
    const size_t dot = t.find('.');
    // Only the first decimal counts: "1,27" gives 12. For "-0,5" the whole part is 0 and has lost
    // its sign, so the minus is looked up in the text and the result is -5.
    if (dot != std::string::npos && dot + 1 < t.size() && t[dot + 1] >= '0' && t[dot + 1] <= '9')
        tenths += (whole < 0 || (t.find('-') != std::string::npos && t.find('-') < dot) ? -1 : 1) * (t[dot + 1] - '0');
    return static_cast<int32_t>(std::clamp<long long>(tenths, INT32_MIN, INT32_MAX));
}

// False means only that the column does not exist. Refused text still returns true, with a message
// set and a permitted replacement in stored, so callers must look at message to notice a
// correction.
bool ValidateCell(int column, const std::string& text, std::string& stored, std::string& message) {
    message.clear();
    if (column < 0 || column > 3) return false;
    stored = text;
    if (column == 0 || text.empty()) return true;
    if (column == 1) {
        static const char* const allowed[] = {"Н", "н", "В", "в", "С", "с"};
        if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* a) { return text == a; })) {
            message = "Ошибка ввода данных. Допустимые значение для типа дефекта: Н, В, С.";
            stored = "Н";
        }
        return true;
    }
    if (column == 2) {
        const double v = ParseDecimalPrefix(text);
        // Text within the range is stored as typed, while a value outside becomes "0" or "50".
        if (v < 0 || v > 50) {
            message = "Ошибка ввода данных. Значение глубины должно быть от 0 до 50.";
            stored = FormatFixed(std::clamp(v, 0.0, 50.0), 0);
        }
        return true;
    }
    long long phase = LeadingInteger(text);
    if (phase < 0 || phase > 180) {
        message = "Ошибка ввода данных. Значение фазы должно быть от 0 до 180.";
        // Adds or removes the fewest half turns that bring the phase into range: -10 becomes 170,
        // 190 becomes 10, and 360 becomes 180.
        if (phase < 0) phase += ((-phase + 179) / 180) * 180;
        if (phase > 180) phase -= ((phase - 180 + 179) / 180) * 180;
    }
    stored = std::to_string(phase);
    return true;
}

// ----- *.cso -----

std::string CsoText(const std::string& comment, const std::vector<GradMeasurement>& rows) {
    // Header lines begin with a semicolon so that ParseCso passes over them; the row count must
    // stay the first line without one.
    std::string s = ";; " + comment + "\r\n; Количество дефектов\r\n" + std::to_string(rows.size()) +
                    "\r\n; №  тип  глубина(мм) фаза(град)\r\n";
    int number = 1;
    for (const GradMeasurement& m : rows) {
        char head[32];
        std::snprintf(head, sizeof head, "%3d %2d ", number++, static_cast<int>(m.type));
        std::string depth = FormatFixed(m.depth / 10.0, 1);
        // Right-aligns the depth in five places; a longer text is left whole.
        if (depth.size() < 5) depth.insert(0, 5 - depth.size(), ' ');
        char phase[32];
        std::snprintf(phase, sizeof phase, " %5d", static_cast<int>(m.phase));
        s += head + depth + phase + "\r\n";
    }
    return s;
}

bool WriteCsoFile(const std::filesystem::path& path, const std::string& comment,
                  const std::vector<GradMeasurement>& rows, std::string& error) {
    const std::string bytes = Utf8ToCp1251(CsoText(comment, rows));
    std::string why;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), why)) {
        error = "Невозможно сохранить данные в файл.\n";
        return false;
    }
    return true;
}

// Accepts comment lines between rows as well as before the count.
bool ParseCso(const std::string& cp1251, std::string& comment, std::vector<GradMeasurement>& rows,
              std::string& error) {
    const std::string text = Cp1251ToUtf8(cp1251);
    size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        if (pos >= text.size()) return false;
        // A last line without a line break is still returned, and a carriage return is stripped so
        // both line endings work.
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        return true;
    };
    std::string readComment;
    std::string line;
    long long count = -1;
    while (nextLine(line)) {
        // Must be tested before the single semicolon, which would match these lines too and lose
        // the comment.
        if (line.rfind(";;", 0) == 0) {
            readComment += (line.size() > 3 ? line.substr(3) : std::string()) + " ";
        } else if (line.rfind(";", 0) == 0) {
            continue;
        } else {
            count = LeadingInteger(line);
            break;
        }
    }
    if (count < 0) {
        error = "Файл образца не содержит числа измерений.";
        return false;
    }
    // Checked before any row is read, so the count in the file cannot make the list grow past the
    // limit.
    if (count > static_cast<long long>(kMaxGradMeasurements)) {
        error = "Файл образца содержит более 100 измерений.";
        return false;
    }
    std::vector<GradMeasurement> read;
    while (static_cast<long long>(read.size()) < count) {
        if (!nextLine(line)) {
            error = "Файл образца закончился раньше, чем указано число измерений.";
            return false;
        }
        if (line.rfind(";;", 0) == 0) {
            readComment += (line.size() > 3 ? line.substr(3) : std::string()) + " ";
            continue;
        }
        if (line.rfind(";", 0) == 0) continue;
        // Steps over the row number and the type to reach the depth: "  1  2   1,5    90" leaves
        // "1,5    90", read as 15 tenths and 90 degrees.
        size_t i = 0;
        auto skipBlanks = [&] {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        };
        skipBlanks();
        while (i < line.size() && std::string("1234567890.,").find(line[i]) != std::string::npos) ++i;
        skipBlanks();
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;  // the type field
        skipBlanks();
        std::string rest = line.substr(i);
        std::replace(rest.begin(), rest.end(), ',', '.');
        GradMeasurement m;
        m.type = 2;
        m.depth = std::max(0, DepthTenthsFromText(rest));
        size_t j = 0;
        while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
        while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t')) ++j;
        // A missing phase leaves empty text, which reads as 0.
        m.phase = std::clamp(LeadingInteger(rest.substr(j)), 0, 180);
        // A value above 0 makes FitCurve include the row.
        m.used = 100;
        read.push_back(m);
    }
    // The caller's data is replaced only here, so a failed parse leaves its comment and rows
    // untouched.
    comment = readComment;
    rows = std::move(read);
    return true;
}

bool ReadCsoFile(const std::filesystem::path& path, std::string& comment, std::vector<GradMeasurement>& rows,
                 std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Невозможно загрузить данные из файла.\n";
        return false;
    }
    // A sample of 100 rows is a few kilobytes; more is no sample.
    std::string bytes(static_cast<size_t>(64 * 1024), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short file ends the read early, and gcount gives the bytes really received; without the
    // resize the zero filler would be parsed as text.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ParseCso(bytes, comment, rows, error);
}

}  // namespace vz
