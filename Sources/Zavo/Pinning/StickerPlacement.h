#pragma once

#include "Foundation/Geometry.h"

namespace zavo::stickerPlacement {

// The widest a pinned image starts, in points.
constexpr double maximumWidth = 400;
// The farthest its top-left corner starts from the left and the top of its display.
constexpr double maximumLeft = 50;
constexpr double maximumTop = 120;

// Where an image of `image` points lands on a display of `display` points (top-left based): shrunk to fit
// the display and to at most 400 points wide, never enlarged, near the top-left corner.
Rect frame(Size display, Size image);

} // namespace zavo::stickerPlacement
