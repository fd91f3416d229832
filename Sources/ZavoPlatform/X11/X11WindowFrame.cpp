#include "X11/X11WindowFrame.h"

#include "X11/X11Atoms.h"
#include "X11/X11Reply.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace zavo::platform {

QMargins x11FrameExtents(xcb_connection_t* c, std::uint32_t window) {
    // Only asked for when it exists: without a window manager that sets it there is no frame to read.
    const xcb_atom_t atom = internAtom(c, "_NET_FRAME_EXTENTS", true);
    if (atom == XCB_ATOM_NONE)
        return {};
    auto answer = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit numbers: left, right, top, bottom. Anything else is not a frame we can trust.
    if (!answer || answer->format != 32 || xcb_get_property_value_length(answer.get()) != 16)
        return {};
    std::uint32_t values[4];
    std::memcpy(values, xcb_get_property_value(answer.get()), sizeof(values));
    for (const std::uint32_t value : values)
        if (value > 4096)
            return {};
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

std::uint32_t x11TopLevelAncestor(xcb_connection_t* c, std::uint32_t root, std::uint32_t window) {
    std::uint32_t current = window;
    // A reparenting window manager nests a client a few levels deep at most; the bound only guards
    // against a server answering nonsense.
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return window;
}

} // namespace zavo::platform
