/*
 * Turns a drag from an anchor to a point into a rectangle that stays inside the given bounds,
 * optionally with a fixed width-to-height ratio.
 */
#include "Document/ShapeAspectGeometry.h"

#include <algorithm>
#include <cmath>

namespace zavo::ShapeAspectGeometry {

// NaN fails both comparisons and so counts as invalid.
bool isValidRatio(std::optional<double> ratio) {
    return !ratio || (*ratio >= minimumRatio && *ratio <= maximumRatio);
}

Rect dragging(Point anchor, Point point, std::optional<double> ratio, const Rect& bounds) {
    const Rect zeroAtAnchor(anchor.x, anchor.y, 0, 0);
    if (!anchor.isFinite() || !point.isFinite() || !bounds.isFinite() || !(bounds.size.width > 0) ||
        !(bounds.size.height > 0) || !isValidRatio(ratio))
        return zeroAtAnchor;
    const double minX = bounds.minX(), maxX = bounds.maxX();
    const double minY = bounds.minY(), maxY = bounds.maxY();
    const Point a{std::max(minX, std::min(anchor.x, maxX)), std::max(minY, std::min(anchor.y, maxY))};

    const double dx = point.x - a.x;
    const double dirX = dx >= 0 ? 1 : -1;
    const double roomX = dx >= 0 ? std::max(maxX - a.x, 0.0) : std::max(a.x - minX, 0.0);
    const double dy = point.y - a.y;
    const double dirY = dy < 0 ? -1 : 1;
    const double roomY = dy < 0 ? std::max(a.y - minY, 0.0) : std::max(maxY - a.y, 0.0);

    double width = 0;
    double height = 0;
    if (!ratio) {
        width = std::min(roomX, std::abs(dx));
        height = std::min(roomY, std::abs(dy));
    } else {
        // The larger demand sets the size, then one factor shrinks both sides to the room left.
        // With ratio 2, a drag of 100 by 80 asks for 160 by 80; room of 120 by 100 gives factor
        // 0.75 and so 120 by 60.
        width = std::max(std::abs(dx), std::abs(dy) * *ratio);
        height = width / *ratio;
        double factor = 1;
        // Dividing only by positive sides keeps a drag of no length at zero size.
        if (width > 0 && height > 0)
            factor = std::min({roomY / height, roomX / width, 1.0});
        else if (width > 0)
            factor = std::min(roomX / width, 1.0);
        width *= factor;
        height *= factor;
    }
    return Rect(std::min(a.x + dirX * width, a.x), std::min(a.y + dirY * height, a.y), width, height);
}

} // namespace zavo::ShapeAspectGeometry
