/*
 * Places the handles around a selection, finds the one under a pointer, and computes the selection
 * after a drag. center is used for hit testing as well, so the grab area follows the handle
 * position. resized splits the work: edge handles go to resizedByEdge, which moves one side and
 * fits the other axis to the ratio, while corner handles pass a fixed opposite corner and a target
 * point to CaptureAspectGeometry::dragging. Selection and pointer share one coordinate space; zoom
 * only sizes the handles and the border, and pixelScale only sets the pixel grid.
 */
#include "Capture/CaptureSelectionGeometry.h"

#include "Capture/CaptureAspectGeometry.h"

#include <cmath>

namespace zavo::CaptureSelectionGeometry {
namespace {

constexpr double squareRootOfTwo = 1.4142135623730951;

// Shared guard of the two hit tests; it must come before they divide by zoom.
bool usable(Point point, const Rect& selection, double zoom) {
    return std::isfinite(zoom) && zoom > 0 && point.isFinite() && !selection.isEmpty();
}

double lesser(double a, double b) {
    return a < b ? a : b;
}
double greater(double a, double b) {
    return a > b ? a : b;
}

// Main is the axis the handle moves along, cross the other one. The side opposite the handle is
// the anchor and stays where it is, and the size is counted in whole pixels from there.
Rect resizedByEdge(const Rect& s, CaptureResizeHandle handle, Point pointer, std::optional<double> ratio,
                   const Rect& bounds, Size scale) {
    const bool horizontal = handle == CaptureResizeHandle::left || handle == CaptureResizeHandle::right;
    const bool towardsMinimum = handle == CaptureResizeHandle::left || handle == CaptureResizeHandle::top;
    const double mainScale = horizontal ? scale.width : scale.height;
    const double crossScale = horizontal ? scale.height : scale.width;
    const double mainMin = horizontal ? s.minX() : s.minY();
    const double mainMax = horizontal ? s.maxX() : s.maxY();
    const double boundsMin = horizontal ? bounds.minX() : bounds.minY();
    const double boundsMax = horizontal ? bounds.maxX() : bounds.maxY();
    const double anchor = towardsMinimum ? mainMax : mainMin;
    const double room = towardsMinimum ? anchor - boundsMin : boundsMax - anchor;

    // Rounded down, so that the largest size in whole pixels still fits between the anchor and the
    // bounds.
    double largest = std::floor(room * mainScale);
    double k = 0;
    double centreLine = 0;
    if (ratio) {
        k = horizontal ? 1 / *ratio : *ratio;
        centreLine = horizontal ? s.midY() : s.midX();
        const double crossMin = horizontal ? bounds.minY() : bounds.minX();
        const double crossMax = horizontal ? bounds.maxY() : bounds.maxX();
        // With a ratio the cross side grows evenly about the centre line, so the nearer bound
        // limits it: 30 points of space on one side and 50 on the other allow 60, not 80.
        const double extent = 2 * lesser(crossMax - centreLine, centreLine - crossMin);
        // The cross limit expressed as main pixels. For a left or right handle with ratio 2, scale
        // 2 and an extent of 100 points, k is 0.5 and the limit is 400 pixels, or 200 points wide
        // by 100 high.
        largest = lesser(largest, std::floor(crossScale * extent / k));
    }
    // Not even one pixel fits, or the limit is NaN: the selection stays as it was.
    if (!(largest >= 1))
        return s;
    const double along = horizontal ? pointer.x : pointer.y;
    const double d = towardsMinimum ? anchor - along : along - anchor;
    // A pointer beyond the anchor makes d negative, which ends at one pixel instead of flipping
    // the selection. With the anchor at 10, the pointer at 60.3 and scale 2, 100.6 rounds to 101
    // pixels, or 50.5 points.
    const double pixels = greater(lesser(std::round(mainScale * d), largest), 1);
    const double size = pixels / mainScale;
    const double start = towardsMinimum ? anchor - size : anchor;

    Rect result = s.standardized();
    if (horizontal) {
        result.origin.x = start;
        result.size.width = size;
    } else {
        result.origin.y = start;
        result.size.height = size;
    }
    if (ratio) {
        // The cross side is rounded to whole pixels as well and never falls below one: 301 main
        // pixels at k 0.5 give 150.5, rounded to 151.
        const double cross = greater(std::round(mainScale * size * k), 1) / crossScale;
        const double crossStart = CaptureAspectGeometry::snap(centreLine - cross / 2, crossScale);
        if (horizontal) {
            result.origin.y = crossStart;
            result.size.height = cross;
        } else {
            result.origin.x = crossStart;
            result.size.width = cross;
        }
    }
    return result;
}

// Keeps the dragged corner at least minimum away from the anchor: anchor 10, pointer 10.2 and
// minimum 0.5 give 10.5. When both coincide, the side the handle started on decides the direction.
double awayFrom(double anchor, double pointer, double handleCoordinate, double minimum) {
    const double difference = pointer - anchor;
    const double sign = difference != 0 ? (difference < 0 ? -1 : 1) : (handleCoordinate < anchor ? -1 : 1);
    return anchor + sign * greater(std::abs(difference), minimum);
}

} // namespace

Point center(CaptureResizeHandle handle, const Rect& selection, double zoom) {
    const double radius = handleRadius / zoom;
    // A corner is offset on both axes, so dividing by the root of two puts its centre one radius
    // from the border's outer corner. At zoom 1 that is 2.47 per axis plus 0.4 for half the
    // border.
    const double r = captureResizeHandle::isCorner(handle) ? radius / squareRootOfTwo : radius;
    const double offset = borderWidth / (2 * zoom) + r;
    const Point d = captureResizeHandle::direction(handle);
    const Point p = captureResizeHandle::point(handle, selection);
    return {p.x + d.x * offset, p.y + d.y * offset};
}

std::optional<CaptureResizeHandle> resizeHandle(Point point, const Rect& selection, double zoom) {
    if (!usable(point, selection, zoom))
        return std::nullopt;
    const double halfBorder = borderWidth / 2 / zoom;
    if (selection.insetBy(-halfBorder, -halfBorder).contains(point))
        return std::nullopt;
    std::optional<CaptureResizeHandle> best;
    double bestDistance = 0;
    for (CaptureResizeHandle handle : captureResizeHandle::allCases) {
        const double d = distance(center(handle, selection, zoom), point);
        // Strictly less keeps the earlier handle on a tie, and since corners come first in
        // allCases, a corner wins over an edge.
        if (!best || d < bestDistance) {
            best = handle;
            bestDistance = d;
        }
    }
    if (bestDistance <= handleHitRadius / zoom)
        return best;
    return std::nullopt;
}

bool isOnBorder(Point point, const Rect& selection, double zoom) {
    if (!usable(point, selection, zoom))
        return false;
    const double band = borderBand / zoom;
    // The outer rectangle minus the inner one leaves a ring; at zoom 2 it reaches 3 units to
    // either side of the edge.
    return selection.insetBy(-band, -band).contains(point) && !selection.insetBy(band, band).contains(point);
}

Rect resized(const Rect& selection, CaptureResizeHandle handle, Point point, std::optional<double> ratio,
             const Rect& bounds, Size pixelScale) {
    if (!point.isFinite() || !std::isfinite(pixelScale.width) || !std::isfinite(pixelScale.height) ||
        !(pixelScale.width > 0) || !(pixelScale.height > 0) ||
        (ratio && !CaptureAspectGeometry::validRatio(ratio)))
        return selection;
    const Point handlePoint = captureResizeHandle::point(handle, selection);
    switch (handle) {
    case CaptureResizeHandle::left:
    case CaptureResizeHandle::right:
        // Only the coordinate the edge moves along counts. An unmoved pointer returns early, so
        // that a mere press does not round the selection to the pixel grid.
        if (point.x == handlePoint.x)
            return selection;
        return resizedByEdge(selection, handle, point, ratio, bounds, pixelScale);
    case CaptureResizeHandle::top:
    case CaptureResizeHandle::bottom:
        if (point.y == handlePoint.y)
            return selection;
        return resizedByEdge(selection, handle, point, ratio, bounds, pixelScale);
    default:
        break;
    }
    if (point == handlePoint)
        return selection;
    // The opposite corner stays fixed, and the target is kept one pixel away from it on both axes,
    // even when the pointer lines up with it.
    const Point anchor = captureResizeHandle::point(captureResizeHandle::oppositeCorner(handle), selection);
    const Point target{awayFrom(anchor.x, point.x, handlePoint.x, 1 / pixelScale.width),
                       awayFrom(anchor.y, point.y, handlePoint.y, 1 / pixelScale.height)};
    const Rect candidate = CaptureAspectGeometry::dragging(anchor, target, ratio, bounds, pixelScale);
    // Bounds and ratio may leave less than a pixel on an axis; the old selection is kept then.
    if (candidate.size.width >= 1 / pixelScale.width && candidate.size.height >= 1 / pixelScale.height)
        return candidate;
    return selection;
}

} // namespace zavo::CaptureSelectionGeometry
