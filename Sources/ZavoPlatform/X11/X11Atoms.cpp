/*
 * Looks up X atoms by name and asks who owns a selection. Requests and replies are separate steps,
 * which lets the batch lookup send all its names before waiting, while the single lookups wait for
 * each answer.
 */
#include "X11/X11Atoms.h"

#include "X11/X11Reply.h"

#include <cstdint>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

xcb_intern_atom_cookie_t request(xcb_connection_t* c, std::string_view name, bool onlyIfExists) {
    // The length travels with the name, so the view needs no terminating null.
    return xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data());
}

} // namespace

xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name, bool onlyIfExists) {
    const auto answer = reply(xcb_intern_atom_reply(c, request(c, name, onlyIfExists), nullptr));
    return answer ? answer->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool internAtoms(xcb_connection_t* c, std::span<const std::string_view> names, std::span<xcb_atom_t> atoms,
                 bool onlyIfExists) {
    // Every request goes out before the first answer is awaited.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string_view name : names)
        cookies.push_back(request(c, name, onlyIfExists));
    bool answered = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto answer = reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        // A missing answer makes the result false but does not end the loop: the remaining replies
        // are still collected and every slot gets a value.
        answered = answered && answer;
        atoms[i] = answer ? answer->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    return answered;
}

xcb_atom_t compositorSelection(xcb_connection_t* c, int screenNumber) {
    // Screen 0 gives "_NET_WM_CM_S0". The lookup creates the atom if needed, so getting one does
    // not show that a compositor runs; selectionOwned tells that.
    return internAtom(c, "_NET_WM_CM_S" + std::to_string(screenNumber));
}

bool selectionOwned(xcb_connection_t* c, xcb_atom_t selection) {
    if (selection == XCB_ATOM_NONE)
        return false;
    const auto owner =
        reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace zavo::platform
