/*
 * Converts between typed property text and numbers, and gives the label and limits of each style
 * value kind. Both parsers work on the string's bytes with from_chars, which ignores the locale,
 * and accept the text only when it is consumed whole; anything else gives nullopt, so "12px" is
 * refused rather than read as 12.
 */
#include "Canvas/PropertyValueText.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

namespace zavo {
namespace propertyText {

std::optional<double> parseNumber(const QString& text) {
    const std::string bytes = text.trimmed().toStdString();
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    // from_chars reads no leading "+", which the C grammar allows once.
    if (begin != end && *begin == '+') {
        ++begin;
        // Without this test "+-5" would pass, since from_chars itself accepts the minus.
        if (begin != end && (*begin == '-' || *begin == '+'))
            return std::nullopt;
    }
    if (begin == end)
        return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(const QString& text) {
    // Not trimmed, unlike parseNumber: " 5" is refused here.
    const std::string bytes = text.toStdString();
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    // Read unsigned because the magnitude of INT64_MIN, 9223372036854775808, is one more than an
    // int64 can hold.
    std::uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude, 10);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1)
            return std::nullopt;
        // INT64_MIN is returned by name, as negating its magnitude as a signed value would
        // overflow.
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return std::int64_t(magnitude);
}

QString displayed(double value) {
    // Four significant digits: 12.3456 shows as "12.35" and 100 as "100".
    return QString::asprintf("%.4g", value);
}

QString shortest(double value) {
    // Plain positional digits: 100 must read "100.0", never "1e+02".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString rangeMessage(const QString& translatedLabel, double minimum, double maximum) {
    // A label "Opacity" with 0 and 100 gives "Opacity: 0–100".
    return translatedLabel + QStringLiteral(": ") + QString::asprintf("%g\u2013%g", minimum, maximum);
}

} // namespace propertyText

StyleValueKindInfo styleValueKindInfo(StyleValueKind kind) {
    switch (kind) {
    case StyleValueKind::fontSize:
        return {"Text size", 6, 400};
    case StyleValueKind::lineWidth:
        return {"Line width", 1, 100};
    case StyleValueKind::mosaicBlockSize:
        return {"Block size", 2, 100};
    case StyleValueKind::opacity:
        return {"Opacity", 0, 100};
    }
    // Reached only by a value outside the listed kinds, which gets opacity's label and limits.
    return {"Opacity", 0, 100};
}

} // namespace zavo
