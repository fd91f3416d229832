#pragma once

#include <QRect>

class QWidget;

namespace zavo::platform {

// Where a shown window stands, decoration included, as the display server has it at this moment. The
// toolkit hears of a window manager's placement only when its notice comes, so for a window just
// mapped it may still hold the position from before; a window placed beside another asks here.
struct WindowFrame {
    // The frame in logical pixels; the toolkit's own idea of it for a window not on an X11 screen.
    static QRect onScreen(const QWidget* window);
};

} // namespace zavo::platform
