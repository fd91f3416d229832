#include "Desktop/PutAwayWindow.h"

#include "Input/InputFocus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

// The window manager may be starting anew (another one replacing it): the restack waits that long.
constexpr int restackPollMilliseconds = 50;
constexpr int restackAttempts = 100;

// Where the window's own area stands on the screen as the server has it. The toolkit may not have heard
// yet of a move another program made (a window manager's key binding, a tool), and a window hidden with
// a stale position comes back there.
std::optional<QPoint> serverOrigin(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, nativeWindowId(window), root, 0, 0), nullptr);
    if (!origin)
        return std::nullopt;
    const QPoint at(origin->dst_x, origin->dst_y);
    std::free(origin);
    const qreal ratio = window->devicePixelRatioF();
    return ratio > 0 ? QPoint(qRound(at.x() / ratio), qRound(at.y() / ratio)) : at;
}

// Whether the server has the window mapped (viewable, or waiting on a window manager's answer is not).
bool mappedOnServer(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, nativeWindowId(window)), nullptr);
    const bool mapped = !attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    return mapped;
}

} // namespace

// Shown through the widget, which the toolkit then knows as shown: a native window shown behind the
// widget's back leaves it taken for hidden as well, and the next hiding of it does nothing. The widget's
// attribute alone reaches only a native window made after it was set.
void showWithoutActivating(QWidget* window) {
    static const char* const property = "_q_showWithoutActivating";
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    QWindow* handle = window->windowHandle();
    const QVariant before = handle ? handle->property(property) : QVariant();
    if (handle) {
        handle->setProperty(property, true);
        keepPlaceWhenShown(handle);
    }
    window->show();
    if (handle)
        handle->setProperty(property, before);
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

namespace {

// A window manager that gives way to another drops the map requests it had not answered yet: a window
// shown in that moment stays unmapped while the toolkit takes it for shown. It is asked for again.
void ensureMapped(QPointer<QWidget> window, int attemptsLeft) {
    QTimer::singleShot(1000, window, [window, attemptsLeft] {
        if (!window || !window->isVisible() || mappedOnServer(window))
            return;
        window->hide();
        showWithoutActivating(window.data());
        if (attemptsLeft > 1)
            ensureMapped(window, attemptsLeft - 1);
    });
}

// Names the bringing back that still waits to put the window at its place; a bringing forward since
// clears it.
constexpr const char* pendingPlaceProperty = "zavoPendingPlace";
// The same for a window shown behind the others (`showBehindOthers`).
constexpr const char* pendingLowerProperty = "zavoPendingLower";

// A window manager stacks a window it takes on on top, the keyboard's window or not, and drops a restack
// asked before it has; the window is lowered once it is a client. Only the window itself is named: no
// sibling, which the window manager might no longer manage. A window the user turned to meanwhile, or
// one the program brought forward since, stays where it is.
void lowerWhenManaged(QPointer<QWidget> window, quint64 pending, int attemptsLeft) {
    QTimer::singleShot(restackPollMilliseconds, window, [window, pending, attemptsLeft] {
        if (!window || !window->isVisible() ||
            window->property(pendingLowerProperty).toULongLong() != pending)
            return;
        const auto id = nativeWindowId(window);
        X11WindowStacking stacking;
        if (stacking.windowManager() && !stacking.managed(id)) {
            if (attemptsLeft > 1)
                lowerWhenManaged(window, pending, attemptsLeft - 1);
            return;
        }
        window->setProperty(pendingLowerProperty, QVariant());
        if (QApplication::activeWindow() == window || stacking.activeWindow() == id)
            return;
        window->lower();
    });
}

// A window mapped again is stacked on top by the window manager as it takes it back; a restack asked
// before then is dropped. The request waits until the window is one of its clients again.
// The window that had the keyboard gets it back when the window manager names no window that shows as
// active (the task's windows have gone; left to itself it falls back to whatever it finds); a window
// that shows with the keyboard now keeps it. The windows of `raisedAgain`, the task's own (its result)
// and the program's that stood above the window, stay above it where they stand now: the result in
// front, unless the user turned to another program meanwhile.
void restackWhenManaged(QPointer<QWidget> window, StackingPlace place, std::uint32_t hadKeyboard,
                        std::uint32_t manager, std::vector<QPointer<QWidget>> raisedAgain, quint64 pending,
                        int attemptsLeft) {
    QTimer::singleShot(
        restackPollMilliseconds, window,
        [window, place = std::move(place), hadKeyboard, manager, raisedAgain = std::move(raisedAgain),
         pending, attemptsLeft] {
            if (!window || !window->isVisible() || nativeWindowId(window) != place.window ||
                window->property(pendingPlaceProperty).toULongLong() != pending)
                return;
            X11WindowStacking stacking;
            if (!stacking.managed(place.window)) {
                if (attemptsLeft > 1)
                    restackWhenManaged(window, place, hadKeyboard, manager, raisedAgain, pending,
                                       attemptsLeft - 1);
                return;
            }
            window->setProperty(pendingPlaceProperty, QVariant());
            std::vector<std::uint32_t> front;
            for (const QPointer<QWidget>& shown : raisedAgain) {
                if (shown && shown->isVisible())
                    front.push_back(nativeWindowId(shown));
            }
            stacking.restack(place, X11WindowStacking::ownWindows(), front);
            // A window manager that took over meanwhile gave the focus to a window of
            // its own choosing (the one under the pointer), not one the user turned to;
            // and one that falls back on the window brought back (the task's last
            // windows closed together) gives it a keyboard it did not have.
            const std::uint32_t active = stacking.activeWindow();
            const bool managerReplaced = stacking.windowManager() != manager;
            if (hadKeyboard && active != hadKeyboard &&
                (active == 0 || active == place.window || !stacking.managed(active) || managerReplaced) &&
                stacking.managed(hadKeyboard))
                stacking.activate(hadKeyboard);
        });
}

// The ordinary windows of the program shown while `window` was away: the task's result, which keeps the
// focus the window manager gives it and stays in front.
std::vector<QPointer<QWidget>> taskWindowsShown(const QWidget* window,
                                                const std::vector<QPointer<QWidget>>& shownBefore) {
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->isMinimized())
            continue;
        const Qt::WindowType type = other->windowType();
        if ((type != Qt::Window && type != Qt::Dialog) || other->testAttribute(Qt::WA_ShowWithoutActivating))
            continue;
        if (std::find(shownBefore.begin(), shownBefore.end(), other) == shownBefore.end())
            shown.emplace_back(other);
    }
    return shown;
}

// The program's windows other than `window` that show and stand above the place's window: the task
// hides only `window`, and gives back the order it found among the program's own windows too.
std::vector<QPointer<QWidget>> ownWindowsAbove(const QWidget* window, const StackingPlace& place) {
    std::vector<QPointer<QWidget>> above;
    const auto at = std::find(place.stacking.begin(), place.stacking.end(), place.window);
    if (at == place.stacking.end())
        return above;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !other->windowHandle() ||
            !other->windowHandle()->handle())
            continue;
        if (std::find(std::next(at), place.stacking.end(), nativeWindowId(other)) != place.stacking.end())
            above.emplace_back(other);
    }
    return above;
}

} // namespace

PutAwayWindow PutAwayWindow::hide(QWidget* window) {
    PutAwayWindow away;
    if (!window || !window->isVisible() || window->isMinimized())
        return away;
    away.window_ = window;
    away.active_ = window->isActiveWindow();
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible())
            away.shownBefore_.emplace_back(other);
    if (window->windowHandle() && window->windowHandle()->handle()) {
        if (const auto origin = serverOrigin(window); origin && *origin != window->geometry().topLeft())
            window->move(window->pos() + (*origin - window->geometry().topLeft()));
        const auto id = nativeWindowId(window);
        X11WindowStacking stacking;
        const std::vector<std::uint32_t> ours = X11WindowStacking::ownWindows();
        const auto places = stacking.places({id}, ours);
        if (!places.empty()) {
            away.place_ = places.front();
            away.oursAbove_ = ownWindowsAbove(window, away.place_);
        }
        const std::uint32_t active = stacking.activeWindow();
        if (std::find(ours.begin(), ours.end(), active) == ours.end())
            away.activeOther_ = active;
        // The toolkit hears late that the user turned to another window (a shortcut pressed at once
        // after it reaches the program first): the window manager, or else the server, tells.
        if (stacking.windowManager() && active)
            away.active_ = active == id;
        else if (const auto focused = InputFocus::isOn(window))
            away.active_ = *focused;
        away.manager_ = stacking.windowManager();
    }
    window->hide();
    return away;
}

void PutAwayWindow::bringBack() {
    bringBack(false);
}

void PutAwayWindow::bringBackBehindProgramTurnedTo() {
    bringBack(true);
}

void PutAwayWindow::bringBack(bool yieldToProgramTurnedTo) {
    QPointer<QWidget> window = std::exchange(window_, nullptr);
    const std::vector<QPointer<QWidget>> oursAbove = std::exchange(oursAbove_, {});
    if (!window || window->isVisible())
        return;
    // A window of ours that has the focus now (a result the capture brought) keeps it.
    const QWidget* focused = QApplication::activeWindow();
    std::vector<QPointer<QWidget>> taskWindows = taskWindowsShown(window, std::exchange(shownBefore_, {}));
    QWindow* handle = window->windowHandle();
    // The window of another program the user turned to meanwhile keeps the keyboard and stands above the
    // window brought back: the task hands back only what it took.
    std::uint32_t turnedTo = 0;
    if (yieldToProgramTurnedTo && active_ && handle && handle->handle()) {
        X11WindowStacking stacking;
        const std::vector<std::uint32_t> ours = X11WindowStacking::ownWindows();
        const std::uint32_t active = stacking.activeWindow();
        if (active && std::find(ours.begin(), ours.end(), active) == ours.end() && stacking.managed(active))
            turnedTo = active;
    }
    if (turnedTo && place_.window && !place_.stacking.empty()) {
        std::vector<std::uint32_t>& order = place_.stacking;
        order.erase(std::remove(order.begin(), order.end(), turnedTo), order.end());
        const auto at = std::find(order.begin(), order.end(), place_.window);
        if (at != order.end())
            order.insert(std::next(at), turnedTo);
    }
    const bool activate = active_ && !turnedTo && (!focused || !focused->isVisible()) && taskWindows.empty();
    if (activate || !handle) {
        if (handle)
            keepPlaceWhenShown(handle);
        window->show();
        window->raise();
        window->activateWindow();
        ensureMapped(window, 3);
        return;
    }
    showWithoutActivating(window.data());
    if (place_.window && !place_.stacking.empty()) {
        if (const auto id = nativeWindowId(window); id != place_.window)
            place_ = place_.remade(id);
        // The program's windows that stood above it go back above it with the task's, each where it
        // stands now among them.
        std::vector<QPointer<QWidget>> raisedAgain = std::move(taskWindows);
        for (const QPointer<QWidget>& above : oursAbove)
            if (above && above->isVisible() && !above->isMinimized() &&
                std::find(raisedAgain.begin(), raisedAgain.end(), above) == raisedAgain.end())
                raisedAgain.push_back(above);
        static quint64 bringings = 0;
        window->setProperty(pendingPlaceProperty, ++bringings);
        restackWhenManaged(window, std::move(place_), activeOther_, manager_, std::move(raisedAgain),
                           bringings, restackAttempts);
    }
    ensureMapped(window, 3);
}

void PutAwayWindow::broughtForward(QWidget* window) {
    if (window) {
        window->setProperty(pendingPlaceProperty, QVariant());
        window->setProperty(pendingLowerProperty, QVariant());
    }
}

void showBehindOthers(QWidget* window) {
    if (!window)
        return;
    showWithoutActivating(window);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    static quint64 lowerings = 0;
    window->setProperty(pendingLowerProperty, ++lowerings);
    lowerWhenManaged(window, lowerings, restackAttempts);
    ensureMapped(window, 3);
}

KeyboardHolder KeyboardHolder::note(const QWidget* except) {
    KeyboardHolder holder;
    QWidget* active = QApplication::activeWindow();
    if (!active || active == except || !active->isVisible())
        return holder;
    // The toolkit hears late that the user turned to another program: the window manager tells.
    if (active->windowHandle() && active->windowHandle()->handle()) {
        X11WindowStacking stacking;
        const std::uint32_t shown = stacking.windowManager() ? stacking.activeWindow() : 0;
        const std::vector<std::uint32_t> ours = X11WindowStacking::ownWindows();
        if (shown && std::find(ours.begin(), ours.end(), shown) == ours.end())
            return holder;
    }
    holder.window_ = active;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible())
            holder.shownBefore_.emplace_back(other);
    return holder;
}

void KeyboardHolder::giveBack() {
    QPointer<QWidget> window = std::exchange(window_, nullptr);
    const std::vector<QPointer<QWidget>> shownBefore = std::exchange(shownBefore_, {});
    if (!window || !window->isVisible() || window->isMinimized() ||
        !taskWindowsShown(window, shownBefore).empty())
        return;
    // On the next turn, once the task's windows have gone from the screen.
    QTimer::singleShot(0, window, [window] {
        if (!window || !window->isVisible())
            return;
        const QWidget* active = QApplication::activeWindow();
        if (active && active != window && active->isVisible())
            return;
        window->activateWindow();
    });
}

} // namespace zavo::platform
