#include "TextRecognition/TextRecognizer.h"

#include <algorithm>

namespace zavo::platform {

std::optional<Rect> TextCandidate::boundingBox(Utf16Range range) const {
    // Asked once per character and once per block: a search keeps a long line from costing its length
    // squared.
    auto character = std::partition_point(
        characterBoxes.begin(), characterBoxes.end(),
        [&range](const OCRGraphemeGeometry& entry) { return entry.utf16Range.end() <= range.location; });
    std::optional<Rect> united;
    for (; character != characterBoxes.end() && character->utf16Range.location < range.end(); ++character) {
        if (!character->normalizedBounds || !character->normalizedBounds->isFinite())
            continue;
        const Rect box = character->normalizedBounds->standardized();
        united = united ? united->united(box) : box;
    }
    return united;
}

std::optional<Rect> TextObservation::usableBoundingBox() const {
    if (!boundingBox.isFinite())
        return std::nullopt;
    return boundingBox.standardized();
}

} // namespace zavo::platform
