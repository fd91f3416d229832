#pragma once

class QWidget;

namespace zavo::platform {

// Whether a window has an entry in the desktop's taskbar and window switcher. On X11 this is the
// window manager's "skip taskbar" and "skip pager" state; the window keeps its type, its decorations
// and its place in the stacking order.
struct TaskbarListing {
    // Takes effect at once for a mapped window and is kept for every later mapping. Does nothing off
    // X11.
    static void set(QWidget* window, bool listed);
    // What was last set on the window; listed when nothing was.
    static bool isListed(const QWidget* window);
};

} // namespace zavo::platform
