#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"
#include "Output/ImageOutputOptions.h"

#include <cstdint>
#include <optional>

namespace zavo {

class Scene;

// The global settings of a scene as one record, so that a `globals` mutation can patch them like an
// object: a patch path begins with one of these JSON keys, and a longer path reaches into the frame or
// the output options.
struct HistoryGlobals {
    std::optional<ImageFrameStyle> imageFrame;
    std::optional<ImageOutputOptions> outputOptions;
    std::int64_t nextArrowNumber = 1;
    std::optional<std::int64_t> nextNumber;
    std::optional<bool> allowsRepeatedArrowNumbers;
    std::optional<Rect> captureRegion;
    std::optional<double> captureAspectRatio;

    // Every field of the scene, so nextNumber and allowsRepeatedArrowNumbers are always present.
    static HistoryGlobals of(const Scene& scene);

    bool operator==(const HistoryGlobals&) const = default;

    Json toJson() const;
    // Only "nextArrowNumber" is required.
    static HistoryGlobals fromJson(const Json& value);
};

} // namespace zavo
