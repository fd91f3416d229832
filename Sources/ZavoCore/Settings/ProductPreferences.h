#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/DefaultsStore.h"

#include <QString>
#include <optional>

namespace zavo {

// Product-wide preferences that several subsystems read.
struct ProductPreferences {
    static inline const QString defaultImageFrameKey = QStringLiteral("defaultImageFrame.v1");

    // The image frame that new captures and results start with: the JSON form stored as data under the
    // key, or none when the key is absent or its value does not decode (not reported).
    static std::optional<ImageFrameStyle> defaultImageFrame(const DefaultsStore& defaults);
};

} // namespace zavo
