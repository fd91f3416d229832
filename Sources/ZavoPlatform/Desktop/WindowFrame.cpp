/*
 * Asks the X server for a window's size and root position, widens them by the frame extents and
 * converts the result to logical pixels. Without a connection, a visible native window or a server
 * reply, it falls back to the toolkit's frame geometry.
 */
#include "Desktop/WindowFrame.h"

#include "X11/X11Reply.h"
#include "X11/X11WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace zavo::platform {

QRect WindowFrame::onScreen(const QWidget* window) {
    if (!window)
        return {};
    const QRect known = window->frameGeometry();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Tested before winId(), which would create a native window as a side effect.
    if (!c || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return known;
    const auto id = static_cast<xcb_window_t>(window->winId());
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return known;
    auto origin = reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return known;
    const QMargins frame = x11FrameExtents(c, id);
    const double scale = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    const auto logical = [scale](int value) {
        return int(std::lround(value / scale));
    };
    // With scale 2, origin x 110 and side extents of 10, x is (110 - 10) / 2 = 50, and a width of
    // 800 becomes (800 + 20) / 2 = 410.
    return QRect(logical(origin->dst_x - frame.left()), logical(origin->dst_y - frame.top()),
                 logical(geometry->width + frame.left() + frame.right()),
                 logical(geometry->height + frame.top() + frame.bottom()));
}

} // namespace zavo::platform
