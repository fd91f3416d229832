/*
 * Keeps a numeric level on each widget as a dynamic property and reduces it to the stay-on-top
 * flag for the window system. A widget without the property counts as normal.
 */
#include "WindowLevel.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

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
    // Changing the flag hides a visible widget, so it is touched only when it differs; a move
    // between two on-top levels just raises the window.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Read before the flag change hides the window; a widget that was already hidden stays
        // hidden.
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

} // namespace zavo::platform
