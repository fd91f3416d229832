/*
 * Computes the shapes behind arrows: head triangles, default bends, sampled curves, and the
 * distance and inside tests on them.
 */
#include "Document/ArrowGeometry.h"

#include <algorithm>
#include <cmath>

namespace zavo::arrow {

Head head(Point tip, Point from, double length) {
    // For a tip at (10, 0), from (0, 0) and length 5, theta is 0 and the wings lie near (5.57,
    // 2.31) and (5.57, -2.31). Equal points also give theta 0.
    const double theta = std::atan2(tip.y - from.y, tip.x - from.x);
    return {
        {tip.x - length * std::cos(theta - wingAngle), tip.y - length * std::sin(theta - wingAngle)},
        tip,
        {tip.x - length * std::cos(theta + wingAngle), tip.y - length * std::sin(theta + wingAngle)},
    };
}

Point defaultCurveControl(Point first, Point last) {
    // From (0, 0) to (8, 0) this gives (4, 2); with the ends swapped it gives (4, -2), so the bend
    // changes side.
    return {(first.x + last.x) / 2 - (last.y - first.y) / 4, (first.y + last.y) / 2 + (last.x - first.x) / 4};
}

Point defaultElbowCorner(Point first, Point last) {
    return {last.x, first.y};
}

std::vector<Point> quadraticCurve(Point first, Point control, Point last) {
    std::vector<Point> points;
    points.reserve(curveSamples);
    for (int i = 0; i < curveSamples; ++i) {
        // Dividing by one less than the count makes t reach exactly 1 at the last sample.
        const double t = double(i) / (curveSamples - 1);
        const double u = 1 - t;
        points.push_back({first.x * u * u + control.x * 2 * t * u + last.x * t * t,
                          first.y * u * u + control.y * 2 * t * u + last.y * t * t});
    }
    return points;
}

double distanceToSegment(Point q, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0)
        return distance(q, a);
    // The clamp keeps the nearest point on the segment: for q (12, 5) and a segment from (0, 0) to
    // (10, 0), 1.2 becomes 1.
    const double t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return distance(q, {a.x + t * dx, a.y + t * dy});
}

bool contains(const Head& h, Point q) {
    auto side = [](Point p, Point a, Point b) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    const double d1 = side(q, h.wing1, h.tip);
    const double d2 = side(q, h.tip, h.wing2);
    const double d3 = side(q, h.wing2, h.wing1);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    // Mixed signs mean outside. Either winding order works, and a zero, on an edge line, counts
    // for neither sign.
    return !(negative && positive);
}

} // namespace zavo::arrow
