#pragma once

#include "Foundation/Geometry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zavo {

// What a straight line measures: its extents, length and axis angle, in image pixels on canvases with a
// base image ("px") and in points elsewhere ("pt"). Shown on the canvas badge and in the measurement
// panel, so both read the same numbers.
struct LineMeasurement {
    // end.x - start.x, positive to the right.
    double deltaX = 0;
    // end.y - start.y, positive downwards (the canvas's y axis).
    double deltaY = 0;
    double length = 0;
    // Degrees in (-90, 90]: 0 horizontal, 90 vertical, counter-clockwise on screen positive.
    double axisAngle = 0;
    QString unit;

    // Exact comparison of every field: a republished measurement is news only when something moved.
    bool operator==(const LineMeasurement&) const = default;

    // None when a coordinate or a factor is not finite, a factor is not above 0, or the length overflows.
    // `pixelScale` absent means 1 by 1.
    static std::optional<LineMeasurement> measure(Point start, Point end, std::optional<Size> pixelScale,
                                                  const QString& unit);

    // The display text of one value: two decimals at most without trailing zeros, "<0.01" for tiny
    // values, "—" for what is not a number.
    static QString number(double value);

    // The two display lines; `translate` turns the English words into the interface language.
    using Translate = std::function<QString(const QString&)>;
    QStringList lines(const Translate& translate) const;

    // The lines shown while nothing is measured, in `unit`.
    static QStringList emptyLines(const QString& unit, const Translate& translate);
};

} // namespace zavo
