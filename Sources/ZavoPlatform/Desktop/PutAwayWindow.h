#pragma once

#include "X11/X11WindowStacking.h"

#include <QPointer>
#include <QWidget>

namespace zavo::platform {

// One of the program's windows put away while a capture runs, and brought back where it stood: at its
// place on the screen, under the window of another program that stood above it, and with the focus only
// when it had it.
class PutAwayWindow {
public:
    PutAwayWindow() = default;
    // Hides `window` and remembers where it stood; a window that does not show is not remembered.
    static PutAwayWindow hide(QWidget* window);

    bool holds() const { return !window_.isNull(); }
    // Shows the window again as it stood and forgets it; nothing when it is gone or shows already.
    void bringBack();

private:
    QPointer<QWidget> window_;
    StackingPlace place_;
    bool active_ = false;
};

} // namespace zavo::platform
