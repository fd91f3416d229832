/*
 * Turns scenes and styles into JSON for copying and back again, with metrics travelling in image
 * pixels so that canvases of different scales can exchange them. Both decoders check the length
 * before parsing and the content before returning. Oversized object data throws, whereas oversized
 * style data gives an empty result.
 */
#include "Canvas/CanvasPasteboard.h"

#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "Foundation/Json.h"

#include <cmath>

namespace zavo::CanvasPasteboard {
namespace {

InkStyle scaledMetrics(InkStyle ink, double factor) {
    ink.width *= factor;
    ink.fontSize *= factor;
    ink.decorationScale *= factor;
    ink.mosaicBlockSize *= factor;
    return ink;
}

} // namespace

QByteArray encodedSelection(const Scene& pixelScene) {
    QByteArray data = json::dumpBytes(pixelScene.toJson());
    // The decoder makes the same comparison, so data returned here is not refused there for its
    // length.
    if (data.size() > objectByteLimit)
        throw CoreError::tooLarge();
    return data;
}

Scene decodedSelection(const QByteArray& data, Size size) {
    if (data.size() > objectByteLimit)
        throw CoreError::tooLarge();
    // Parsed once: a bare array is the older form of copied marks, anything else a scene.
    const Json parsed = json::parse(data, "malformed scene");
    const Scene scene = parsed.is_array() ? Scene::decodeLegacyMarks(data) : Scene::fromJson(parsed);
    ProjectStore::validateScene(scene, size, true);
    return scene;
}

ObjectStyle styleInPixels(ObjectStyle style, double pixelScale) {
    if (style.ink)
        style.ink = scaledMetrics(*style.ink, pixelScale);
    return style;
}

std::optional<ObjectStyle> decodedStyle(const QByteArray& data, double pixelScale) {
    if (data.size() > styleByteLimit)
        return std::nullopt;
    ObjectStyle style = ObjectStyle::fromJson(json::parse(data, "invalid style"));
    // The checks see the values as stored, before scaling.
    const bool inkSafe = !style.ink || style.ink->isSafeStoredStyle();
    const bool opacitySafe =
        !style.stickerOpacity ||
        (std::isfinite(*style.stickerOpacity) && *style.stickerOpacity >= 0 && *style.stickerOpacity <= 1);
    if (!inkSafe || !opacitySafe)
        throw CoreError::invalidProject("invalid style");
    if (style.ink) {
        // Reverses styleInPixels: width 3 copied at scale 2 travels as 6 and becomes 3 at scale 2
        // or 6 at scale 1. The scale must not be zero.
        style.ink = scaledMetrics(*style.ink, 1 / pixelScale);
        style.ink->usesPixelMetrics = true;
    }
    return style;
}

} // namespace zavo::CanvasPasteboard
