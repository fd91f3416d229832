#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace zavo {

// Where a window opens: on the display the user works on (the one under the pointer), whole and
// centred, with room for the decoration the window manager adds around it.
struct WindowPlacement {
    // The title bar and borders a window manager typically adds, until the window's own are known.
    static constexpr QMargins typicalFrame{1, 28, 1, 1};

    // The window's own rectangle (without decoration) for a window that wants `wanted` on a display whose
    // usable area is `available`: no larger than fits with its decoration, centred.
    static QRect centredWhole(QSize wanted, const QRect& available, const QMargins& frame = typicalFrame);
    // The window's own rectangle for a new window that cascades from `previous`, the frame of the window
    // the user works in: one title bar lower and to the right of it, whole within `available`. On an axis
    // where it would leave the area it starts again at the area's beginning.
    static QRect cascaded(QSize wanted, const QRect& previous, const QRect& available,
                          const QMargins& frame = typicalFrame);
    // Places `window` so, on the display under the pointer.
    static void placeOnScreenInUse(QWidget* window);
    // Places `window` cascading from the shown window `previous`, on the display that holds it.
    static void cascadeFrom(QWidget* window, const QWidget* previous);
};

} // namespace zavo
