#pragma once

#include "Foundation/Geometry.h"

namespace zavo {

// Where the region overlay puts its command bar and its size label, as pure functions of the region,
// the visible part of the display (both in the overlay's points, y downward) and the sizes the widgets
// ask for. The widgets call these and hold no arithmetic of their own.
struct RegionCommandPlacement {
    // The bar: centred under the region, 36 points below it so the size label fits between them; above
    // the region with a 10-point gap when there is no room below; at the bottom of the visible area when
    // neither fits. Kept 12 points inside the visible area (36 from its top), the left margin winning
    // when the bar is wider than the area allows.
    static Rect commandFrame(const Rect& selection, const Rect& visible, Size preferredSize);

    // The size label, `labelWidth` wide (its text plus 4) and 20 high: centred under the region 8 points
    // below it, or just inside its bottom edge when there is no room below; kept 4 points inside the
    // visible area. Integral.
    static Rect dimensionsFrame(const Rect& selection, const Rect& visible, double labelWidth);
};

} // namespace zavo
