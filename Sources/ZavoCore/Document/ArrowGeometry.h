#pragma once

#include "Foundation/Geometry.h"

#include <vector>

namespace zavo {

// An ordered pair of points: one straight piece of a stroke.
struct Segment {
    Point start;
    Point end;

    bool operator==(const Segment&) const = default;
};

} // namespace zavo

// Pure geometry of lines and arrows, shared by marks, the renderer and hit testing.
namespace zavo::arrow {

// Each wing of a head leaves the arrow's direction at this angle, in radians.
inline constexpr double wingAngle = 0.48;
// Samples of a curve arrow's body, both ends included.
inline constexpr int curveSamples = 33;

struct Head {
    Point wing1;
    Point tip;
    Point wing2;
};

// The head whose tip is `tip`, pointing away from `from`, with wings of `length`.
Head head(Point tip, Point from, double length);

// The control point of a curve arrow that has no explicit one: a quarter of the chord off its middle.
Point defaultCurveControl(Point first, Point last);
// The corner of an elbow arrow that has no explicit one: horizontal first, then vertical.
Point defaultElbowCorner(Point first, Point last);
// `curveSamples` points of the quadratic Bezier curve from `first` through `control` to `last`.
std::vector<Point> quadraticCurve(Point first, Point control, Point last);

// Distance from `q` to the nearest point of the segment a-b (a point when a == b).
double distanceToSegment(Point q, Point a, Point b);
// Whether `q` lies inside the triangle of a head, edges included.
bool contains(const Head& head, Point q);

} // namespace zavo::arrow
