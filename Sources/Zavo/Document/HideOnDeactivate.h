#pragma once

#include <Qt>

class QWidget;

namespace zavo {

// A window that leaves the screen while another program is active: a document raised above a capture
// panel floats above every window, and must not cover the program the user turned to. The windows it
// took away come back, as they were, when the program is active again. Main thread only.
struct HideOnDeactivate {
    static void set(QWidget* window, bool hides);
    static bool of(const QWidget* window);
    // What happens when the program stops or starts being the active one; the application's state
    // notice calls it.
    static void applicationStateChanged(Qt::ApplicationState state);
};

} // namespace zavo
