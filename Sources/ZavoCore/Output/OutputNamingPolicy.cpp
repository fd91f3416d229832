/*
 * Builds a file name from a cleaned prefix or base and optional date, time and sequence parts.
 * safeComponent replaces unwanted characters, trims, and then cuts by bytes; name adds its own
 * digits and hyphens afterwards.
 */
#include "Output/OutputNamingPolicy.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace zavo {

namespace {

bool isControl(char32_t scalar) {
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    const auto category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 ||
           scalar == 0x09;
}

// Pads but never cuts: 7 at width 4 gives 0007, while 12345 stays 12345.
QString digits(std::int64_t value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString OutputNamingPolicy::safeComponent(const QString& text) {
    std::u32string scalars;
    for (char32_t scalar : text.toUcs4()) {
        if (isControl(scalar) || scalar == U'/' || scalar == U'\\' || scalar == U':')
            scalar = U'-';
        scalars.push_back(scalar);
    }
    auto first = std::find_if_not(scalars.begin(), scalars.end(), isWhitespaceOrNewline);
    auto last = std::find_if_not(scalars.rbegin(), std::make_reverse_iterator(first), isWhitespaceOrNewline);
    const QString cleaned = QString::fromUcs4(&*first, last.base() - first);

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // Each cluster is kept or dropped whole, and the first that does not fit ends the loop. With
    // 119 bytes kept, a two-byte é would make 121, so the result stays at 119.
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const qsizetype clusterBytes = QStringView(cleaned).mid(kept, end - kept).toUtf8().size();
        if (bytes + clusterBytes > maximumComponentBytes)
            break;
        bytes += clusterBytes;
        kept = end;
    }
    const QString result = cleaned.left(kept);
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("Zavo");
    return result;
}

QString OutputNamingPolicy::name(const QString& base, Date date, std::int64_t sequence) const {
    const QDateTime local = date.toQDateTime().toLocalTime();
    // The 120-byte limit covers this component alone. Date, time and a four-digit sequence add 9 +
    // 7 + 5 = 21 bytes with their hyphens.
    QStringList components{safeComponent(prefix.isEmpty() ? base : prefix)};
    if (includeDate) {
        const QDate day = local.date();
        components << digits(day.year(), 4) + digits(day.month(), 2) + digits(day.day(), 2);
    }
    if (includeTime) {
        const QTime time = local.time();
        components << digits(time.hour(), 2) + digits(time.minute(), 2) + digits(time.second(), 2);
    }
    // A sequence below 1 is written as 0001.
    if (automaticSequence)
        components << digits(std::max<std::int64_t>(sequence, 1), 4);
    return components.join(QLatin1Char('-'));
}

} // namespace zavo
