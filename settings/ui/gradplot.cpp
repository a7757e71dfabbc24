#include "settings/ui/gradplot.h"

#include <QPainter>
#include <cmath>

#include "platform/numtext.h"
#include "settings/graddepth.h"

namespace {
constexpr double kPhaseLo = 50, kPhaseHi = 100, kDepthLo = 2, kDepthHi = 35;
constexpr int kLeft = 25, kTop = 20, kBottom = 20;
}  // namespace

void DrawGradPlot(QImage& img, const GradCurve* curve, int penWidth, int fontPixels,
                  const std::optional<std::pair<double, double>>& marker, int markerRadius,
                  const std::vector<std::pair<double, double>>& points) {
    img.fill(Qt::black);
    QPainter p(&img);
    const int w = img.width(), h = img.height();
    auto X = [w](double phase) {
        return static_cast<int>(std::trunc(kLeft + (phase - kPhaseLo) * (w - 55) / (kPhaseHi - kPhaseLo)));
    };
    auto Y = [h](double depth) {
        return static_cast<int>(std::trunc(h - kBottom - (depth - kDepthLo) * (h - 40) / (kDepthHi - kDepthLo)));
    };
    QFont font("Arial");
    font.setPixelSize(fontPixels);
    p.setFont(font);
    const QPen axis(QColor(128, 128, 128)), grid(QColor(128, 128, 128), 1, Qt::DotLine);
    const QColor text(255, 0, 0);
    auto label = [&](int x, int y, const QString& s) {
        p.setPen(text);
        p.drawText(x, y, s);
    };
    label(kLeft - 4, kTop - 8, "H, мм");
    p.setPen(axis);
    p.drawLine(X(kPhaseLo), Y(kDepthLo), X(kPhaseHi), Y(kDepthLo));
    p.drawLine(X(kPhaseLo), Y(kDepthHi), X(kPhaseHi), Y(kDepthHi));
    p.drawLine(X(kPhaseLo), Y(kDepthLo), X(kPhaseLo), Y(kDepthHi));
    p.drawLine(X(kPhaseHi), Y(kDepthLo), X(kPhaseHi), Y(kDepthHi));
    label(1, Y(kDepthLo) + 3, QString::fromStdString(vz::FormatFixed(kDepthLo * 0.1, 1)));
    label(1, Y(kDepthHi) + 3, QString::fromStdString(vz::FormatFixed(kDepthHi * 0.1, 1)));
    label(X(kPhaseLo) - 6, Y(kDepthLo) + 14, QString::number(static_cast<int>(kPhaseLo)));
    label(X(kPhaseHi) - 6, Y(kDepthLo) + 14, QString::number(static_cast<int>(kPhaseHi)));
    label(X(kPhaseHi) + 4, Y(kDepthLo) + 3, "град");
    for (int ph = static_cast<int>(kPhaseLo) + 1; ph < kPhaseHi; ++ph) {
        if (ph % 5) continue;
        p.setPen(grid);
        p.drawLine(X(ph), Y(kDepthLo), X(ph), Y(kDepthHi));
        label(X(ph) - 6, Y(kDepthLo) + 14, QString::number(ph));
    }
    for (int d = static_cast<int>(kDepthLo) + 1; d < kDepthHi; ++d) {
        if (d % 5) continue;
        p.setPen(grid);
        p.drawLine(X(kPhaseLo), Y(d), X(kPhaseHi), Y(d));
        label(1, Y(d) + 3, QString::fromStdString(vz::FormatFixed(d * 0.1, 1)));
    }
    if (curve) {
        const GradCurve& c = *curve;
        // The curve, cut at the borders of the plot window.
        p.setClipRect(QRect(QPoint(X(kPhaseLo), Y(kDepthHi)), QPoint(X(kPhaseHi), Y(kDepthLo))));
        if (c.HoleFlag) {
            p.setPen(QPen(QColor(0, 0, 255), penWidth));
            const double from = c.ReverseFlag ? c.HolePhase : kPhaseLo;
            const double to = c.ReverseFlag ? kPhaseHi : c.HolePhase;
            p.drawLine(X(from), Y(c.InnerIntercept + c.InnerSlope * from), X(to), Y(c.InnerIntercept + c.InnerSlope * to));
            p.setPen(QPen(QColor(255, 0, 0), penWidth));
            if (c.HolePhase >= kPhaseLo && c.HolePhase <= kPhaseHi && c.HoleDepth >= kDepthLo && c.HoleDepth <= kDepthHi)
                p.drawLine(X(c.HolePhase), Y(kDepthHi), X(c.HolePhase), Y(c.HoleDepth));
        }
        p.setPen(QPen(QColor(0, 255, 0), penWidth));
        const int step = c.ReverseFlag ? -1 : 1;
        int start = c.ReverseFlag ? static_cast<int>(kPhaseHi) : static_cast<int>(kPhaseLo);
        if (c.HoleFlag) {
            start = static_cast<int>(c.ReverseFlag ? std::floor(c.HolePhase) : std::ceil(c.HolePhase));
            start = c.ReverseFlag ? std::min(start, static_cast<int>(kPhaseHi)) : std::max(start, static_cast<int>(kPhaseLo));
        }
        bool have = false;
        QPoint last;
        for (int ph = start; ph >= kPhaseLo && ph <= kPhaseHi; ph += step) {
            const double d = std::fabs(ph - c.OuterPhaseOrigin) < 1.0 || ph == c.HolePhase ? c.HoleDepth : vz::OuterDepth(c, ph);
            if (!std::isfinite(d) || d < -1000 || d > 1000) {
                have = false;
                continue;
            }
            const QPoint pt(X(ph), Y(d));
            if (have) p.drawLine(last, pt);
            last = pt;
            have = true;
        }
        p.setClipping(false);
    }
    p.setPen(QPen(QColor(0, 255, 255), penWidth));
    p.setBrush(Qt::NoBrush);
    auto mark = [&](double phase, double depth) {
        if (phase > kPhaseLo && phase <= kPhaseHi && depth > kDepthLo && depth <= kDepthHi)
            p.drawEllipse(QPoint(X(phase), Y(depth)), markerRadius, markerRadius);
    };
    if (marker) mark(marker->first, marker->second);
    for (const auto& [phase, depth] : points) mark(phase, depth);
}
