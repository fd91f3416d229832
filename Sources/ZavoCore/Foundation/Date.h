#pragma once

#include <QDateTime>

namespace zavo {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form stored documents use.
// Kept as a double so that stored values round-trip exactly.
struct Date {
    double sinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double referenceDateUnixSeconds = 978307200.0;

    auto operator<=>(const Date&) const = default;

    static Date fromUnixSeconds(double seconds) { return {seconds - referenceDateUnixSeconds}; }
    static Date fromQDateTime(const QDateTime& time) {
        return fromUnixSeconds(static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0);
    }
    static Date now() { return fromQDateTime(QDateTime::currentDateTimeUtc()); }

    double unixSeconds() const { return sinceReferenceDate + referenceDateUnixSeconds; }
    QDateTime toQDateTime() const {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixSeconds() * 1000.0), Qt::UTC);
    }
};

} // namespace zavo
