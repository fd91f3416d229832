#pragma once

#include "Foundation/Date.h"

#include <QString>
#include <cstdint>

namespace zavo {

// Builds the file name (without extension) of an exported image: a cleaned prefix, then optionally
// the date, the time and a four-digit sequence number, joined with hyphens.
struct OutputNamingPolicy {
    QString prefix;
    bool includeDate = false;
    bool includeTime = false;
    bool automaticSequence = false;

    static constexpr int maximumComponentBytes = 120;

    bool operator==(const OutputNamingPolicy&) const = default;

    // `base` stands in for an empty prefix; the date and time are written in the local time zone.
    QString name(const QString& base, Date date, std::int64_t sequence) const;

    // A string safe to be one file name component: separators and control characters become
    // hyphens, surrounding white space goes, the rest is cut to whole characters within 120 UTF-8
    // bytes, and what would name nothing or a parent folder becomes "Zavo".
    static QString safeComponent(const QString& text);
};

} // namespace zavo
