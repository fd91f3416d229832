#pragma once

#include "X11/X11WindowStacking.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace zavo::platform {

// One of the program's windows put away while a task covers the screen (a capture, the desktop annotation
// session), and brought back where it stood: at its place on the screen, under the window of another
// program that stood above it, and with the focus only when it had it and no window the task opened
// (its result) has taken it since.
class PutAwayWindow {
public:
    PutAwayWindow() = default;
    // Hides `window` and remembers where it stood; a window that does not show is not remembered.
    static PutAwayWindow hide(QWidget* window);

    bool holds() const { return !window_.isNull(); }
    // Shows the window again as it stood and forgets it; nothing when it is gone or shows already.
    void bringBack();
    // As `bringBack`, for a task that let the user work in other programs meanwhile (the desktop
    // session's Operate): a window of another program active now was turned to by the user, and keeps the
    // keyboard and its place in front of the window brought back.
    void bringBackBehindProgramTurnedTo();
    // The program brings `window` forward itself (a page it presents to the user): a place it still
    // waits to be put back at since it came back, and the keyboard it was to hand on, no longer count.
    static void broughtForward(QWidget* window);

private:
    void bringBack(bool yieldToProgramTurnedTo);

    QPointer<QWidget> window_;
    StackingPlace place_;
    bool active_ = false;
    // Another program's window that had the keyboard; it gets it back when the task leaves it nowhere.
    std::uint32_t activeOther_ = 0;
    // The window manager then (its check window), to tell one that took over meanwhile.
    std::uint32_t manager_ = 0;
    // The program's windows that showed when it was put away; a window shown since is the task's.
    std::vector<QPointer<QWidget>> shownBefore_;
    // Those of them that stood above it (an editor open before the task); they stand above it again.
    std::vector<QPointer<QWidget>> oursAbove_;
};

// Shows `window` without taking the keyboard from the program the user is in.
void showWithoutActivating(QWidget* window);
// As `showWithoutActivating`, and below the other windows: it stays at hand where nothing covers it, and
// covers nothing of the program the user turned to.
void showBehindOthers(QWidget* window);

// The program's window that had the keyboard when a task began over the screen (the desktop session's
// overlay, say), given the keyboard back when the task ends. Hiding the task's windows leaves the
// keyboard to whatever the window manager finds below, which may be another program's window.
class KeyboardHolder {
public:
    KeyboardHolder() = default;
    // Notes the active window of the program, unless it is `except` (a window put away, which takes the
    // keyboard back itself) or none is active.
    static KeyboardHolder note(const QWidget* except);

    bool holds() const { return !window_.isNull(); }
    // Activates the window again when it still shows and the task opened no window of its own (a result
    // keeps the keyboard it was given); forgets it either way.
    void giveBack();

private:
    QPointer<QWidget> window_;
    std::vector<QPointer<QWidget>> shownBefore_;
};

} // namespace zavo::platform
