/*
 * Keeps a numeric level on each widget as a dynamic property and maps it to Qt's stay-on-top flag,
 * which is on or off only. Setting a level changes the flag when the threshold is crossed, either
 * through the widget or, for a shown window, through its native handle. Order among on-top windows
 * comes from raising them by stored level. The window pointers are used unchecked, so they must
 * not be null.
 */
#include "Desktop/WindowLevel.h"

#include "X11/X11Atoms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {
constexpr const char* levelProperty = "zavoWindowLevel";
}

int WindowLevel::of(const QWidget* window) {
    const QVariant level = window->property(levelProperty);
    return level.isValid() ? level.toInt() : normal;
}

void WindowLevel::set(QWidget* window, int level) {
    window->setProperty(levelProperty, level);
    const bool onTop = staysOnTop(level);
    // Going from 23 to 25 leaves the flag alone and only raises the window; going from 0 to 8
    // changes it.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Read before the flag change, which hides the widget.
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (wasVisible)
            window->show();
    }
    if (onTop && window->isVisible())
        window->raise();
}

void WindowLevel::setInPlace(QWidget* window, int level) {
    const bool onTop = staysOnTop(level);
    QWindow* handle = window->windowHandle();
    // With the flag already right, `set` has nothing to recreate, so it is used here too.
    if (!window->isVisible() || !handle ||
        window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) {
        set(window, level);
        return;
    }
    window->setProperty(levelProperty, level);
    // The widget's own flag change would recreate the window (hiding it); the native window is told
    // instead, and the widget only records the new flags.
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    if (onTop)
        window->raise();
}

void WindowLevel::raiseInOrder() {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && staysOnTop(of(window)))
            windows.append(window);
    // Ascending order leaves the highest level raised last: 8, then 23, then 101 on top. Equal
    // levels keep the order they were collected in.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QWidget* a, const QWidget* b) { return of(a) < of(b); });
    for (QWidget* window : windows)
        window->raise();
}

void WindowLevel::setOnAllDesktops(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    // Asked once: a window comes up while the window manager holds the server for another one, and a
    // round trip then waits for it.
    static xcb_atom_t desktop = XCB_ATOM_NONE;
    static xcb_connection_t* askedOn = nullptr;
    if (askedOn != c) {
        const xcb_atom_t atom = internAtom(c, "_NET_WM_DESKTOP");
        if (atom == XCB_ATOM_NONE)
            return;
        // Cached only after a successful lookup, so a failed one is tried again on the next call.
        desktop = atom;
        askedOn = c;
    }
    const std::uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_flush(c);
}

} // namespace zavo::platform
