/*
 * Measures a line and formats the result as text. `measure` scales the extents, derives length and
 * angle from them and refuses input it cannot measure, so `lines` starts from finite values.
 * `emptyLines` repeats the layout of `lines` with dashes, and a change to one layout has to be
 * made in the other too.
 */
#include "Editing/LineMeasurement.h"

#include <QRegularExpression>
#include <cmath>
#include <numbers>

namespace zavo {
namespace {

const QString separator = QStringLiteral("  \u00B7  ");

QString tr(const LineMeasurement::Translate& translate, const QString& text) {
    return translate ? translate(text) : text;
}

} // namespace

std::optional<LineMeasurement> LineMeasurement::measure(Point start, Point end,
                                                        std::optional<Size> pixelScale, const QString& unit) {
    const Size scale = pixelScale.value_or(Size{1, 1});
    if (!start.isFinite() || !end.isFinite() || !scale.isFinite() || !(scale.width > 0) ||
        !(scale.height > 0))
        return std::nullopt;
    LineMeasurement m;
    m.deltaX = (end.x - start.x) * scale.width;
    m.deltaY = (end.y - start.y) * scale.height;
    m.length = std::hypot(m.deltaX, m.deltaY);
    // Finite points can still be far enough apart to overflow once scaled.
    if (!std::isfinite(m.length))
        return std::nullopt;
    // The minus sign turns the downward y axis into counter-clockwise angles. The steps after it
    // fold opposite directions together: from (0, 0) to (-10, 10) gives -135, which becomes 45,
    // the same as the line drawn backwards.
    double a = std::fmod(std::atan2(-m.deltaY, m.deltaX) * 180 / std::numbers::pi, 180.0);
    if (a > 90)
        a -= 180;
    if (a <= -90)
        a += 180;
    // Clears rounding residue and a negative zero, which a level line drawn to the left would
    // otherwise leave.
    if (std::abs(a) < 1e-10)
        a = 0;
    m.axisAngle = a;
    m.unit = unit;
    return m;
}

QString LineMeasurement::number(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    // From 0.005 up, rounding gives at least 0.01; anything smaller would read as a plain 0.
    if (value != 0 && std::abs(value) < 0.005)
        return value > 0 ? QStringLiteral("<0.01") : QStringLiteral("\u2212<0.01");
    double r = std::round(value * 100) / 100;
    if (r == 0)
        r = 0; // no "-0"
    // asprintf formats with the C rules: always a full stop, never grouping.
    QString text = QString::asprintf("%.2f", r);
    // The text has two decimals at this point, so the zeros of a whole number are protected by the
    // full stop: "100.00" becomes "100" and "12.50" becomes "12.5".
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    text.remove(trailing);
    return text;
}

QStringList LineMeasurement::lines(const Translate& translate) const {
    QString first = tr(translate, QStringLiteral("Length")) + QLatin1Char(' ') + number(length) +
                    QLatin1Char(' ') + unit + separator + tr(translate, QStringLiteral("Angle")) +
                    QLatin1Char(' ') + number(axisAngle) + QStringLiteral("\u00B0");
    // The tolerance grows with the line but stays at 1e-9 up to a length of 1000. A line of no
    // length gets no label.
    if (length > 0 && std::abs(deltaY) <= std::max(length * 1e-12, 1e-9))
        first += QStringLiteral(" \u00B7 ") + tr(translate, QStringLiteral("Horizontal line"));
    const QString second = QStringLiteral("\u0394X ") + number(deltaX) + separator +
                           QStringLiteral("\u0394Y ") + number(deltaY) + QLatin1Char(' ') + unit;
    return {first, second};
}

QStringList LineMeasurement::emptyLines(const QString& unit, const Translate& translate) {
    return {tr(translate, QStringLiteral("Length")) + QStringLiteral(" \u2014 ") + unit + separator +
                tr(translate, QStringLiteral("Angle")) + QStringLiteral(" \u2014\u00B0"),
            QStringLiteral("\u0394X \u2014") + separator + QStringLiteral("\u0394Y \u2014 ") + unit};
}

} // namespace zavo
