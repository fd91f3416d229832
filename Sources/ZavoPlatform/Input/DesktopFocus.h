#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

namespace zavo::platform {

// What the desktop annotation session needs of the window system around the keyboard and the pointer:
// whether the left button is down, which other program's window was active last, and giving that window
// the keyboard back. On X11 the active window is the window manager's `_NET_ACTIVE_WINDOW`, or the input
// focus where no window manager runs.
class DesktopFocus : public QObject {
    Q_OBJECT
public:
    // The server's own button state: a press that Qt has not delivered yet (or one on another program's
    // window) counts.
    virtual bool leftButtonHeld() const = 0;
    // The active window when it belongs to another program; none when it is ours or unknown.
    virtual std::optional<std::uint32_t> foreignActiveWindow() const = 0;
    // One of this program's windows has the keyboard.
    virtual bool thisProgramActive() const = 0;
    // Gives the keyboard to `window` (of another program), or, when it has gone, to the other program's
    // window standing highest.
    virtual void activate(std::uint32_t window) = 0;

    static std::unique_ptr<DesktopFocus> makeDefault();

signals:
    // Another program's window became active.
    void foreignWindowActivated(std::uint32_t window);
};

} // namespace zavo::platform
