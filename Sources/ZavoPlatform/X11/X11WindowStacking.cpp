/*
 * Puts a window of the program back under other programs' windows once it has been hidden and
 * shown again. places() records the stacking order before the hiding; restack() later reads the
 * order anew and gives both to the free functions: restackSibling finds the lowest window to go
 * under, restackNeighboursAbove lists what stands from there up, and restackRaisedAgain merges in
 * further windows. The result goes to the window manager as a series of raise requests sent to the
 * root window. Places name windows by native id, so one whose window was made anew has to pass
 * through remade() first.
 */
#include "X11/X11WindowStacking.h"

#include "X11/X11Atoms.h"
#include "X11/X11Reply.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

// A list of windows on the root window; empty when the property is absent or not a window list.
std::vector<std::uint32_t> windowList(xcb_connection_t* c, xcb_window_t root, const char* name) {
    auto answer = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, internAtom(c, name), XCB_ATOM_WINDOW, 0, 1u << 20), nullptr));
    // An absent property is answered with format 0, so it ends here just like a failed request.
    if (!answer || answer->format != 32)
        return {};
    const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
    // The value length is in bytes, four to an id: 12 bytes give three windows. The ids are copied
    // out because they lie inside the reply's own memory.
    return std::vector<std::uint32_t>(ids, ids + xcb_get_property_value_length(answer.get()) / 4);
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

std::optional<std::uint32_t> restackSibling(const StackingPlace& place,
                                            const std::vector<std::uint32_t>& oursNow,
                                            const std::function<bool(std::uint32_t)>& stands,
                                            const std::vector<std::uint32_t>& current) {
    const auto at = std::find(place.stacking.begin(), place.stacking.end(), place.window);
    if (at == place.stacking.end())
        return std::nullopt;
    // Both lists are needed: `place.ours` covers windows of the program that have gone since,
    // `oursNow` those opened after the place was recorded. `stands` comes last because it may cost
    // a round trip to the server.
    const auto other = [&](std::uint32_t id) {
        return !contains(place.ours, id) && !contains(oursNow, id) && stands(id);
    };
    const auto first = std::find_if(std::next(at), place.stacking.end(), other);
    if (first == place.stacking.end())
        return std::nullopt;
    // A window missing from `current` gets the index `end`, which the comparisons below rely on.
    const auto index = [&](std::uint32_t id) {
        return std::find(current.begin(), current.end(), id) - current.begin();
    };
    const auto end = std::ssize(current);
    // This is also the way out for an empty `current`, where no window has an index.
    if (index(*first) == end)
        return *first;
    // The windows that stood below it and still stand below that one stay below it; of those that stood
    // above it, the one standing lowest above them now is its sibling: a window the user raised
    // meanwhile does not take the window up with it.
    std::ptrdiff_t floor = -1;
    // Example: old order A, W, B, C with W the place's window, and now A, C, B, W. B is `first` at
    // 2 and A sets the floor to 0, so C at 1 becomes the sibling. Had the user lowered C below A
    // (C, A, B, W), the floor would be 1 and B would remain the sibling.
    for (auto below = place.stacking.begin(); below != at; ++below)
        if (other(*below) && index(*below) < index(*first))
            floor = std::max<std::ptrdiff_t>(floor, index(*below));
    std::uint32_t sibling = *first;
    for (auto above = std::next(at); above != place.stacking.end(); ++above)
        if (other(*above) && index(*above) < end && index(*above) > floor && index(*above) < index(sibling))
            sibling = *above;
    return sibling;
}

std::vector<std::uint32_t> restackNeighboursAbove(const StackingPlace& place,
                                                  const std::vector<std::uint32_t>& current,
                                                  const std::vector<std::uint32_t>& oursNow,
                                                  const std::function<bool(std::uint32_t)>& stands) {
    std::vector<std::uint32_t> above;
    const std::optional<std::uint32_t> sibling = restackSibling(place, oursNow, stands, current);
    if (!sibling)
        return above;
    const bool now = contains(current, *sibling);
    const std::vector<std::uint32_t>& order = now ? current : place.stacking;
    // With old order A, W, B, C and current order B, A, C, W, the sibling is B and the result B,
    // A, C: A, raised over B meanwhile, is kept above W. W itself is skipped, since it usually
    // stands on top after being mapped again.
    for (auto at = std::find(order.begin(), order.end(), *sibling); at != order.end(); ++at)
        if (*at != place.window && !contains(place.ours, *at) && !contains(oursNow, *at) && stands(*at))
            above.push_back(*at);
    return above;
}

std::vector<std::uint32_t> restackRaisedAgain(const StackingPlace& place,
                                              const std::vector<std::uint32_t>& current,
                                              const std::vector<std::uint32_t>& oursNow,
                                              const std::vector<std::uint32_t>& front,
                                              const std::function<bool(std::uint32_t)>& stands) {
    std::vector<std::uint32_t> raised = restackNeighboursAbove(place, current, oursNow, stands);
    // Unlike the neighbours, windows in `front` may be the program's own. The check against
    // `raised` also drops an id that `front` names twice.
    for (const std::uint32_t window : front)
        if (window != place.window && !contains(raised, window) && stands(window))
            raised.push_back(window);
    // The restack may come late (the window manager takes its time over the window mapped again): a
    // task window raised above every neighbour would come back in front of the program the user turned
    // to meanwhile.
    const auto rank = [&current](std::uint32_t window) {
        return std::find(current.begin(), current.end(), window) - current.begin();
    };
    // A window not in `current` ranks past the end, and the stable sort keeps such windows in the
    // order they were added. With current order B, D, C and `raised` B, C, D the ranks are 0, 2,
    // 1, giving B, D, C.
    std::stable_sort(raised.begin(), raised.end(),
                     [&rank](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
    return raised;
}

StackingPlace StackingPlace::remade(std::uint32_t id) const {
    StackingPlace place = *this;
    // Only the id changes, not the position in the list. The old id stays in `ours`, so it is
    // still not taken for another program's window.
    std::replace(place.stacking.begin(), place.stacking.end(), window, id);
    if (!contains(place.ours, id))
        place.ours.push_back(id);
    place.window = id;
    return place;
}

void keepPlaceWhenShown(QWindow* window) {
    // Not a no-op: asking for a position, even the present one, marks it as chosen by the program
    // instead of left to the window manager.
    window->setPosition(window->position());
}

void showWithoutActivating(QWindow* window) {
    static const char* const property = "_q_showWithoutActivating";
    const QVariant before = window->property(property);
    window->setProperty(property, true);
    // Both the property and the position have to be set before the window is mapped, as they are
    // read at that moment.
    keepPlaceWhenShown(window);
    window->setVisible(true);
    // If the property was not set before, `before` is an invalid QVariant, and setting that
    // removes the dynamic property again.
    window->setProperty(property, before);
}

X11WindowStacking::X11WindowStacking(xcb_connection_t* connection) {
    if (!connection) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        connection = x11 ? x11->connection() : nullptr;
    }
    // `connection_` stays null on another Qt platform or without an application object; the
    // methods that talk to the server test for that first.
    if (!connection)
        return;
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

std::uint32_t nativeWindowId(const QWidget* window) {
    const QWidget* top = window->window();
    const QWindow* handle = top->windowHandle();
    // Without a handle there is no native window yet, and QWidget::winId() creates one.
    return static_cast<std::uint32_t>(handle ? handle->winId() : top->winId());
}

std::vector<std::uint32_t> X11WindowStacking::ownWindows() {
    std::vector<std::uint32_t> own;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            own.push_back(static_cast<std::uint32_t>(window->winId()));
    return own;
}

std::vector<StackingPlace> X11WindowStacking::places(const std::vector<std::uint32_t>& windows,
                                                     const std::vector<std::uint32_t>& ours) {
    // Without a window manager a window mapped again keeps its place: nothing to put back.
    const std::vector<std::uint32_t> stacking =
        connection_ ? windowList(connection_, root_, "_NET_CLIENT_LIST_STACKING")
                    : std::vector<std::uint32_t>();
    std::vector<StackingPlace> places;
    for (const std::uint32_t window : windows)
        places.push_back({window, stacking, ours});
    return places;
}

bool X11WindowStacking::managed(std::uint32_t window) {
    if (!connection_)
        return false;
    // The client list is asked first, which spares the second round trip for a window that is not
    // in it.
    if (!contains(windowList(connection_, root_, "_NET_CLIENT_LIST"), window))
        return false;
    auto attributes = reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::uint32_t X11WindowStacking::activeWindow() {
    if (!connection_)
        return 0;
    const std::vector<std::uint32_t> active = windowList(connection_, root_, "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

std::uint32_t X11WindowStacking::windowManager() {
    if (!connection_)
        return 0;
    const std::vector<std::uint32_t> check = windowList(connection_, root_, "_NET_SUPPORTING_WM_CHECK");
    return check.empty() ? 0 : check.front();
}

void X11WindowStacking::activate(std::uint32_t window) {
    if (!connection_)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // a request on the user's behalf
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager receives messages sent to the root window with these masks, as it selects
    // for them there.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void X11WindowStacking::restack(const StackingPlace& place, const std::vector<std::uint32_t>& oursNow,
                                const std::vector<std::uint32_t>& onTop) {
    // A place recorded without a window manager has an empty order, so the server is not even
    // grabbed.
    if (!connection_ || place.stacking.empty())
        return;
    xcb_connection_t* c = connection_;
    // From here on there must be no early return: each path has to reach the ungrab below, or
    // other programs stay locked out of the server.
    xcb_grab_server(c);
    const std::vector<std::uint32_t> managed = windowList(c, root_, "_NET_CLIENT_LIST");
    // Runs against the client list read once under the grab, with a fresh attribute query per
    // call; a window destroyed before the grab fails one test or the other.
    const auto stands = [&](std::uint32_t id) {
        if (!contains(managed, id))
            return false;
        auto attributes =
            reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        return attributes && !attributes->override_redirect &&
               attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    const std::vector<std::uint32_t> raised =
        restackRaisedAgain(place, windowList(c, root_, "_NET_CLIENT_LIST_STACKING"), oursNow, onTop, stands);
    if (!raised.empty()) {
        const xcb_atom_t restackAtom = internAtom(c, "_NET_RESTACK_WINDOW");
        const auto raise = [&](std::uint32_t window) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = restackAtom;
            event.data.data32[0] = 2; // a request on the user's behalf
            event.data.data32[1] = XCB_NONE;
            event.data.data32[2] = XCB_STACK_MODE_ABOVE;
            xcb_send_event(c, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&event));
        };
        // Window managers differ on a sibling (openbox lowers a window asked to go below one to the
        // bottom of all, and raises one asked to go above one to the top): the window goes on top and
        // its neighbours above are raised again in their order, which every one of them carries out.
        raise(place.window);
        for (const std::uint32_t window : raised)
            raise(window);
    }
    xcb_ungrab_server(c);
    // The ungrab is only buffered until this flush; without it the server could stay held.
    xcb_flush(c);
}

} // namespace zavo::platform
