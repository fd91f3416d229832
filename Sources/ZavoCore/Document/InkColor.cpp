/*
 * Checks a colour's range and converts it to Qt's colour type and to and from JSON.
 */
#include "Document/InkColor.h"

#include <cmath>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed color";

bool unit(double v) {
    // The finite test comes first and turns away NaN and infinities.
    return std::isfinite(v) && v >= 0 && v <= 1;
}
} // namespace

bool InkColor::isWithinUnitRange() const {
    return unit(r) && unit(g) && unit(b) && unit(a);
}

QColor InkColor::toQColor() const {
    // Nothing is clamped here, so a caller that needs components within 0 to 1 checks
    // isWithinUnitRange() first.
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

Json InkColor::toJson() const {
    Json out = Json::object();
    out["r"] = json::number(r);
    out["g"] = json::number(g);
    out["b"] = json::number(b);
    out["a"] = json::number(a);
    return out;
}

InkColor InkColor::fromJson(const Json& value) {
    json::object(value, malformed);
    // All four keys are required, alpha included: a colour without "a" is malformed, not opaque.
    const auto component = [&](std::string_view key) {
        return json::toDouble(json::required(value, key, malformed), malformed);
    };
    const double red = component("r");
    const double green = component("g");
    const double blue = component("b");
    const double alpha = component("a");
    return {red, green, blue, alpha};
}

} // namespace zavo
