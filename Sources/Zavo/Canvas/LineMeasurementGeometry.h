#pragma once

#include "Foundation/Geometry.h"

// Geometry of measured lines that the pointer gestures share.
namespace zavo::LineMeasurementGeometry {

// The end of a line from `start` towards `end` turned to the nearest 45-degree step (measured in image
// pixels, so a non-square pixel scale keeps true angles) and cut where it would leave `bounds`. Input that
// is not finite, or a scale that is not positive, returns `end` unchanged.
Point snappedEndpoint(Point start, Point end, Size pixelScale, const Rect& bounds);

} // namespace zavo::LineMeasurementGeometry
