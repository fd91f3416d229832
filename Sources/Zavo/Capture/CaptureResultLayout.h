#pragma once

#include "Foundation/Geometry.h"

#include <optional>

namespace zavo {

// The sizes of the floating result panel and of the capture it shows, as pure functions of the screen
// and the panel's content area. Screen rectangles are in global points, y downward.
struct CaptureResultLayout {
    static constexpr Size fallbackPanelSize{760, 560};
    static constexpr double minimumZoom = 0.03;

    // The panel on a main screen whose visible area is `visible`: 40 points smaller than it, between
    // 360 and 760 wide and between 360 and 560 high; the fallback size without a main screen.
    static Size panelSize(std::optional<Rect> visible);
    // The panel's top-left corner: in the visible area's bottom right corner, 20 points in from its
    // right and bottom edges.
    static Point panelOrigin(const Rect& visible, Size panel);
    // The zoom that fits the canvas (`canvas` plus `padding` on both sides, per axis) into `content`,
    // never above 1 or below the minimum; none while the content area is empty.
    static std::optional<double> fitZoom(Size canvas, Size padding, Size content);
};

} // namespace zavo
