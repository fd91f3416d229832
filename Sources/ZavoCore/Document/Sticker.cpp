/*
 * Creates stickers and converts them to and from JSON objects.
 */
#include "Document/Sticker.h"

#include <limits>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed sticker";
// A single sticker has no byte limit of its own; this only keeps the size arithmetic in range.
constexpr std::size_t unlimitedBytes = std::numeric_limits<std::size_t>::max() / 2;
} // namespace

// Every sticker made here gets an id of its own. fromJson starts from the private default
// constructor instead, so that a stored sticker keeps the id that the layer order refers to.
Sticker::Sticker(QByteArray png, Rect frame, double opacity, bool locked, bool includedInCapture,
                 bool visible)
    : id(QUuid::createUuid()), png(std::move(png)), frame(frame), opacity(opacity), locked(locked),
      includedInCapture(includedInCapture), visible(visible) {}

// Writes every field, including visible, which fromJson accepts as absent.
Json Sticker::toJson() const {
    Json out = Json::object();
    out["id"] = json::uuid(id);
    out["png"] = json::bytes(png);
    out["frame"] = json::rect(frame);
    out["opacity"] = json::number(opacity);
    out["locked"] = locked;
    out["includedInCapture"] = includedInCapture;
    out["visible"] = visible;
    return out;
}

Sticker Sticker::fromJson(const Json& value) {
    json::object(value, malformed);
    Sticker sticker;
    sticker.id = json::toUuid(json::required(value, "id", malformed), malformed);
    sticker.png = json::toBytes(json::required(value, "png", malformed), unlimitedBytes, malformed);
    sticker.frame = json::toRect(json::required(value, "frame", malformed), malformed);
    sticker.opacity = json::toDouble(json::required(value, "opacity", malformed), malformed);
    sticker.locked = json::toBool(json::required(value, "locked", malformed), malformed);
    sticker.includedInCapture =
        json::toBool(json::required(value, "includedInCapture", malformed), malformed);
    // The one key that may be missing. The member then keeps its default of true, while a missing
    // key among those above fails the whole sticker.
    if (const Json* v = json::optional(value, "visible"))
        sticker.visible = json::toBool(*v, malformed);
    return sticker;
}

} // namespace zavo
