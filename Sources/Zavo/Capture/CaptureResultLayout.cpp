/*
 * Works out the result panel's size, its place and the capture's zoom from the arguments and fixed
 * limits alone.
 */
#include "Capture/CaptureResultLayout.h"

#include <algorithm>

namespace zavo {

Size CaptureResultLayout::panelSize(std::optional<Rect> visible) {
    if (!visible)
        return fallbackPanelSize;
    // A 1000 by 500 area gives 760 by 460.
    return {std::min(std::max(visible->width() - 40, 360.0), 760.0),
            std::min(std::max(visible->height() - 40, 360.0), 560.0)};
}

Point CaptureResultLayout::panelOrigin(const Rect& visible, Size panel) {
    return {visible.maxX() - panel.width - 20, visible.maxY() - panel.height - 20};
}

std::optional<double> CaptureResultLayout::fitZoom(Size canvas, Size padding, Size content) {
    // Written as negations so that NaN is turned away too, like zero and negative sizes.
    if (!(content.width > 0) || !(content.height > 0))
        return std::nullopt;
    const double neededWidth = canvas.width + 2 * padding.width;
    const double neededHeight = canvas.height + 2 * padding.height;
    // A canvas without extent fits at any zoom: it stays at 1.
    if (!(neededWidth > 0) || !(neededHeight > 0))
        return 1.0;
    // The tighter axis decides: 700 by 400 for a needed 1400 by 600 gives 0.5. The minimum is
    // applied last, so a huge canvas can still exceed the content area.
    return std::max(std::min({content.width / neededWidth, content.height / neededHeight, 1.0}), minimumZoom);
}

} // namespace zavo
