#pragma once

#include "Foundation/Geometry.h"

#include <optional>

// The rectangle of an annotation shape drawn or reshaped by dragging, free or with a locked
// width-to-height ratio. No pixel grid and no minimum size.
namespace zavo::ShapeAspectGeometry {

inline constexpr double minimumRatio = 0.01;
inline constexpr double maximumRatio = 100;

// No ratio, or a finite one within minimumRatio ... maximumRatio.
bool isValidRatio(std::optional<double> ratio);

// The rectangle from `anchor` (first moved into `bounds`) towards `point`, cut to the room left in
// `bounds`: each side by itself without a ratio, both sides together with one. Non-finite input, bounds
// without area or an invalid ratio give a zero-size rectangle at the unmoved anchor. Never fails.
Rect dragging(Point anchor, Point point, std::optional<double> ratio, const Rect& bounds);

} // namespace zavo::ShapeAspectGeometry
