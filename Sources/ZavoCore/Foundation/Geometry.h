#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

// Geometry values of the document model. They follow the rules the document relies on, which differ
// from QRectF: rectangles with negative sizes are standardised, containment of a point is half-open,
// `integral` floors the origin and ceils the far edge, and disjoint rectangles intersect in the null
// rectangle. Convert to Qt types only where drawing or widgets need them.
namespace zavo {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
};

double distance(Point a, Point b);

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
    bool isFinite() const { return std::isfinite(width) && std::isfinite(height); }
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // The rectangle that stands for "no rectangle": the result of intersecting disjoint rectangles.
    static Rect null();
    static constexpr Rect zero() { return {}; }
    // The smallest rectangle holding every point; zero when there are none.
    static Rect enclosing(std::span<const Point> points);

    bool operator==(const Rect&) const = default;

    // Inline, as the edges below: a scene's marks are measured against each other by the ten thousand.
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null, or zero width or height.
    bool isEmpty() const;
    bool isFinite() const { return origin.isFinite() && size.isFinite(); }

    Rect standardized() const;
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double midX() const { return origin.x + size.width / 2; }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Half-open: the far edges are outside.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    bool intersects(const Rect& other) const;

    Rect intersection(const Rect& other) const;
    Rect united(const Rect& other) const;
    Rect integral() const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
};

// An affine transform with the platform's conventions: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const Transform&) const = default;

    static Transform identity() { return {}; }
    static Transform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform rotation(double radians);

    bool isIdentity() const { return *this == Transform{}; }
    // A rotation by a quarter turn (in either direction), possibly with a translation.
    bool isQuarterTurn() const { return std::abs(a) < 0.001 && std::abs(b) > 0.99; }

    // This transform followed by `next`.
    Transform concatenating(const Transform& next) const;
    // A translation/scale/rotation applied before this transform.
    Transform translatedBy(double tx, double ty) const { return translation(tx, ty).concatenating(*this); }
    Transform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    Transform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
    // The inverse; a transform that cannot be inverted is returned unchanged.
    Transform inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed corners; the null rectangle stays null.
    Rect apply(const Rect& r) const;
};

} // namespace zavo
