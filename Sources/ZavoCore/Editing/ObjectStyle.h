#pragma once

#include "Document/InkStyle.h"
#include "Foundation/Json.h"

#include <optional>

namespace zavo {

// The style of one object as the user copies it to paste onto others: a mark's whole style, or a
// sticker's opacity.
struct ObjectStyle {
    // Absent when the source was a sticker.
    std::optional<InkStyle> ink;
    // Absent when the source was a mark.
    std::optional<double> stickerOpacity;

    bool operator==(const ObjectStyle&) const = default;

    // "ink" and "stickerOpacity", each only when present.
    Json toJson() const;
    // Reads the two keys when present and nothing else; checks no more than the style's own reading.
    // Failures are CoreError::invalidProject.
    static ObjectStyle fromJson(const Json& value);
};

} // namespace zavo
