/*
 * Places the bar and the size label by clamping a centred position to the visible area; for x the
 * left limit is applied last, so it wins when space runs out.
 */
#include "Region/RegionCommandPlacement.h"

#include <algorithm>

namespace zavo {

Rect RegionCommandPlacement::commandFrame(const Rect& selection, const Rect& visible, Size preferredSize) {
    const double w = std::min(std::max(visible.width() - 24, 1.0), preferredSize.width);
    const double h = std::min(std::max(visible.height() - 24, 1.0), preferredSize.height);
    const double x =
        std::max(visible.minX() + 12, std::min(visible.maxX() - 12 - w, selection.midX() - w / 2));
    const double top = visible.minY() + 36;
    const double bottom = std::max(top, visible.maxY() - 12 - h);
    const double below = selection.maxY() + 36;
    const double above = selection.minY() - 10 - h;
    // With a visible height of 0 to 800 and h = 100, top is 36 and bottom 688. A region ending at
    // 600 gives 636; one from 300 to 700 gives 190, above it; one from 20 to 790 keeps 688.
    double y = bottom;
    if (below <= bottom)
        y = std::max(top, below);
    else if (above >= top)
        y = std::min(above, bottom);
    return Rect(x, y, w, h);
}

Rect RegionCommandPlacement::dimensionsFrame(const Rect& selection, const Rect& visible, double labelWidth) {
    const double w = labelWidth;
    const double x = std::max(visible.minX() + 4, std::min(visible.maxX() - 4 - w, selection.midX() - w / 2));
    const double y = selection.maxY() + 28 <= visible.maxY()
                         ? selection.maxY() + 8
                         : std::max(visible.minY() + 4, selection.maxY() - 28);
    return Rect(x, y, w, 20).integral();
}

} // namespace zavo
