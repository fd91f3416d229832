#pragma once

#include "Foundation/Geometry.h"

#include <cstdint>
#include <optional>

// Rectangles of a region or crop selection that lie on the image's pixel grid and keep an optional
// width-to-height ratio. Positions are logical image points with y downward; `pixelScale` is image pixels
// per point along each axis. "Nearest" rounds halves away from zero, and the grid is anchored at 0, not
// at the bounds. Pure functions, callable from any thread.
namespace zavo::CaptureAspectGeometry {

inline constexpr double minimumRatio = 0.01;
inline constexpr double maximumRatio = 100;
inline constexpr std::int64_t maximumSide = 32'768;

// No ratio, or a finite one within minimumRatio ... maximumRatio.
bool validRatio(std::optional<double> ratio);

// `x` on the pixel grid of an axis with `scale` pixels per point.
double snap(double x, double scale);

// `proposed` kept on its centre, given the ratio (or its own shape), shrunk to fit `bounds` and aligned
// to pixels; never enlarged. Throws CoreError::invalidImage for an invalid ratio, bounds without area or
// a scale that is not finite and positive.
Rect centered(const Rect& proposed, std::optional<double> ratio, const Rect& bounds, Size pixelScale);

// The selection dragged from `anchor` to `point`: whole pixels, cut in proportion to the room left in
// `bounds`, the ratio kept when it is valid (an invalid one is ignored). Callers pass finite points and
// positive, finite scales.
Rect dragging(Point anchor, Point point, std::optional<double> ratio, const Rect& bounds, Size pixelScale);

// A typed size in whole pixels around `center`, derived through the ratio from the driving side, pushed
// inside `bounds`. Throws CoreError::tooLarge when it does not fit or the input is out of range.
Rect exactSize(std::int64_t width, std::int64_t height, std::optional<double> ratio, bool widthDrives,
               const Rect& bounds, Point center, Size pixelScale);

} // namespace zavo::CaptureAspectGeometry
