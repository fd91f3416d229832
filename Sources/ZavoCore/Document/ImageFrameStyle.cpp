/*
 * Builds, checks, writes and reads the style of an image frame. Reading starts from the look of
 * the older form, applies the optional keys that are present, and runs isValid() last on the
 * finished frame.
 */
#include "Document/ImageFrameStyle.h"

#include <cmath>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed image frame";

bool within(double v, double low, double high) {
    return std::isfinite(v) && v >= low && v <= high;
}
} // namespace

ImageFrameStyle::ImageFrameStyle(InkColor color, double width, double opacity, InkColor contrastColor,
                                 double contrastWidth, ImageFramePlacement placement)
    : color(color), width(width), opacity(opacity), contrastColor(contrastColor),
      contrastWidth(contrastWidth), placement(placement) {}

bool ImageFrameStyle::isValid() const {
    // Width is spelled out because its lower bound is exclusive, which within() cannot express: a
    // width of 0 is invalid, a contrast width of 0 is not.
    return color.isWithinUnitRange() && contrastColor.isWithinUnitRange() && within(opacity, 0, 1) &&
           std::isfinite(width) && width > 0 && width <= 1000 && within(contrastWidth, 0, 1000);
}

Json ImageFrameStyle::toJson() const {
    Json out = Json::object();
    out["color"] = color.toJson();
    out["width"] = json::number(width);
    out["opacity"] = json::number(opacity);
    out["contrastColor"] = contrastColor.toJson();
    out["contrastWidth"] = json::number(contrastWidth);
    // Always written, so a frame read back takes its stored placement and not the guess made for
    // older data.
    out["placement"] = json::enumCase(placement);
    return out;
}

ImageFrameStyle ImageFrameStyle::fromJson(const Json& value) {
    json::object(value, malformed);
    const InkColor color = InkColor::fromJson(json::required(value, "color", malformed));
    const double width = json::toDouble(json::required(value, "width", malformed), malformed);
    const Json* opacity = json::optional(value, "opacity");
    const Json* contrastColor = json::optional(value, "contrastColor");
    const Json* contrastWidth = json::optional(value, "contrastWidth");
    const Json* placement = json::optional(value, "placement");

    // Only colour and width are required; these values stand for every other key that is absent.
    ImageFrameStyle frame(color, width, 1, InkColor::white(), 0, ImageFramePlacement::legacyInset);
    if (opacity)
        frame.opacity = json::toDouble(*opacity, malformed);
    if (contrastColor)
        frame.contrastColor = InkColor::fromJson(*contrastColor);
    if (contrastWidth)
        frame.contrastWidth = json::toDouble(*contrastWidth, malformed);
    if (placement)
        frame.placement = json::toEnum<ImageFramePlacement>(*placement, malformed);
    else if (value.contains("opacity") || value.contains("contrastWidth"))
        frame.placement = ImageFramePlacement::outside;

    // Must follow all assignments. It is also the only range check on the two colours, since
    // InkColor::fromJson accepts any numbers.
    if (!frame.isValid())
        json::fail("invalid image frame");
    return frame;
}

} // namespace zavo
