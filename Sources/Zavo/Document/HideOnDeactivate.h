#pragma once

#include <QList>
#include <Qt>

class QWidget;

namespace zavo {

// A window that leaves the screen while another program is active: a document raised above a capture
// panel floats above every window, and must not cover the program the user turned to. The windows it
// took away come back, as they were, when the program is active again. Main thread only.
struct HideOnDeactivate {
    static void set(QWidget* window, bool hides);
    // Sets the rule for `window` shown above `covering` (the windows of a running capture or session)
    // for as long as one of them shows: once the last has gone (at once when none shows), the window is
    // an ordinary one again, at the normal level, and shows again if the rule had taken it away. Without
    // `hides` it only floats meanwhile and stays when the program is left. A later call replaces the
    // watch.
    static void whileShown(QWidget* window, const QList<QWidget*>& covering, bool hides = true);
    static bool of(const QWidget* window);
    // What happens when the program stops or starts being the active one; the application's state
    // notice calls it.
    static void applicationStateChanged(Qt::ApplicationState state);
};

} // namespace zavo
