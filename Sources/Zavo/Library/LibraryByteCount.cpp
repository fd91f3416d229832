/*
 * Turns a byte count into short text by dividing by 1,000 until the rounded value drops below
 * 1,000, and prints it with that unit's precision; counts under 1,000 are answered before the
 * loop.
 */
#include "Library/LibraryByteCount.h"

#include "Localization/Localizer.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace zavo {

namespace {

struct Unit {
    const char* name;
    int fractionDigits;
};

constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

// `value` with at most `digits` fraction digits in `locale`, without trailing zeros.
QString shortDecimal(double value, int digits, const QLocale& locale) {
    QString text = locale.toString(value, 'f', digits);
    if (digits == 0)
        return text;
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    // With two digits "12.50" becomes "12.5", while "2.00" becomes "2." here and loses its decimal
    // point in the next step.
    while (text.endsWith(locale.zeroDigit()) && text.size() > at + point.size())
        text.chop(locale.zeroDigit().size());
    if (text.size() == at + point.size())
        text.chop(point.size());
    return text;
}

} // namespace

QString libraryByteCountText(std::int64_t bytes, const Localizer& localizer) {
    if (bytes <= 0)
        return localizer.string(QStringLiteral("Zero KB"));
    const QLocale locale(localizer.languageCode());
    if (bytes < 1000)
        return QString::number(bytes) + QLatin1Char(' ') +
               localizer.string(bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
    double scaled = double(bytes);
    // 1,234,567 bytes first give 1,235 KB, which is too large, so the next round divides again and
    // returns "1.2 MB" with a point as decimal sign.
    for (std::size_t index = 0; index < units.size(); ++index) {
        scaled /= 1000;
        const double factor = std::pow(10.0, units[index].fractionDigits);
        const double rounded = std::round(scaled * factor) / factor;
        // 999,600 bytes round to 1,000 KB: that is shown as the next unit, "1 MB".
        if (rounded < 1000 || index + 1 == units.size())
            return shortDecimal(rounded, units[index].fractionDigits, locale) + QLatin1Char(' ') +
                   QLatin1String(units[index].name);
    }
    // The last unit returns whatever its value is, so the loop never ends without a result.
    return {};
}

} // namespace zavo
