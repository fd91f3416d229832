#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace zavo::platform {

// The window system's keyboard grab for a window that must have every key while it shows (a full-screen
// overlay): no window manager's switcher, no window opened meanwhile, takes a key from it.
//
// Asking once is not enough on X11: asked for right after the window is shown the grab fails silently,
// as the server grants none to a window the window manager has not mapped yet, nor while another program
// holds the keyboard; and a window manager taking the window over unmaps it for a moment, which ends the
// grab. A wanted grab is therefore asked for again until the server grants it, and looked after while
// it is wanted. A pop-up or modal dialog of the program has the keyboard to itself meanwhile.
class KeyboardGrab : public QObject {
public:
    // Gives `window` the toolkit's keyboard grab (every key of the program goes to it, as the toolkit's
    // `grabKeyboard`) and holds the server's one for its window until `letGo`, asked for again while not
    // granted.
    static void hold(QWidget* window);
    // Ends `hold`, granted yet or not.
    static void letGo(QWidget* window);
    // The window given `hold` and not let go since, if any.
    static QWidget* heldBy();

    // Lends the keyboard of a window given `hold` to the program's own windows in front of it (a panel,
    // a dialog, a window of its task): the toolkit's grab ends, so that each key goes to the window the
    // user types in, but the server's grab stays with the program, on whichever window of ours has the
    // input focus, so that no other program (the window manager's switcher, a window opened meanwhile)
    // is given a key or the focus. Ends with `hold` (the keyboard taken back), `letGo` or the window
    // leaving the screen.
    static void lend(QWidget* window);
    // The window that lent its keyboard and has not taken it back, if any.
    static QWidget* lentBy();

    // Keeps every key from other programs while the program's windows step aside for a moment (hidden
    // for a grab of the screen): the window manager hands the keyboard to whatever shows below them
    // meanwhile, and a key typed then would reach it. The keys go nowhere instead, through a grab on the
    // root window, which is there to hold one while no window of ours shows. Nothing when another
    // program holds the keyboard.
    static void bridgeHiding();
    // Ends `bridgeHiding` once `window` has the input focus again (the window manager activates it a
    // moment after it shows), or after `bridgeMilliseconds` at most; at once without a window. A window
    // given `hold` meanwhile keeps the grab it took.
    static void endBridge(QWidget* window);

    // A grab of the server's alone, for a window whose keys still go to whichever window of the program
    // is active (a toolbar's field beside an overlay, a dialog over it): the program keeps every key, the
    // toolkit hands each to its own active window. Never taken from a window holding or lending the
    // toolkit's grab.
    KeyboardGrab();
    ~KeyboardGrab() override;
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Holds the grab for `window` from now on (moved from another window if need be).
    void take(QWidget* window);
    // Lets it go; nothing happens when none is wanted.
    void release();
    QWidget* window() const { return window_; }

    // How often a grab that the server refused is asked for again, and a held one looked after.
    static constexpr int retryMilliseconds = 100;
    static constexpr int watchMilliseconds = 300;
    // The longest a bridge outlives the window's showing again, and its beginning when never ended.
    static constexpr int bridgeMilliseconds = 1000;
    static constexpr int unendedBridgeMilliseconds = 5000;

private:
    void look();

    QPointer<QWidget> window_;
    QTimer timer_;
    // The native window the grab stands on while held.
    quint32 on_ = 0;
    bool held_ = false;
    bool refusedByOther_ = false;
};

} // namespace zavo::platform
