#include "Capture/CaptureRecords.h"

#include "Foundation/DefaultsStore.h"

#include <algorithm>

namespace zavo {

CaptureConfiguration CaptureConfiguration::defaults(const DefaultsStore& store) {
    CaptureConfiguration configuration;
    if (const auto delay = store.object(QStringLiteral("captureDelay")))
        configuration.delay = std::clamp<std::int64_t>(delay->toInteger(), 0, maximumDelay);
    if (const auto cursor = store.object(QStringLiteral("includeCursor")))
        configuration.includeCursor = cursor->toBool();
    if (const auto annotations = store.object(QStringLiteral("includeAnnotations")))
        configuration.includeAnnotations = annotations->toBool();
    return configuration;
}

bool CaptureDisplayTarget::isCurrent(const std::vector<CaptureDisplayState>& displays) const {
    if (screenID == 0)
        return false;
    return std::any_of(displays.begin(), displays.end(), [this](const CaptureDisplayState& display) {
        return display.screenID == screenID && display.displayBounds == displayBounds &&
               display.pixelSize == pixelSize && display.frame == frame && display.scale == scale;
    });
}

const CaptureDisplayState* displayContaining(const std::vector<CaptureDisplayState>& displays, Point point) {
    // The rule was made for y-up screen coordinates, where a frame holds its left and bottom edges.
    // In our y-down points the bottom edge is the larger y, so the top edge is the one left out.
    for (const auto& display : displays) {
        const Rect& f = display.frame;
        if (point.x >= f.minX() && point.x < f.maxX() && point.y > f.minY() && point.y <= f.maxY())
            return &display;
    }
    return nullptr;
}

} // namespace zavo
