#pragma once

#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "Foundation/Geometry.h"

#include <optional>

namespace zavo {

// What one drag event makes of the object whose handle is held, one adjuster per kind of handle.
// Pure functions of the object as the drag began, so the canvas only picks the adjuster and stores the
// result.
namespace markAdjustment {

// The drag shrinks nothing below this many points on a side.
inline constexpr double smallestSide = 4;

// Rectangles and ellipses keep their proportions while they are resized.
bool keepsAspect(const Mark& mark);

// A corner handle (0 top-left, clockwise) of a rectangle, ellipse or other box dragged to `point`; the
// opposite corner stays. Proportions hold while locked, or while Shift is down on a rectangle or ellipse.
// Nothing while the result would be smaller than the smallest side.
std::optional<Mark> draggedCorner(const Mark& mark, int corner, Point point, bool shift, const Rect& area);

// The end handle of a box-like mark (the lower right corner): texts and numbers grow uniformly along the
// diagonal, locked shapes keep their proportions, the rest stretch freely; never below the smallest side.
Mark draggedEnd(const Mark& mark, Point point, const Rect& area);

// A sticker grows from its top-left corner with the pointer's horizontal position; never narrower than
// 24 points unless it already is.
Sticker draggedSticker(const Sticker& sticker, Point point);

// Point `index` of a line or arrow moved to `endpoint`. `edited` is the mark as the drag shows it (with its
// bend point already inserted when the bend is held); an elbow arrow keeps its corner square. Nothing for
// an index the mark does not have.
std::optional<Mark> movedPoint(const Mark& original, Mark edited, int index, Point endpoint);

} // namespace markAdjustment
} // namespace zavo
