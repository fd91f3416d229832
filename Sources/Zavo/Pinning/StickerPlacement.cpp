/*
 * Computes a pinned image's starting frame from two sizes.
 */
#include "Pinning/StickerPlacement.h"

#include <algorithm>

namespace zavo::stickerPlacement {

Rect frame(Size display, Size image) {
    // Both image sides must be above zero. An 800 x 600 image on 1440 x 900 gets 0.5: 400 x 300 at
    // (50, 120).
    const double scale = std::min(
        {display.height / image.height, display.width / image.width, maximumWidth / image.width, 1.0});
    const double width = image.width * scale;
    const double height = image.height * scale;
    const double x = std::min(std::max(display.width - width, 0.0), maximumLeft);
    const double y = std::min(std::max(display.height - height, 0.0), maximumTop);
    return Rect{Point{x, y}, Size{width, height}};
}

} // namespace zavo::stickerPlacement
