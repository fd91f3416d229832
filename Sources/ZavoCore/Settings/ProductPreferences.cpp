#include "Settings/ProductPreferences.h"

namespace zavo {

std::optional<ImageFrameStyle> ProductPreferences::defaultImageFrame(const DefaultsStore& defaults) {
    const std::optional<DefaultsValue> stored = defaults.object(defaultImageFrameKey);
    const std::optional<QByteArray> data = stored ? stored->data() : std::nullopt;
    if (!data)
        return std::nullopt;
    try {
        return ImageFrameStyle::fromJson(json::parse(*data, "default image frame"));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace zavo
