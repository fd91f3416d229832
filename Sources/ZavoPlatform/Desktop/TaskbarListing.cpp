/*
 * Records on a widget whether it should have a taskbar and pager entry, and passes that choice to
 * the window manager over X11. The setter stores the choice as a dynamic property first, then
 * takes one of two routes by visibility: a client message for a visible window, a direct property
 * rewrite for a hidden one. The query reads only the stored property, so it needs no X server.
 */
#include "Desktop/TaskbarListing.h"

#include "X11/X11Atoms.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

constexpr const char* listedProperty = "zavoListedInTaskbar";

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Before mapping, the window manager reads the state from the window's own property; Qt keeps states
// it does not manage when it writes that property itself.
void setOnUnmapped(xcb_connection_t* c, xcb_window_t window, const std::vector<xcb_atom_t>& states,
                   bool listed) {
    const xcb_atom_t netState = internAtom(c, "_NET_WM_STATE");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> answer(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netState, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    // Stays empty when the property is missing or is not a list of 32-bit atoms, so the write
    // below then starts from nothing.
    std::vector<xcb_atom_t> current;
    if (answer && answer->type == XCB_ATOM_ATOM && answer->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(answer.get()));
        // The length comes in bytes: 12 bytes at 4 per atom give 3 atoms.
        current.assign(values, values + xcb_get_property_value_length(answer.get()) / sizeof(xcb_atom_t));
    }
    // Taking the given states out first keeps a repeated hide from adding duplicates, and is all
    // that listing needs; the remaining states keep their order.
    std::erase_if(current,
                  [&](xcb_atom_t a) { return std::find(states.begin(), states.end(), a) != states.end(); });
    if (!listed)
        current.insert(current.end(), states.begin(), states.end());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(current.size()), current.data());
}

// A mapped window's state belongs to the window manager: ask it through the root window.
void setOnMapped(xcb_connection_t* c, xcb_window_t window, xcb_atom_t first, xcb_atom_t second, bool listed) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c, "_NET_WM_STATE");
    event.data.data32[0] = listed ? 0 : 1; // remove : add
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1; // a normal application
    // Sent to the root with the substructure masks, since that is where the window manager selects
    // such events.
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void TaskbarListing::set(QWidget* window, bool listed) {
    if (!window)
        return;
    // Stored before the connection check, so the choice can be read back even without X11.
    window->setProperty(listedProperty, listed);
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t skipTaskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (window->isVisible())
        setOnMapped(c, id, skipTaskbar, skipPager, listed);
    else
        setOnUnmapped(c, id, {skipTaskbar, skipPager}, listed);
    // Xcb buffers requests; without a flush the change could sit unsent.
    xcb_flush(c);
}

bool TaskbarListing::isListed(const QWidget* window) {
    const QVariant listed = window ? window->property(listedProperty) : QVariant();
    return !listed.isValid() || listed.toBool();
}

} // namespace zavo::platform
