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
    for (const auto& display : displays)
        if (display.frame.contains(point))
            return &display;
    return nullptr;
}

} // namespace zavo
