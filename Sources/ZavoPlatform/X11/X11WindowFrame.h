#pragma once

#include <QMargins>
#include <cstdint>

struct xcb_connection_t;

namespace zavo::platform {

// A managed window as the user sees it: the window manager reparents each program's window into a
// frame of its own (title bar, borders), and the frame is what stands on the screen.

// The decoration the window manager draws around `window` (_NET_FRAME_EXTENTS), in pixels; none when
// no window manager describes one or the property is malformed.
QMargins x11FrameExtents(xcb_connection_t* connection, std::uint32_t window);

// The window among the root's children that holds `window` (its frame, or `window` itself when it is
// not reparented); 0 when the window no longer exists.
std::uint32_t x11TopLevelAncestor(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window);

} // namespace zavo::platform
