/*
 * Turns a line's end to the nearest 45-degree step in pixel space, converts it back to the units
 * of its start and shortens it to stay within the bounds.
 */
#include "Canvas/LineMeasurementGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavo::LineMeasurementGeometry {

Point snappedEndpoint(Point start, Point end, Size pixelScale, const Rect& bounds) {
    const double sx = pixelScale.width, sy = pixelScale.height;
    if (!start.isFinite() || !end.isFinite() || !std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) ||
        !(sy > 0))
        return end;
    const double dx = (end.x - start.x) * sx, dy = (end.y - start.y) * sy;
    if (dx == 0 && dy == 0)
        return start;
    const double step = std::numbers::pi / 4;
    // With scale 1, a drag from (0,0) to (10,8) lies at about 38.7 degrees and rounds to 45. Its
    // projection is about 12.73, so u = v = 9; a right bound of 6 gives t = 6/9 and the end (6,6).
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    double c = std::cos(angle), s = std::sin(angle);
    // cos(pi/2) comes out near 6e-17, not 0. Left so, a vertical line starting on the right edge
    // would get t = 0 below and collapse.
    if (std::abs(c) < 1e-12)
        c = 0;
    if (std::abs(s) < 1e-12)
        s = 0;
    const double projected = std::max(dx * c + dy * s, 0.0);
    const double u = c * projected / sx, v = s * projected / sy;
    double t = 1;
    if (u > 0)
        t = std::min(t, (bounds.maxX() - start.x) / u);
    else if (u < 0)
        t = std::min(t, (bounds.minX() - start.x) / u);
    if (v > 0)
        t = std::min(t, (bounds.maxY() - start.y) / v);
    else if (v < 0)
        t = std::min(t, (bounds.minY() - start.y) / v);
    // A start already beyond the bound it heads for gives a negative t; the line then shrinks to
    // its start rather than reversing.
    t = std::max(t, 0.0);
    return {start.x + u * t, start.y + v * t};
}

} // namespace zavo::LineMeasurementGeometry
