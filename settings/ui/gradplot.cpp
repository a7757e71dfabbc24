/*
 * Paints the graduation chart into the caller's image in layers: black ground, border lines and
 * captions, dotted grid, curve, then circles, so later strokes lie over earlier ones. Every
 * plotted position goes through one map built from the image size, which keeps curve, grid and
 * marks on the same scale. Depths are handled in tenths of a millimetre and multiplied by 0.1 only
 * for the labels.
 */
#include "settings/ui/gradplot.h"

#include <QPainter>
#include <cmath>

#include "platform/numtext.h"
#include "settings/gradplotlines.h"

namespace {
constexpr double kPhaseLo = vz::kGradPlotPhaseLo, kPhaseHi = vz::kGradPlotPhaseHi;
constexpr double kDepthLo = vz::kGradPlotDepthLo, kDepthHi = vz::kGradPlotDepthHi;
// These two place only the "H, мм" caption, at (21, 12); the borders of the plot come from the
// map.
constexpr int kLeft = 25, kTop = 20;
}  // namespace

// Without a curve the axes, grid and marks are still drawn, so a page can show an empty chart.
void DrawGradPlot(QImage& img, const GradCurve* curve, int penWidth, int fontPixels,
                  const std::optional<std::pair<double, double>>& marker, int markerRadius,
                  const std::vector<std::pair<double, double>>& points) {
    img.fill(Qt::black);
    QPainter p(&img);
    const vz::GradPlotMap map{img.width(), img.height()};
    auto X = [&map](double phase) { return map.X(phase); };
    auto Y = [&map](double depth) { return map.Y(depth); };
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
    // Starts above the low border and stops before the high one, because both already have a solid
    // line and a label. For 50..100 the dotted lines fall on 55, 60 and so on up to 95.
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
        // Indexed by the part number of each line, which must therefore stay within 0..2.
        const QColor colours[3] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0)};
        for (const vz::GradPlotLine& l : vz::GradPlotCurveLines(c, map)) {
            p.setPen(QPen(colours[l.part], penWidth));
            p.drawLine(l.x1, l.y1, l.x2, l.y2);
        }
        // The clip has to end here, or a circle near a border would be cut off.
        p.setClipping(false);
    }
    p.setPen(QPen(QColor(0, 255, 255), penWidth));
    p.setBrush(Qt::NoBrush);
    auto mark = [&](double phase, double depth) {
        // The low borders are excluded and the high ones included: with phases 50..100, a point at
        // 50 gets no circle and one at 100 does. A depth of 0 lies below the plot, so callers may
        // pass it and nothing is drawn.
        if (phase > kPhaseLo && phase <= kPhaseHi && depth > kDepthLo && depth <= kDepthHi)
            p.drawEllipse(QPoint(X(phase), Y(depth)), markerRadius, markerRadius);
    };
    if (marker) mark(marker->first, marker->second);
    for (const auto& [phase, depth] : points) mark(phase, depth);
}
