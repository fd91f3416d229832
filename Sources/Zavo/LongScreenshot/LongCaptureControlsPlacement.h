#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace zavo {

// Where the long screenshot's controls window opens. The user scrolls what lies under the locked region
// while the window is open, so the window must leave the region clear: beside it when the window fits
// there (whole, else at least at its minimum size), else on another display, else beside it smaller (down to
// `smallest`), else against the display's edge on the side of the region with the most room. Whatever the
// place, the window is whole on the display it opens on. All rectangles are global and in points; sizes
// include the window manager's frame.
struct LongCaptureControlsPlacement {
    // Between the region and the window beside it.
    static constexpr int gap = 12;
    // The least the window is made beside the region when its usual least size does not fit there: its
    // status, a short frame list and the output bar still show.
    static constexpr QSize smallest{480, 420};

    // `regionDisplay` and `otherDisplays` are the areas of the displays that windows may cover.
    static QRect frame(QSize preferred, QSize minimum, const QRect& region, const QRect& regionDisplay,
                       const QList<QRect>& otherDisplays);
};

} // namespace zavo
