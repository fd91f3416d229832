/*
 * Converts colours to six-digit hexadecimal text and back, dropping alpha on the way out and
 * taking it from the caller on the way in.
 */
#include "Document/InkColorHex.h"

#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

int byteOf(double component) {
    // Handled before the clamp, which would let NaN through to an integer cast with no defined
    // result. Infinities clamp to 0 or 255.
    if (std::isnan(component))
        return 0;
    return static_cast<int>(std::clamp(component, 0.0, 1.0) * 255.0);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString hexString(const InkColor& color) {
    // Each byte is padded to two digits, so 5 becomes 05 and the text keeps its fixed length.
    return QStringLiteral("#%1%2%3")
        .arg(byteOf(color.r), 2, 16, QLatin1Char('0'))
        .arg(byteOf(color.g), 2, 16, QLatin1Char('0'))
        .arg(byteOf(color.b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<InkColor> inkColorFromHex(const QString& text, double alpha) {
    if (std::isnan(alpha))
        return std::nullopt;
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    // Six characters also guarantee that front() has something to read and that value stays within
    // 24 bits.
    if (digits.size() != 6)
        return std::nullopt;
    // The text is read as an unsigned number would be: an optional sign, then at least one digit.
    qsizetype start = 0;
    bool negative = false;
    // The sign takes one of the six places: "+12345" is read as 012345, giving bytes 1, 35 and 69.
    if (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')) {
        negative = digits.front() == QLatin1Char('-');
        start = 1;
    }
    std::uint32_t value = 0;
    for (qsizetype i = start; i < digits.size(); ++i) {
        const int digit = hexDigit(digits.at(i));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (negative && value != 0)
        return std::nullopt;
    // For "1A2B3C" the shifts pick out 26, 43 and 60, each divided by 255.
    return InkColor(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                    std::clamp(alpha, 0.0, 1.0));
}

} // namespace zavo
