#pragma once

#include <optional>

class QWidget;

namespace zavo::platform {

// The window system's input focus. On X11 a keyboard grab reaches the toolkit as focus events (the
// grabbing window "gains" the focus, and "loses" it on release) although the input focus stays where it
// was: what the server says is the only way to tell the user turning to a window from a grab.
struct InputFocus {
    // Whether the input focus is on `window`'s native window; none where the platform cannot say (no
    // X11 connection, as offscreen).
    static std::optional<bool> isOn(const QWidget* window);
};

} // namespace zavo::platform
