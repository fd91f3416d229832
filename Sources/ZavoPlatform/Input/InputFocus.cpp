/*
 * Compares the X server's input focus with a widget's native window through one blocking round
 * trip.
 */
#include "Input/InputFocus.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace zavo::platform {

std::optional<bool> InputFocus::isOn(const QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // A widget has no window handle before its native window exists, and a child widget usually
    // has none; both give no answer rather than false.
    if (!c || !window || !window->windowHandle())
        return std::nullopt;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply)
        return std::nullopt;
    const bool on = reply->focus == static_cast<xcb_window_t>(window->windowHandle()->winId());
    std::free(reply);
    return on;
}

} // namespace zavo::platform
