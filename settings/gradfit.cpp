#include "settings/gradfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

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
    const double f = (p1.a - p0.a) / (1.0 / (p1.b - origin) - 1.0 / (p0.b - origin));
    const double d = p0.a - f / (p0.b - origin);
    if (!Finite({f, d})) return;
    c.OuterFactor = f;
    c.OuterDepthOffset = d;
}

}  // namespace

bool CurveIsFinite(const GradCurve& c) {
    return Finite({c.InnerIntercept, c.InnerSlope, c.HolePhase, c.HoleDepth, c.OuterPhaseOrigin, c.OuterDepthOffset,
                   c.OuterFactor, c.OuterExponent});
}

GradCurve FitCurve(const std::vector<GradMeasurement>& rows) {
    GradCurve c;
    c.InnerIntercept = 51;
    c.InnerSlope = 0;
    c.HoleFlag = 0;
    c.ReverseFlag = 0;
    c.HolePhase = -1;
    c.HoleDepth = 50;
    c.OuterDepthOffset = 50;
    c.OuterFactor = 0;
    c.OuterPhaseOrigin = -1;
    c.OuterExponent = -1;
    if (rows.empty()) return c;
    std::vector<Pair> pairs;
    for (const GradMeasurement& m : rows)
        if (m.depth > 0 && m.used > 0) pairs.push_back({static_cast<double>(m.depth), static_cast<double>(m.phase)});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.a < y.a; });
    // Equal depths: one pair at the truncated mean phase.
    std::vector<Pair> merged;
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
        if (p[0].b == p[1].b) {
            c.HoleFlag = 1;
            c.HolePhase = p[0].b;
            c.HoleDepth = p[0].a;
            c.OuterDepthOffset = p[0].a;
            c.OuterPhaseOrigin = p[0].b;
        } else if (p[0].b > p[1].b) {
            c.ReverseFlag = 0;
            c.OuterPhaseOrigin = -1;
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
    auto formHole = [&](bool reverse) {
        const double last = p[n - 1].b;
        size_t k = n;
        double sum = 0;
        while (k > 0 && (reverse ? p[k - 1].b >= last : p[k - 1].b <= last)) sum += p[--k].b;
        c.HoleFlag = 1;
        c.HolePhase = sum / static_cast<double>(n - k);
        c.HoleDepth = p[k].a;
        const Pair hole{p[k].a, std::trunc(c.HolePhase)};
        p.resize(k);
        p.push_back(hole);
        n = p.size();
    };
    if (c.ReverseFlag == 0) {
        if (p[n - 2].b <= p[n - 1].b) formHole(false);
    } else {
        if (p[n - 2].b < p[n - 1].b) {
            c.HolePhase = 181;
        } else {
            formHole(true);
        }
        c.OuterPhaseOrigin = 181;
    }
    if (n == 1) {
        c.OuterDepthOffset = p[0].a;
        c.OuterPhaseOrigin = c.HolePhase;
        return c;
    }
    if (n == 2) {
        ThroughTwo(p[0], p[1], c.OuterPhaseOrigin, c);
        return c;
    }
    // Least squares by gradient steps on offset, factor and origin.
    double D = 50, F = 0, P = c.OuterPhaseOrigin;
    const double E = -1;
    double error = 1.0;
    const double nn = static_cast<double>(n);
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
            gD -= 2 * r;
            gF -= 2 * r * t;
            gP += 2 * r * F * E * t / (q.b - P);
        }
        if (!ok || !Finite({gD, gF, gP})) break;
        gD = std::clamp(gD, -50.0, 50.0);
        gP = std::clamp(gP, -1.0, 1.0);
        const double nD = D + 0.1 * gD / nn, nF = F + 10 * gF / nn, nP = P + 0.1 * gP / nn;
        if (!Finite({nD, nF, nP})) break;
        bool nearPhase = false;
        for (const Pair& q : p) nearPhase = nearPhase || std::fabs(q.b - nP) < 1e-6;
        if (nearPhase) break;
        D = nD;
        F = nF;
        P = nP;
        error = std::fabs(gD) + std::fabs(100 * gF) + std::fabs(gP);
    }
    c.OuterDepthOffset = D;
    c.OuterFactor = F;
    c.OuterPhaseOrigin = P;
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
    if (dot != std::string::npos && dot + 1 < t.size() && t[dot + 1] >= '0' && t[dot + 1] <= '9')
        tenths += (whole < 0 || (t.find('-') != std::string::npos && t.find('-') < dot) ? -1 : 1) * (t[dot + 1] - '0');
    return static_cast<int32_t>(std::clamp<long long>(tenths, INT32_MIN, INT32_MAX));
}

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
        if (v < 0 || v > 50) {
            message = "Ошибка ввода данных. Значение глубины должно быть от 0 до 50.";
            stored = FormatFixed(std::clamp(v, 0.0, 50.0), 0);
        }
        return true;
    }
    long long phase = LeadingInteger(text);
    if (phase < 0 || phase > 180) {
        message = "Ошибка ввода данных. Значение фазы должно быть от 0 до 180.";
        if (phase < 0) phase += ((-phase + 179) / 180) * 180;
        if (phase > 180) phase -= ((phase - 180 + 179) / 180) * 180;
    }
    stored = std::to_string(phase);
    return true;
}

// ----- *.cso -----

std::string CsoText(const std::string& comment, const std::vector<GradMeasurement>& rows) {
    std::string s = ";; " + comment + "\r\n; Количество дефектов\r\n" + std::to_string(rows.size()) +
                    "\r\n; №  тип  глубина(мм) фаза(град)\r\n";
    int number = 1;
    for (const GradMeasurement& m : rows) {
        char head[32];
        std::snprintf(head, sizeof head, "%3d %2d ", number++, static_cast<int>(m.type));
        std::string depth = FormatFixed(m.depth / 10.0, 1);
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

bool ParseCso(const std::string& cp1251, std::string& comment, std::vector<GradMeasurement>& rows,
              std::string& error) {
    const std::string text = Cp1251ToUtf8(cp1251);
    size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        if (pos >= text.size()) return false;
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
        m.phase = std::clamp(LeadingInteger(rest.substr(j)), 0, 180);
        m.used = 100;
        read.push_back(m);
    }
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
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ParseCso(bytes, comment, rows, error);
}

}  // namespace vz
