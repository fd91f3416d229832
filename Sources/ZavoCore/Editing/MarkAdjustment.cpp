/*
 * Computes the resized or reshaped copy of an object from its state at the start of a drag and the
 * current pointer position. Box handles work out a target rectangle and let `Mark::scale` map the
 * old bounds onto it, with `ShapeAspectGeometry` supplying the rectangle where proportions matter.
 * Since the input is the original object and not the previous result, rounding and limits do not
 * build up during a drag.
 */
#include "Editing/MarkAdjustment.h"

#include "Document/ShapeAspectGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavo::markAdjustment {
namespace {

Point corner(const Rect& r, int index) {
    // The remainder lets a caller ask for the opposite corner as index + 2: for corner 3 that is
    // 5, which wraps to 1.
    switch (index % 4) {
    case 0:
        return {r.minX(), r.minY()};
    case 1:
        return {r.maxX(), r.minY()};
    case 2:
        return {r.maxX(), r.maxY()};
    default:
        return {r.minX(), r.maxY()};
    }
}

double lockedRatio(const Mark& mark, const Rect& bounds) {
    // A stored ratio wins over the present shape. The floor on the height avoids a division by
    // zero for a flat mark.
    return mark.style.shapeAspectRatio ? *mark.style.shapeAspectRatio
                                       : bounds.width() / std::max(bounds.height(), 0.001);
}

} // namespace

bool keepsAspect(const Mark& mark) {
    return mark.tool == Tool::rectangle || mark.tool == Tool::ellipse;
}

std::optional<Mark> draggedCorner(const Mark& mark, int index, Point point, bool shift, const Rect& area) {
    const Rect bounds = mark.bounds();
    // Left empty, the ratio lets both sides move freely. A lock takes precedence over Shift, which
    // asks for a square or circle.
    std::optional<double> ratio;
    if (keepsAspect(mark) && mark.style.shapeAspectLocked)
        ratio = lockedRatio(mark, bounds);
    else if (keepsAspect(mark) && shift)
        ratio = 1;
    // The area is widened by the mark's own bounds, so a mark that already reaches outside it
    // still fits the limit.
    const Rect r =
        ShapeAspectGeometry::dragging(corner(bounds, index + 2), point, ratio, area.united(bounds));
    if (r.width() < smallestSide || r.height() < smallestSide)
        return std::nullopt;
    Mark resized = mark;
    resized.scale(bounds, r);
    return resized;
}

Mark draggedEnd(const Mark& mark, Point point, const Rect& area) {
    const Rect bounds = mark.bounds();
    const double x0 = bounds.minX(), y0 = bounds.minY(), w = bounds.width(), h = bounds.height();
    Mark resized = mark;
    if (mark.tool == Tool::text || mark.tool == Tool::number) {
        const double m = std::min(w, h);
        // The smallest factor that keeps the shorter side at 4: for 100 by 50 it is 0.08. A mark
        // already thinner than that gets 1 and can only grow.
        const double s0 = m >= 0.001 ? std::min(smallestSide / m, 1.0) : 1.0;
        double diagonal = w * w + h * h;
        if (!(diagonal > 0))
            diagonal = std::numeric_limits<double>::min();
        // Projects the pointer onto the diagonal, so both sides share one factor. For a 100 by 50
        // box at the origin, a pointer at (200, 100) gives 25000 / 12500 = 2.
        const double s = std::max(((point.x - x0) * w + (point.y - y0) * h) / diagonal, s0);
        resized.style.decorationScale *= s;
        resized.scale(bounds, Rect(x0, y0, s * w, s * h));
    } else if (keepsAspect(mark) && mark.style.shapeAspectLocked) {
        // Holding the pointer right of and below the origin keeps the shape from flipping over its
        // fixed corner.
        const Point held{std::max(point.x, x0 + smallestSide), std::max(point.y, y0 + smallestSide)};
        const Rect r = ShapeAspectGeometry::dragging({x0, y0}, held, lockedRatio(mark, bounds), area);
        resized.scale(bounds, r.width() > 0 && r.height() > 0 ? r : bounds);
    } else {
        resized.scale(
            bounds, Rect(x0, y0, std::max(point.x - x0, smallestSide), std::max(point.y - y0, smallestSide)));
    }
    return resized;
}

Sticker draggedSticker(const Sticker& sticker, Point point) {
    const Rect f = sticker.frame;
    // The height below is derived by dividing by the width, so a frame without one is returned as
    // it is.
    if (!(f.width() > 0))
        return sticker;
    Sticker resized = sticker;
    // The lower limit is the smaller of 24 and the present width, so a sticker 10 wide does not
    // jump to 24 when touched.
    const double w = std::max(point.x - f.minX(), std::min(f.width(), 24.0));
    resized.frame = Rect(f.minX(), f.minY(), w, w * f.height() / f.width());
    return resized;
}

std::optional<Mark> movedPoint(const Mark& original, Mark edited, int index, Point endpoint) {
    if (index < 0 || index >= edited.points.size())
        return std::nullopt;
    edited.points[index] = endpoint;
    const bool elbow = original.tool == Tool::arrow && original.style.arrowKind == ArrowKind::elbow;
    // A held corner (index 1) stays where the pointer puts it; only a moved end makes the corner
    // follow.
    if (!elbow || original.points.size() < 3 || index == 1 || edited.points.size() < 3)
        return edited;
    // The corner follows the ends so that both legs stay on the axes they started on.
    const Point d = original.points[1] - original.points[0];
    bool horizontal = std::abs(d.y) <= std::abs(d.x);
    // With the first two points together the first leg has no direction, so it is taken as
    // perpendicular to the second: a vertical second leg means a horizontal first one.
    if (d == Point{}) {
        const Point p = original.points[1], e = original.points.last();
        horizontal = std::abs(e.y - p.y) >= std::abs(e.x - p.x);
    }
    const Point f = edited.points.first(), l = edited.points.last();
    // A horizontal first leg puts the corner at the start's y and the end's x: ends (0, 0) and
    // (30, 20) give (30, 0).
    edited.points[1] = horizontal ? Point{l.x, f.y} : Point{f.x, l.y};
    return edited;
}

} // namespace zavo::markAdjustment
