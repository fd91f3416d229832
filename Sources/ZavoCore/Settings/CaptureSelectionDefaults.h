#pragma once

#include "Foundation/Json.h"

#include <cstdint>
#include <optional>

namespace zavo {

class DefaultsStore;

// The selection a new region capture starts with: a fixed size in pixels of the captured image (0 by 0
// for none) and a fixed aspect ratio (width / height; none for a free one). The empty value is the
// factory state, a free selection of any size.
struct CaptureSelectionDefaults {
    static constexpr const char* key = "generalCaptureSelection.v1";
    static constexpr std::int64_t maximumSide = 32768;
    static constexpr double maximumArea = 100000000;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<double> ratio;

    bool operator==(const CaptureSelectionDefaults&) const = default;

    // A ratio, when set, within 0.01...100; then either no size (0 by 0) or each side within 1...32768
    // and at most 100,000,000 pixels.
    bool isValid() const;

    // {"width":…,"height":…,"ratio":…}, the ratio left out when free. A non-finite ratio cannot be written.
    Json toJson() const;
    // Requires both sides as whole numbers; a missing or null ratio is free. Throws CoreError otherwise.
    static CaptureSelectionDefaults fromJson(const Json& json);

    // The stored value when it is present, decodes and is valid; the empty value in every other case,
    // without a word (a damaged preference must not stop a capture).
    static CaptureSelectionDefaults current(const DefaultsStore& defaults);
};

} // namespace zavo
