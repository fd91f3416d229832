#pragma once

#include <span>
#include <string_view>
#include <xcb/xproto.h>

namespace zavo::platform {

// The atom the server keeps for `name`; XCB_ATOM_NONE when the server did not answer, or, asked
// `onlyIfExists`, when no client has named it yet.
xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name, bool onlyIfExists = false);

// Several atoms in one round trip, into `atoms` (as many as `names`); false when any request went
// unanswered.
bool internAtoms(xcb_connection_t* c, std::span<const std::string_view> names, std::span<xcb_atom_t> atoms,
                 bool onlyIfExists = false);

// The selection the compositing manager of screen `screenNumber` owns ("_NET_WM_CM_Sn").
xcb_atom_t compositorSelection(xcb_connection_t* c, int screenNumber);

// Whether a client owns `selection` now; false for XCB_ATOM_NONE or an unanswered request.
bool selectionOwned(xcb_connection_t* c, xcb_atom_t selection);

} // namespace zavo::platform
