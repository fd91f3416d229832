/*
 * Fits selection rectangles to bounds, pixel grid and optional ratio. Each function turns points
 * into pixels by the axis scale, settles the size there in whole pixels where the room allows, and
 * divides by the scale again. They differ when the size is too large: centered and dragging shrink
 * both sides by one common factor, while exactSize throws.
 */
#include "Capture/CaptureAspectGeometry.h"

#include "Foundation/CoreError.h"

#include <cmath>

namespace zavo::CaptureAspectGeometry {
namespace {

// The comparisons the selection rules are written with: the first operand unless the second is
// strictly smaller (larger).
double lesser(double a, double b) {
    return a < b ? a : b;
}
double greater(double a, double b) {
    return a > b ? a : b;
}

bool validScale(Size scale) {
    return std::isfinite(scale.width) && std::isfinite(scale.height) && scale.width > 0 && scale.height > 0;
}

bool hasArea(const Rect& bounds) {
    return bounds.size.width > 0 && bounds.size.height > 0;
}

// Places a side of length `length` around the wanted start, on the grid and inside [low, high].
double placed(double start, double length, double low, double high, double scale) {
    // Clamped before snapping and again after it, because snapping can cross the edge: with scale
    // 2, high 10.3 and length 4, the start 6.3 snaps to 6.5 and is brought back to 6.3. The edge
    // thus wins over the grid, and `low` wins when the length does not fit.
    const double inside = greater(low, lesser(start, high - length));
    return greater(low, lesser(snap(inside, scale), high - length));
}

} // namespace

bool validRatio(std::optional<double> ratio) {
    return !ratio || (std::isfinite(*ratio) && *ratio >= minimumRatio && *ratio <= maximumRatio);
}

double snap(double x, double scale) {
    // At scale 2, 3.3 becomes 6.6 pixels, rounds to 7 and gives 3.5.
    return std::round(x * scale) / scale;
}

Rect centered(const Rect& proposed, std::optional<double> ratio, const Rect& bounds, Size pixelScale) {
    if (!validRatio(ratio) || !hasArea(bounds) || !validScale(pixelScale))
        throw CoreError::invalidImage();
    const double sx = pixelScale.width, sy = pixelScale.height;
    const double w = greater(sx * proposed.width(), 1);
    // With a ratio the height follows from the width alone and the proposed height is ignored.
    // Both sides are at least one pixel without a ratio, which keeps the divisions below away from
    // zero.
    const double h = ratio ? w / *ratio : greater(sy * proposed.height(), 1);
    // A 400 by 300 proposal with ratio 2 in bounds of 300 by 300 at scale 1 becomes 400 by 200;
    // the factor is 0.75 and the result 300 by 150.
    const double factor = lesser(lesser(sy * bounds.height() / h, sx * bounds.width() / w), 1);
    const double width = greater(std::round(w * factor), 1) / sx;
    const double height = greater(std::round(h * factor), 1) / sy;
    const double x = placed(proposed.midX() - width / 2, width, bounds.minX(), bounds.maxX(), sx);
    const double y = placed(proposed.midY() - height / 2, height, bounds.minY(), bounds.maxY(), sy);
    return Rect(x, y, width, height);
}

Rect dragging(Point anchor, Point point, std::optional<double> ratio, const Rect& bounds, Size pixelScale) {
    const double sx = pixelScale.width, sy = pixelScale.height;
    // No movement along an axis counts as the positive direction, so the room is measured towards
    // the maximum edge.
    const double dirX = point.x - anchor.x < 0 ? -1 : 1;
    const double dirY = point.y - anchor.y < 0 ? -1 : 1;
    const double roomX = dirX > 0 ? bounds.maxX() - anchor.x : anchor.x - bounds.minX();
    const double roomY = dirY > 0 ? bounds.maxY() - anchor.y : anchor.y - bounds.minY();
    double w = std::abs(point.x - anchor.x) * sx;
    double h = std::abs(point.y - anchor.y) * sy;
    if (ratio && validRatio(ratio)) {
        // The ratio enlarges the side that is too short: a drag of 100 by 80 pixels with ratio 2
        // becomes 160 by 80.
        w = greater(w, h * *ratio);
        h = w / *ratio;
    }
    const double rx = sx * roomX, ry = sy * roomY;
    // A side under one pixel uses the room itself, so a straight drag does not divide by zero.
    const double fx = w >= 1 ? rx / w : rx;
    const double fy = h >= 1 ? ry / h : ry;
    const double factor = lesser(lesser(fx, fy), 1);
    // Rounding up may pass the edge, hence the limit to the room; an anchor beyond the edge has
    // negative room and gives 0.
    const double pixelsX = greater(lesser(std::round(w * factor), rx), 0);
    const double pixelsY = greater(lesser(std::round(h * factor), ry), 0);
    const Point end{anchor.x + dirX * pixelsX / sx, anchor.y + dirY * pixelsY / sy};
    return Rect(lesser(end.x, anchor.x), lesser(end.y, anchor.y), std::abs(end.x - anchor.x),
                std::abs(end.y - anchor.y));
}

Rect exactSize(std::int64_t width, std::int64_t height, std::optional<double> ratio, bool widthDrives,
               const Rect& bounds, Point center, Size pixelScale) {
    if (!validScale(pixelScale) || !hasArea(bounds) || width < 1 || width > maximumSide || height < 1 ||
        height > maximumSide || !validRatio(ratio))
        throw CoreError::tooLarge();
    const double sx = pixelScale.width, sy = pixelScale.height;
    double pixelsW = static_cast<double>(width);
    double pixelsH = static_cast<double>(height);
    if (ratio) {
        // The side that does not drive is overwritten: width 1000 with ratio 3 gives height 333,
        // whatever height was passed.
        if (widthDrives)
            pixelsH = greater(std::round(pixelsW / *ratio), 1);
        else
            pixelsW = greater(std::round(pixelsH * *ratio), 1);
    }
    if (pixelsW > sx * bounds.width() || pixelsH > sy * bounds.height())
        throw CoreError::tooLarge();
    const double w = pixelsW / sx, h = pixelsH / sy;
    const double x = greater(bounds.minX(), lesser(snap(center.x - w / 2, sx), bounds.maxX() - w));
    const double y = greater(bounds.minY(), lesser(snap(center.y - h / 2, sy), bounds.maxY() - h));
    return Rect(x, y, w, h);
}

} // namespace zavo::CaptureAspectGeometry
