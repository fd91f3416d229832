#pragma once

class QWidget;

namespace zavo::platform {

// Window levels of the program's own windows. X11 has only "normal" and "stay on top", so every level
// from modalPanel up keeps a window above normal windows, and the number is remembered on the window so
// that a lowered window can be given its level back.
struct WindowLevel {
    static constexpr int normal = 0;
    static constexpr int modalPanel = 8;
    // The desktop annotation session's overlays, below the capture windows and the recovery window of
    // a disconnected display's text.
    static constexpr int desktopOverlay = 23;
    static constexpr int capturePanel = 25;
    static constexpr int aboveCapturePanel = 26;
    static constexpr int desktopRecovery = 27;
    static constexpr int popUpMenu = 101;

    // The level last set on the window; normal for a window that never had one.
    static int of(const QWidget* window);
    // Sets the level. A visible window stays visible (changing its stacking flags would hide it) and
    // is raised when it goes above normal.
    static void set(QWidget* window, int level);
    // Sets the level of a shown window without taking it off the screen: the window manager is told
    // through the window's state, so a press, a drag or a keyboard grab on it goes on. A hidden window
    // is given its level as `set` does.
    static void setInPlace(QWidget* window, int level);
    static bool staysOnTop(int level) { return level >= modalPanel; }
    // The window manager keeps every stay-on-top window in one layer, in the order they were raised:
    // raising the program's visible stay-on-top windows from the lowest level up keeps the levels'
    // order among them. Nothing is activated.
    static void raiseInOrder();
    // Shows the window on every virtual desktop (`_NET_WM_DESKTOP` all); X11 only, before it is shown,
    // and again before each time it is shown anew (the window manager forgets it when the window goes).
    static void setOnAllDesktops(QWidget* window);
};

} // namespace zavo::platform
