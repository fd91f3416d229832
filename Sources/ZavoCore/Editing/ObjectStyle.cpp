/*
 * Converts a copied style to JSON and back. An absent field is written as no key and a missing key
 * is read as an absent field, so a mark's style and a sticker's opacity share one format.
 */
#include "Editing/ObjectStyle.h"

namespace zavo {
namespace {
constexpr std::string_view malformed = "malformed object style";
}

Json ObjectStyle::toJson() const {
    Json out = Json::object();
    if (ink)
        out["ink"] = ink->toJson();
    if (stickerOpacity)
        out["stickerOpacity"] = json::number(*stickerOpacity);
    return out;
}

ObjectStyle ObjectStyle::fromJson(const Json& value) {
    const Json& object = json::object(value, malformed);
    ObjectStyle style;
    if (const Json* ink = json::optional(object, "ink"))
        style.ink = InkStyle::fromJson(*ink);
    if (const Json* opacity = json::optional(object, "stickerOpacity"))
        style.stickerOpacity = json::toDouble(*opacity, malformed);
    return style;
}

} // namespace zavo
