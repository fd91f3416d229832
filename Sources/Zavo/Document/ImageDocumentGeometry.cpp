/*
 * Pure calculations for an image document's view and naming: the allowed zoom, the zoom that fits,
 * the scroll position after a zoom, and the title, status and file name texts. The functions share
 * no state and touch no widget.
 */
#include "Document/ImageDocumentGeometry.h"

#include <algorithm>
#include <cmath>

namespace zavo::documentGeometry {

std::optional<double> requestedZoom(double requested, double current) {
    if (!std::isfinite(requested))
        return std::nullopt;
    const double z = std::clamp(requested, minimumZoom, maximumZoom);
    // The comparison uses the clamped value: asking for 20 at zoom 8 clamps to 8 and gives
    // nothing.
    if (std::abs(z - current) <= zoomTolerance)
        return std::nullopt;
    return z;
}

double fitZoom(Size content, Size logical, Size padding) {
    double w = content.width;
    double h = content.height;
    if (w <= 4 || h <= 4) {
        w = 1000;
        h = 590;
    }
    // A tenth of the shorter side, held between 2 and 32: the 1000 x 590 fallback gives 59, cut to
    // 32, which leaves 968 x 558.
    const double margin = std::clamp(std::min(w, h) * 0.1, 2.0, 32.0);
    // The margin comes off once per axis, not from both sides.
    const double across = (w - margin) / (logical.width + 2 * padding.width);
    const double down = (h - margin) / (logical.height + 2 * padding.height);
    return std::min({across, down, 1.0});
}

Point anchoredOrigin(Point anchorInCanvas, double oldZoom, double newZoom, Point anchorOffset,
                     Point canvasOrigin) {
    // Dividing by the old zoom gives the image point: 200 at zoom 2 is point 100, which lies at
    // 300 at zoom 3.
    const Point moved{anchorInCanvas.x / oldZoom * newZoom, anchorInCanvas.y / oldZoom * newZoom};
    return {moved.x + canvasOrigin.x - anchorOffset.x, moved.y + canvasOrigin.y - anchorOffset.y};
}

QString windowTitle(const QString& name, bool edited) {
    return name + (edited ? QStringLiteral("*") : QString()) + QStringLiteral(" — Zavo");
}

QString statusLine(Size size, double zoom, const QString& mode, const QString& objects) {
    auto whole = [](double value) {
        return QString::number(static_cast<long long>(std::llround(value)));
    };
    // The percentage drops its fraction: 0.3333 reads 33%.
    const auto percent = static_cast<long long>(std::floor(zoom * 100 + 1e-9));
    return whole(size.width) + QStringLiteral(" × ") + whole(size.height) + QStringLiteral(" px  ·  ") +
           QString::number(percent) + QStringLiteral("%  ·  ") + mode + QStringLiteral("  ·  ") + objects;
}

QString suggestedProjectFileName(const QString& name) {
    QString base = name;
    // Every dot goes, so "shot.v2.png" becomes "shot-v2-png.zavo".
    base.replace(QLatin1Char('.'), QLatin1Char('-'));
    return base + QStringLiteral(".zavo");
}

} // namespace zavo::documentGeometry
