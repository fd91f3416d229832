#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace zavo {

// Where the long screenshot's controls window opens. The user scrolls what lies under the locked region
// while the window is open, so the window must leave the region clear: beside it when the window fits
// there (whole, else at least at its least size), else on another display, else beside it in its compact
// form (down to `smallest`, where only the status and the commands show), else in that form against the
// display's edge on the side of the region with the most room. Whatever the place, the window is whole on the
// display it opens on. All rectangles are global and in points; sizes include the window manager's frame.
struct LongCaptureControlsPlacement {
    // Between the region and the window beside it.
    static constexpr int gap = 12;

    // `minimum` is the least size of the whole window, `smallest` the least of its compact form.
    // `regionDisplay` and `otherDisplays` are the areas of the displays that windows may cover.
    static QRect frame(QSize preferred, QSize minimum, QSize smallest, const QRect& region,
                       const QRect& regionDisplay, const QList<QRect>& otherDisplays);
    // A window placed at `frame` is smaller than its whole form's least size.
    static bool compact(const QRect& frame, QSize minimum) {
        return frame.width() < minimum.width() || frame.height() < minimum.height();
    }
    // How many of the rows that give way, taken in order, show in a column `height` high: the rows that
    // always show take `base`, and each further row its height and `spacing` above it.
    static int rowsShown(int height, int base, const QList<int>& optional, int spacing);
};

} // namespace zavo
