#pragma once

#include "Foundation/Json.h"

#include <QColor>

namespace zavo {

// An sRGB colour with alpha. Components are stored as given, also outside 0 to 1: the types that hold a
// colour decide which range they accept.
struct InkColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    constexpr InkColor() = default;
    constexpr InkColor(double red, double green, double blue, double alpha)
        : r(red), g(green), b(blue), a(alpha) {}

    static constexpr InkColor blue() { return {0.04, 0.4, 0.95, 1}; }
    static constexpr InkColor white() { return {1, 1, 1, 1}; }
    static constexpr InkColor black() { return {0, 0, 0, 1}; }

    bool operator==(const InkColor&) const = default;

    // Every component finite and within 0 to 1.
    bool isWithinUnitRange() const;

    QColor toQColor() const;

    Json toJson() const;
    // No range check: any four numbers read.
    static InkColor fromJson(const Json& value);
};

} // namespace zavo
