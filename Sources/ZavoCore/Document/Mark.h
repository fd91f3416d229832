#pragma once

#include "Document/ArrowGeometry.h"
#include "Document/InkStyle.h"
#include "Document/ToolKinds.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

namespace zavo {

// One annotation object: every tool result is a mark drawn from its points, text and style.
// Points are implicitly shared, so copying a scene full of marks copies no coordinates.
struct Mark {
    static constexpr std::int64_t maximumNumber = 1'000'000;
    static constexpr qsizetype maximumPoints = 1'000'000;
    static constexpr qsizetype maximumTextBytes = 1'000'000;
    static constexpr double minimumTextContainerWidth = 1;
    static constexpr double maximumTextContainerWidth = 100'000;

    QUuid id;
    Tool tool = Tool::pen;
    // In scene coordinates.
    QList<Point> points;
    // Stored for every tool; only text marks draw it.
    QString text;
    InkStyle style;
    // The badge number of number marks and numbered arrows.
    std::int64_t number = 0;
    bool locked = false;
    bool visible = true;
    // Radians.
    double textRotation = 0;
    // Width to which text is wrapped; none means no wrapping.
    std::optional<double> textContainerWidth;

    // A new mark with a fresh random id.
    Mark(Tool tool, QList<Point> points, QString text, InkStyle style, std::int64_t number);

    bool operator==(const Mark&) const = default;

    // The length of `text` in UTF-8, the measure of the text budgets.
    qsizetype textByteCount() const;

    // "textContainerWidth" is written only when there is one.
    Json toJson() const;
    // Reads within the limits of one mark. A text mark whose style has no "outlineWidth" comes from the
    // older form, whose text outline was 3 % of the font size; it keeps that look.
    static Mark fromJson(const Json& value);

    // Geometry shared by the canvas, the renderer and the history (MarkGeometry.cpp).

    // The stroke width used for drawing and hit testing.
    double effectiveStrokeWidth() const;
    // The straight pieces of lines, strokes and arrows, arrowhead wings included.
    std::vector<Segment> strokeSegments() const;
    // The area the mark covers; the zero rectangle for a mark without points.
    Rect bounds() const;
    // The number badge behind the tail of a numbered arrow.
    std::optional<Rect> numberedArrowBadgeBounds() const;
    // `bounds` with a margin for pointer hits.
    Rect hitBounds() const;
    // A negative tolerance counts as 0. Invisible marks are never hit.
    bool hitTest(Point point, double tolerance) const;
    void translate(double dx, double dy);
    // Maps the points from one rectangle onto another; text sizes follow the vertical factor.
    void scale(const Rect& from, const Rect& to);

private:
    Mark(QUuid id, Tool tool, QString text, InkStyle style);
};

} // namespace zavo
