/*
 * Computes where a mark lies, what its stroke covers and whether a point hits it, and moves or
 * scales it. strokePath() turns the points into a path with arrowheads, strokeSegments() cuts that
 * into straight pieces, and both bounds() and hitTest() use the pieces. hitBounds() widens the
 * bounds, and hitTest() rejects against it before the test for the tool. Nothing is cached, so a
 * change to points or style shows in the next call.
 */
#include "Document/MarkGeometry.h"

#include "Document/Mark.h"
#include "Rendering/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

Rect grown(const Rect& r, double by) {
    return r.insetBy(-by, -by);
}

bool isNumberedArrow(const Mark& mark) {
    return mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::numbered;
}

double numberTextWidth(const Mark& mark) {
    return TextLayout::size(QString::number(mark.number), mark.style).width;
}

Size textBoxSize(const Mark& mark) {
    return TextLayout::size(mark.text, mark.style, mark.textContainerWidth);
}

} // namespace

StrokePath strokePath(const Mark& mark) {
    StrokePath result;
    if (mark.points.isEmpty())
        return result;
    const Point first = mark.points.first();
    const Point last = mark.points.last();
    // The second point serves as curve control or elbow corner only when a third exists; with two
    // points it is the end, and a default is computed instead.
    const bool hasMiddle = mark.points.size() >= 3;
    if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::curve) {
        result.points = arrow::quadraticCurve(
            first, hasMiddle ? mark.points[1] : arrow::defaultCurveControl(first, last), last);
    } else if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::elbow) {
        result.points = {first, hasMiddle ? mark.points[1] : arrow::defaultElbowCorner(first, last), last};
    } else if (mark.tool == Tool::arrow || mark.tool == Tool::line) {
        result.points = {first, last};
    } else {
        result.points.assign(mark.points.begin(), mark.points.end());
    }
    // An arrow whose ends coincide has no direction, so it gets no heads.
    if (mark.tool != Tool::arrow || first == last)
        return result;
    const double length = mark.style.arrowheadLength();
    Point from = first;
    // Looks back for the nearest point that differs from the tip, since the head needs a
    // direction. An elbow with its corner on the end has the path A, B, B, and the head then
    // points from A.
    for (auto it = result.points.rbegin() + 1; it != result.points.rend(); ++it) {
        if (*it != last) {
            from = *it;
            break;
        }
    }
    result.endHead = arrow::head(last, from, length);
    // Double arrows take the straight two-point path, so points[1] is the far end and differs from
    // first here.
    if (mark.style.arrowKind == ArrowKind::double_)
        result.startHead = arrow::head(first, result.points[1], length);
    return result;
}

double Mark::effectiveStrokeWidth() const {
    const double s = style.decorationScale;
    // Highlights ignore the outline. At scale 1 a width of 2 gives max(8, 10) = 10.
    if (tool == Tool::highlight)
        return std::max(4 * style.width, 10 * s);
    double width = std::max(style.width, 0.25 * s);
    if (style.outline)
        width += s * style.outlineWidth;
    return width;
}

std::vector<Segment> Mark::strokeSegments() const {
    const StrokePath path = strokePath(*this);
    std::vector<Segment> segments;
    // A path of one point yields no segments; hitTest() handles such dots itself.
    for (std::size_t i = 1; i < path.points.size(); ++i)
        segments.push_back({path.points[i - 1], path.points[i]});
    for (const auto& head : {path.endHead, path.startHead}) {
        if (head) {
            segments.push_back({head->wing1, head->tip});
            segments.push_back({head->tip, head->wing2});
        }
    }
    return segments;
}

Rect Mark::bounds() const {
    if (points.isEmpty())
        return Rect::zero();
    const Point first = points.first();
    Rect result;
    switch (tool) {
    case Tool::text: {
        const Size size = textBoxSize(*this);
        // Laid out at the origin, turned there and only then moved, so the text turns about its
        // first point. hitTest() undoes these steps in reverse.
        result = Transform::rotation(textRotation)
                     .apply(Rect(0, 0, size.width, size.height))
                     .offsetBy(first.x, first.y);
        break;
    }
    case Tool::number: {
        // Long numbers widen the badge: at font size 20 and scale 1, a text width of 10 gives
        // max(31, 26) = 31, and one of 30 gives 46.
        const double d = std::max(1.55 * style.fontSize, 16 * style.decorationScale + numberTextWidth(*this));
        result = Rect(first.x - d / 2, first.y - d / 2, d, d);
        break;
    }
    case Tool::arrow: {
        // Encloses the drawn pieces instead of the stored points, so that wings count and a
        // curve's control point, which may lie off the curve, does not.
        std::vector<Point> ends{first};
        for (const Segment& segment : strokeSegments()) {
            ends.push_back(segment.start);
            ends.push_back(segment.end);
        }
        result = Rect::enclosing(ends);
        break;
    }
    default:
        result = Rect::enclosing({points.constData(), std::size_t(points.size())});
        break;
    }
    if (const auto badge = numberedArrowBadgeBounds())
        result = result.united(*badge);
    return result;
}

std::optional<Rect> Mark::numberedArrowBadgeBounds() const {
    if (!isNumberedArrow(*this) || points.isEmpty())
        return std::nullopt;
    const double s = style.decorationScale;
    const double d = std::max(1.3 * style.fontSize, 12 * s + numberTextWidth(*this));
    const double r = d / 2;
    const Point first = points.first();
    const Point last = points.last();
    // Used when both ends coincide, which would otherwise divide by zero; the badge then sits to
    // the left of the point.
    Point u{1, 0};
    if (first != last) {
        const double length = distance(first, last);
        u = {(last.x - first.x) / length, (last.y - first.y) / length};
    }
    // The badge's near edge stays 10 scaled units behind the tail: with d = 26 at scale 1, the
    // centre lies 10 + 13 = 23 away.
    const Point centre = first - u * (10 * s + r);
    return Rect(centre.x - r, centre.y - r, d, d);
}

Rect Mark::hitBounds() const {
    const double halfStroke = effectiveStrokeWidth() / 2;
    const double margin =
        tool == Tool::arrow ? halfStroke + style.arrowheadLength() : std::max(5.0, halfStroke);
    return grown(bounds(), margin);
}

bool Mark::hitTest(Point q, double tolerance) const {
    if (!visible)
        return false;
    const double t = tolerance > 0 ? tolerance : 0;
    // Whatever lies outside this area is a miss, so a tool's test below can only narrow it. Its
    // margin must stay at least as wide as those tests reach.
    if (!grown(hitBounds(), t).contains(q))
        return false;
    if (const auto badge = numberedArrowBadgeBounds(); badge && grown(*badge, t).contains(q))
        return true;
    const double halfStroke = effectiveStrokeWidth() / 2;
    switch (tool) {
    case Tool::select:
        return false;
    case Tool::rectangle:
    case Tool::mosaic:
    case Tool::cover:
        return true;
    case Tool::text: {
        if (points.isEmpty())
            return false;
        // Turning the pointer back lets the unrotated text box be tested, which is tighter than
        // the bounds of the rotated one.
        const Point local = Transform::rotation(-textRotation).apply(q - points.first());
        const Size size = textBoxSize(*this);
        return grown(Rect(0, 0, size.width, size.height), t).contains(local);
    }
    case Tool::number:
        if (style.numberKind == NumberKind::square)
            return grown(bounds(), t).contains(q);
        // Other number badges are tested as ellipses; their bounds are square, so this is a
        // circle.
        [[fallthrough]];
    case Tool::ellipse: {
        const Rect e = grown(bounds(), t + halfStroke);
        if (!(e.width() > 0 && e.height() > 0))
            return false;
        // Offsets are measured in half-axes, and the whole interior hits. In a 100 by 50 box, an
        // offset of (30, 20) gives 0.36 + 0.64 = 1, just inside.
        const double dx = (q.x - e.midX()) / (e.width() / 2);
        const double dy = (q.y - e.midY()) / (e.height() / 2);
        return dx * dx + dy * dy <= 1;
    }
    case Tool::pen:
    case Tool::line:
    case Tool::highlight:
    case Tool::arrow: {
        // The segments cover only the edges of a head, so its interior is tested separately.
        if (tool == Tool::arrow && style.arrowKind != ArrowKind::outline) {
            const StrokePath path = strokePath(*this);
            if ((path.endHead && arrow::contains(*path.endHead, q)) ||
                (path.startHead && arrow::contains(*path.startHead, q)))
                return true;
        }
        const double r = t + halfStroke;
        if (points.size() == 1)
            return distance(q, points.first()) <= r;
        for (const Segment& segment : strokeSegments())
            if (arrow::distanceToSegment(q, segment.start, segment.end) <= r)
                return true;
        return false;
    }
    }
    return false;
}

void Mark::translate(double dx, double dy) {
    for (Point& p : points) {
        p.x += dx;
        p.y += dy;
    }
}

void Mark::scale(const Rect& from, const Rect& to) {
    // A side without extent keeps factor 1, so a flat line is moved but not divided by zero. From
    // x 10, width 20 to x 0, width 40, a point at 15 lands at 2 * 5 = 10.
    const double sx = from.width() == 0 ? 1 : to.width() / from.width();
    const double sy = from.height() == 0 ? 1 : to.height() / from.height();
    for (Point& p : points)
        p = {to.minX() + sx * (p.x - from.minX()), to.minY() + sy * (p.y - from.minY())};
    // The factor is negative when the target is mirrored, hence the absolute value; the minimum
    // stops repeated shrinking from reaching zero.
    if (tool == Tool::text || tool == Tool::number || isNumberedArrow(*this))
        style.fontSize = std::max(std::abs(sy) * style.fontSize, style.minimumFontSize());
    if (textContainerWidth)
        *textContainerWidth = std::abs(sx) * *textContainerWidth;
}

} // namespace zavo
