/*
 * Computes with points, rectangles and affine transforms in doubles. Where a rectangle may be
 * null, that is tested before any arithmetic, since its origin is infinite. Null is also an
 * answer: intersection gives it when nothing is shared, which intersects relies on, and insetBy
 * when the inset takes more than there is. Negative sizes are legal input, and standardized turns
 * them into the same area with positive ones.
 */
#include "Foundation/Geometry.h"

#include <algorithm>

namespace zavo {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

Rect Rect::null() {
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, 0, 0};
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const {
    if (isNull())
        return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        // A negative width reaches left from the origin: x 10 with width -4 becomes x 6 with width
        // 4.
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool Rect::contains(Point p) const {
    if (isNull())
        return false;
    // The low edges belong to the rectangle and the high edges do not, so a point on the border
    // between two adjoining rectangles lies in just one of them.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isNull();
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull())
        return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x1 = std::max(a.minX(), b.minX());
    const double x2 = std::min(a.maxX(), b.maxX());
    const double y1 = std::max(a.minY(), b.minY());
    const double y2 = std::min(a.maxY(), b.maxY());
    // Equal bounds pass this test, so a rectangle of zero width at x 5 still meets one spanning 0
    // to 10, with a result of zero width.
    if (x2 < x1 || y2 < y1)
        return null();
    // Rectangles with area that only touch along an edge do not intersect.
    if ((x2 == x1 && a.size.width > 0 && b.size.width > 0) ||
        (y2 == y1 && a.size.height > 0 && b.size.height > 0))
        return null();
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::united(const Rect& other) const {
    // Null is the neutral element, so a union can be gathered in a loop that starts from null().
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    const double x1 = std::min(minX(), other.minX());
    const double y1 = std::min(minY(), other.minY());
    const double x2 = std::max(maxX(), other.maxX());
    const double y2 = std::max(maxY(), other.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::integral() const {
    if (isNull())
        return *this;
    // The edges are rounded outwards and the size follows from them: 1.8 to 4.1 becomes 1 to 5,
    // width 4. Rounding up the width of 2.3 instead would give 3 and cut off the end.
    const double x1 = std::floor(minX());
    const double y1 = std::floor(minY());
    const double x2 = std::ceil(maxX());
    const double y2 = std::ceil(maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    // Both sides move in: width 10 with dx 3 leaves 4, dx 5 leaves an empty but not null
    // rectangle, and dx 6 gives null. A negative dx widens it.
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Transform Transform::rotation(double radians) {
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

// Applies this transform first and `n` second. Moving by 10 and then scaling by 2 gives tx 20; the
// other order gives 10.
Transform Transform::concatenating(const Transform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

Transform Transform::inverted() const {
    const double det = a * d - b * c;
    // A transform that flattens the plane, such as a scale by 0 along one axis, has no inverse and
    // comes back unchanged.
    if (det == 0 || !std::isfinite(det))
        return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect Transform::apply(const Rect& r) const {
    if (r.isNull())
        return r;
    const Rect s = r.standardized();
    // All four corners are needed, since after a rotation any of them may be the outermost. The
    // result is their bounding box: a unit square turned by 45 degrees gives one about 1.41 wide.
    const Point corners[4] = {apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                              apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
    return Rect::enclosing(corners);
}

Rect Rect::enclosing(std::span<const Point> points) {
    if (points.empty())
        return zero();
    // The bounds start at the first point, not at 0, which would draw the origin into the result.
    double x1 = points[0].x, x2 = points[0].x, y1 = points[0].y, y2 = points[0].y;
    for (const Point& p : points) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

} // namespace zavo
