/*
 * Writes a mark's style to JSON and reads it back. Five keys are required and go through the
 * constructor; the others fall back to a default when absent, so styles stored with fewer keys
 * still load. Range checks come at the end and cover only some of the values.
 */
#include "Document/InkStyle.h"

#include <cmath>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed style";

bool within(double v, double low, double high) {
    // The finite test rejects NaN and infinities before the bounds, both of which are inclusive.
    return std::isfinite(v) && v >= low && v <= high;
}
} // namespace

InkStyle::InkStyle(InkColor color, double width, double fontSize, bool outline, QString fontName)
    : color(color), width(width), fontSize(fontSize), outline(outline), fontName(std::move(fontName)) {}

Json InkStyle::toJson() const {
    Json out = Json::object();
    out["color"] = color.toJson();
    out["width"] = json::number(width);
    out["fontSize"] = json::number(fontSize);
    out["outline"] = outline;
    // Qt converts to UTF-8 here and back from it in fromJson, so names outside ASCII survive the
    // round trip.
    out["fontName"] = fontName.toStdString();
    out["bold"] = bold;
    out["italic"] = italic;
    out["filled"] = filled;
    out["mosaicMode"] = json::enumCase(mosaicMode);
    out["decorationScale"] = json::number(decorationScale);
    out["usesPixelMetrics"] = usesPixelMetrics;
    out["arrowKind"] = json::enumCase(arrowKind);
    out["numberKind"] = json::enumCase(numberKind);
    out["outlineColor"] = outlineColor.toJson();
    out["outlineWidth"] = json::number(outlineWidth);
    out["mosaicBlockSize"] = json::number(mosaicBlockSize);
    out["opacity"] = json::number(opacity);
    // The key is left out when there is no ratio, and reading a missing key leaves the optional
    // empty, so "no ratio" survives without a special number.
    if (shapeAspectRatio)
        out["shapeAspectRatio"] = json::number(*shapeAspectRatio);
    out["shapeAspectLocked"] = shapeAspectLocked;
    out["textBackgroundEnabled"] = textBackgroundEnabled;
    out["textBackgroundColor"] = textBackgroundColor.toJson();
    out["textBackgroundOpacity"] = json::number(textBackgroundOpacity);
    out["textBackgroundPadding"] = json::number(textBackgroundPadding);
    return out;
}

InkStyle InkStyle::fromJson(const Json& value) {
    json::object(value, malformed);
    // The explicit return type hands back a reference into value; plain auto would copy the JSON.
    const auto need = [&](std::string_view key) -> const Json& {
        return json::required(value, key, malformed);
    };
    // The fallback is for an absent key only. A key that is present goes through the strict
    // conversion, so a wrong type is reported and not silently replaced. The three helpers below
    // follow the same rule.
    const auto number = [&](std::string_view key, double fallback) {
        const Json* v = json::optional(value, key);
        return v ? json::toDouble(*v, malformed) : fallback;
    };
    const auto flag = [&](std::string_view key, bool fallback) {
        const Json* v = json::optional(value, key);
        return v ? json::toBool(*v, malformed) : fallback;
    };
    const auto color = [&](std::string_view key, InkColor fallback) {
        const Json* v = json::optional(value, key);
        return v ? InkColor::fromJson(*v) : fallback;
    };
    // The enum type is deduced from the fallback, so a call names only the key and its default.
    const auto kind = [&]<class E>(std::string_view key, E fallback) {
        const Json* v = json::optional(value, key);
        return v ? json::toEnum<E>(*v, malformed) : fallback;
    };

    const InkColor inkColor = InkColor::fromJson(need("color"));
    const double inkWidth = json::toDouble(need("width"), malformed);
    const double inkFontSize = json::toDouble(need("fontSize"), malformed);
    const bool inkOutline = json::toBool(need("outline"), malformed);
    const std::string inkFontName = json::toString(need("fontName"), malformed);
    InkStyle style(inkColor, inkWidth, inkFontSize, inkOutline, QString::fromStdString(inkFontName));

    // These fallbacks repeat the member defaults in the header. Change both together, or a style
    // read without a key will differ from a newly constructed one: outlineWidth, for instance, is
    // 3 in both places.
    style.bold = flag("bold", false);
    style.italic = flag("italic", false);
    style.filled = flag("filled", false);
    style.mosaicMode = kind("mosaicMode", MosaicMode::pixelate);
    style.decorationScale = number("decorationScale", 1);
    style.usesPixelMetrics = flag("usesPixelMetrics", false);
    style.arrowKind = kind("arrowKind", ArrowKind::outline);
    style.numberKind = kind("numberKind", NumberKind::filled);
    style.outlineColor = color("outlineColor", InkColor::black());
    style.outlineWidth = number("outlineWidth", 3);
    style.mosaicBlockSize = number("mosaicBlockSize", 12);
    style.opacity = number("opacity", 1);
    if (const Json* v = json::optional(value, "shapeAspectRatio"))
        style.shapeAspectRatio = json::toDouble(*v, malformed);
    style.shapeAspectLocked = flag("shapeAspectLocked", false);
    style.textBackgroundEnabled = flag("textBackgroundEnabled", false);
    style.textBackgroundColor = color("textBackgroundColor", InkColor::white());
    style.textBackgroundOpacity = number("textBackgroundOpacity", 1);
    style.textBackgroundPadding = number("textBackgroundPadding", 4);

    // A ratio is checked only when there is one: 0.01 and 100 pass, 0 fails. The background values
    // are checked even when the text background is switched off. The colour needs its own test
    // because reading it sets no range.
    if ((style.shapeAspectRatio && !within(*style.shapeAspectRatio, 0.01, 100)) ||
        !within(style.textBackgroundOpacity, 0, 1) || !within(style.textBackgroundPadding, 0, 100) ||
        !style.textBackgroundColor.isWithinUnitRange())
        json::fail("invalid shape or text background style");
    // Tested after the group above, so a style that breaks both rules is reported with the shape
    // or background message.
    if (!within(style.opacity, 0, 1))
        json::fail("invalid effect opacity");
    return style;
}

} // namespace zavo
