#include "Desktop/PutAwayWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

// Where the window's own area stands on the screen as the server has it. The toolkit may not have heard
// yet of a move another program made (a window manager's key binding, a tool), and a window hidden with
// a stale position comes back there.
std::optional<QPoint> serverOrigin(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window->winId()), root, 0, 0), nullptr);
    if (!origin)
        return std::nullopt;
    const QPoint at(origin->dst_x, origin->dst_y);
    std::free(origin);
    const qreal ratio = window->devicePixelRatioF();
    return ratio > 0 ? QPoint(qRound(at.x() / ratio), qRound(at.y() / ratio)) : at;
}

// Whether the server has the window mapped (viewable, or waiting on a window manager's answer is not).
bool mappedOnServer(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window->winId())), nullptr);
    const bool mapped = !attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    return mapped;
}

// A window manager that gives way to another drops the map requests it had not answered yet: a window
// shown in that moment stays unmapped while the toolkit takes it for shown. It is asked for again.
void ensureMapped(QPointer<QWidget> window, int attemptsLeft) {
    QTimer::singleShot(1000, window, [window, attemptsLeft] {
        if (!window || !window->isVisible() || mappedOnServer(window))
            return;
        window->hide();
        if (QWindow* handle = window->windowHandle())
            showWithoutActivating(handle);
        if (attemptsLeft > 1)
            ensureMapped(window, attemptsLeft - 1);
    });
}

} // namespace

PutAwayWindow PutAwayWindow::hide(QWidget* window) {
    PutAwayWindow away;
    if (!window || !window->isVisible() || window->isMinimized())
        return away;
    away.window_ = window;
    away.active_ = window->isActiveWindow();
    if (window->windowHandle() && window->windowHandle()->handle()) {
        if (const auto origin = serverOrigin(window); origin && *origin != window->geometry().topLeft())
            window->move(window->pos() + (*origin - window->geometry().topLeft()));
        const auto id = static_cast<std::uint32_t>(window->winId());
        const auto places = X11WindowStacking().places({id}, X11WindowStacking::ownWindows());
        if (!places.empty())
            away.place_ = places.front();
    }
    window->hide();
    return away;
}

void PutAwayWindow::bringBack() {
    QPointer<QWidget> window = std::exchange(window_, nullptr);
    if (!window || window->isVisible())
        return;
    // A window of ours that has the focus now (a result the capture brought) keeps it.
    const QWidget* focused = QApplication::activeWindow();
    const bool activate = active_ && (!focused || !focused->isVisible());
    QWindow* handle = window->windowHandle();
    if (activate || !handle) {
        if (handle)
            keepPlaceWhenShown(handle);
        window->show();
        window->raise();
        window->activateWindow();
        ensureMapped(window, 3);
        return;
    }
    showWithoutActivating(handle);
    if (static_cast<std::uint32_t>(window->winId()) == place_.window)
        X11WindowStacking().restack(place_, X11WindowStacking::ownWindows());
    ensureMapped(window, 3);
}

} // namespace zavo::platform
