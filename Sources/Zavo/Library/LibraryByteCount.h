#pragma once

#include <QString>
#include <cstdint>

namespace zavo {

class Localizer;

// A record's size as the library shows it: decimal units (1 KB = 1,000 bytes), whole kilobytes, one
// fraction digit for megabytes and two from gigabytes on, trailing zeros dropped, the decimal point of the
// interface language's locale, and zero spelled out ("Zero KB"), never the exact byte count.
QString libraryByteCountText(std::int64_t bytes, const Localizer& localizer);

} // namespace zavo
