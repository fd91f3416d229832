#include "Input/KeyboardGrab.h"

#include "X11/X11WindowStacking.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace zavo::platform {

Q_LOGGING_CATEGORY(keyboardGrabLog, "zavo.keyboard-grab")

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A menu or dialog of the program other than `window` has the keyboard to itself.
bool lentToPopupOrDialog(const QWidget* window) {
    if (QApplication::activePopupWidget())
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window;
}

enum class Outcome { held, refusedByOther, notYet };

// The native window of a window of ours while it shows.
xcb_window_t nativeId(const QWidget* window) {
    return window && window->window()->isVisible() ? nativeWindowId(window) : 0;
}

// Asking again for a grab the program holds on the same window changes nothing and reports no focus
// change, so a held grab is looked after by asking again.
Outcome grab(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return Outcome::notYet;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const int status = reply ? reply->status : -1;
    std::free(reply);
    // Not viewable yet (the window manager maps it a moment later) or frozen: asked again shortly.
    return status == XCB_GRAB_STATUS_SUCCESS           ? Outcome::held
           : status == XCB_GRAB_STATUS_ALREADY_GRABBED ? Outcome::refusedByOther
                                                       : Outcome::notYet;
}

Outcome grab(const QWidget* window) {
    return grab(nativeId(window));
}

// The server's input focus: a window id, none (0) or the pointer's root (1).
xcb_window_t inputFocus() {
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

// The program's window that shows with native window `id`, if any.
QWidget* shownWindowWithId(xcb_window_t id) {
    if (id <= XCB_INPUT_FOCUS_POINTER_ROOT)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && nativeWindowId(widget) == id)
            return widget;
    return nullptr;
}

// Where a grab that must leave the keys to the program's own windows stands: on the window of ours with
// the input focus, whose keys then come to it as to no other, and which the server tells no focus change
// (a grab taken on another window would tell the toolkit that window became active); else where it
// stands already, while that shows; else on `fallback`.
xcb_window_t grabTarget(const QWidget* fallback, xcb_window_t current) {
    const xcb_window_t focus = inputFocus();
    if (shownWindowWithId(focus))
        return focus;
    if (shownWindowWithId(current))
        return current;
    return nativeId(fallback);
}

void ungrab() {
    if (xcb_connection_t* c = connection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}

// Tells once that another program keeps the keyboard, and once that it is free again.
void report(Outcome outcome, bool& refusedByOther, const QWidget* window) {
    if (outcome == Outcome::refusedByOther && !std::exchange(refusedByOther, true))
        qCInfo(keyboardGrabLog) << "another program holds the keyboard; asking again until it is free for"
                                << window->windowTitle();
    if (outcome == Outcome::held && std::exchange(refusedByOther, false))
        qCInfo(keyboardGrabLog) << "the keyboard is free again and held for" << window->windowTitle();
}

// The window given `hold` and not let go since; another one's grab replaces it.
QPointer<QWidget>& holder() {
    static QPointer<QWidget> window;
    return window;
}

// Looks after the grab of a window given the toolkit's one. The toolkit takes its grab (and sends the
// window every key) only when the server grants it at once, which it does not for a window not mapped
// yet: the grab is asked for until granted, and then handed to the toolkit as well.
class ToolkitGrabWatch : public QObject {
public:
    explicit ToolkitGrabWatch(QWidget* window) : QObject(window), window_(window) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ToolkitGrabWatch::look);
    }

    void restart() {
        wanted_ = true;
        toolkitHas_ = false;
        refusedByOther_ = false;
        look();
    }

    void stop() {
        wanted_ = false;
        timer_.stop();
    }

private:
    void look() {
        if (!wanted_ || holder() != window_) {
            wanted_ = false;
            return;
        }
        // The toolkit gives the grab back to the window when the menu or dialog closes.
        if (lentToPopupOrDialog(window_->window())) {
            timer_.start(KeyboardGrab::watchMilliseconds);
            return;
        }
        const Outcome outcome = grab(window_->window());
        report(outcome, refusedByOther_, window_);
        if (outcome == Outcome::held && !std::exchange(toolkitHas_, true))
            window_->grabKeyboard();
        timer_.start(outcome == Outcome::held ? KeyboardGrab::watchMilliseconds
                                              : KeyboardGrab::retryMilliseconds);
    }

    QWidget* window_;
    QTimer timer_;
    bool wanted_ = false;
    // The toolkit was asked again once the server had granted the grab.
    bool toolkitHas_ = false;
    bool refusedByOther_ = false;
};

// The watch of `window`, if it has one. (A class without meta-object of its own is not told from other
// children by the toolkit's search.)
ToolkitGrabWatch* watchOf(const QWidget* window) {
    for (QObject* child : window->children())
        if (auto* watch = dynamic_cast<ToolkitGrabWatch*>(child))
            return watch;
    return nullptr;
}

// Whether `window` has the server's input focus.
bool focused(const QWidget* window) {
    const xcb_window_t id = nativeId(window);
    return id && inputFocus() == id;
}

// The keyboard a window lent to the program's own windows; see `KeyboardGrab::lend`. One for the program,
// since the server gives a client one grab.
class Lend : public QObject {
public:
    static Lend& instance() {
        if (!shared())
            shared() = new Lend;
        return *shared();
    }

    static QWidget* lender() { return shared() ? shared()->lender_.data() : nullptr; }

    void begin(QWidget* window) {
        lender_ = window;
        on_ = 0;
        lastOurs_ = nullptr;
        foreignLooks_ = 0;
        refusedByOther_ = false;
        tookBack_ = false;
        look();
    }

    // The server's grab goes with it, unless a window holds one since.
    void end() {
        timer_.stop();
        lender_ = nullptr;
        lastOurs_ = nullptr;
        if (std::exchange(on_, 0) && !holder())
            ungrab();
    }

    void look() {
        // A lender gone without letting go leaves no grab behind on another window of ours.
        if (!lender_ || !lender_->isVisible())
            return end();
        // A window given `hold` since, or a menu (which takes the toolkit's own grab and gives it back as it
        // closes), has the server's grab now.
        if (holder() || QApplication::activePopupWidget()) {
            on_ = 0;
            timer_.start(KeyboardGrab::watchMilliseconds);
            return;
        }
        const xcb_window_t target = grabTarget(lender_, on_);
        const Outcome outcome = grab(target);
        report(outcome, refusedByOther_, lender_);
        on_ = outcome == Outcome::held ? target : 0;
        if (QWidget* ours = shownWindowWithId(inputFocus())) {
            lastOurs_ = ours;
            foreignLooks_ = 0;
        } else if (on_ && ++foreignLooks_ >= 2) {
            // The window manager gave the focus to another program (a window opened meanwhile) while ours
            // stand in front of the screen: no key reaches it, and the window the user was in gets the
            // focus back. Looked at twice, since between two windows of ours the focus is nowhere a moment.
            foreignLooks_ = 0;
            QWidget* back = lastOurs_ && lastOurs_->isVisible() ? lastOurs_.data() : lender_->window();
            if (!std::exchange(tookBack_, true))
                qCInfo(keyboardGrabLog)
                    << "another program was given the focus in front of" << lender_->windowTitle()
                    << "; it goes back to" << back->windowTitle();
            back->activateWindow();
        }
        timer_.start(on_ && foreignLooks_ == 0 ? KeyboardGrab::watchMilliseconds
                                               : KeyboardGrab::retryMilliseconds);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (lender_ && event->type() == QEvent::Hide && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && (widget->windowType() == Qt::Popup || nativeWindowId(widget) == on_)) {
                // The menu's grab ended as it closed, or the server ended ours with the window it stood on:
                // taken again at once, and once more after the toolkit has done with the window.
                if (nativeWindowId(widget) == on_)
                    on_ = 0;
                look();
                QTimer::singleShot(0, this, &Lend::look);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QPointer<Lend>& shared() {
        static QPointer<Lend> lend;
        return lend;
    }

    Lend() : QObject(qApp) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Lend::look);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &Lend::look);
        qApp->installEventFilter(this);
    }

    QTimer timer_;
    QPointer<QWidget> lender_;
    // The window of ours that had the focus last.
    QPointer<QWidget> lastOurs_;
    // The native window the grab stands on, while held.
    xcb_window_t on_ = 0;
    int foreignLooks_ = 0;
    bool refusedByOther_ = false;
    // The focus was taken back once in this lending: told once.
    bool tookBack_ = false;
};

// The keyboard held on the root window while the program's windows are hidden for a moment; see
// `KeyboardGrab::bridgeHiding`. One for the program, since the server gives a client one grab.
class Bridge : public QObject {
public:
    static Bridge& instance() {
        static QPointer<Bridge> bridge;
        if (!bridge)
            bridge = new Bridge;
        return *bridge;
    }

    void begin() {
        xcb_connection_t* c = connection();
        if (!c)
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (!granted) {
            // Another program's grab already keeps the keys from the window below.
            qCInfo(keyboardGrabLog) << "another program holds the keyboard while our windows are hidden";
            return;
        }
        held_ = true;
        until_ = nullptr;
        ending_ = false;
        clock_.start();
        timer_.start(pollMilliseconds);
    }

    void end(QWidget* window) {
        if (!held_)
            return;
        if (!window)
            return release();
        until_ = window;
        ending_ = true;
        clock_.start();
        look();
    }

private:
    // The window manager activates a window within a few of its event rounds.
    static constexpr int pollMilliseconds = 10;

    Bridge() : QObject(qApp) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Bridge::look);
    }

    void look() {
        if (!held_)
            return;
        const qint64 limit =
            ending_ ? KeyboardGrab::bridgeMilliseconds : KeyboardGrab::unendedBridgeMilliseconds;
        if (clock_.elapsed() >= limit || (ending_ && (!until_ || focused(until_))))
            return release();
        timer_.start(pollMilliseconds);
    }

    void release() {
        timer_.stop();
        until_ = nullptr;
        // A window given `hold` since has taken the grab over to itself; a lent keyboard is held again
        // where it was.
        if (!std::exchange(held_, false) || holder())
            return;
        if (Lend::lender())
            Lend::instance().look();
        else
            ungrab();
    }

    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QWidget> until_;
    bool held_ = false;
    bool ending_ = false;
};

} // namespace

void KeyboardGrab::bridgeHiding() {
    if (qApp)
        Bridge::instance().begin();
}

void KeyboardGrab::endBridge(QWidget* window) {
    if (qApp)
        Bridge::instance().end(window);
}

void KeyboardGrab::hold(QWidget* window) {
    if (!window)
        return;
    holder() = window;
    // The toolkit's grab replaces the lent one, as the server gives a client one.
    if (Lend::lender())
        Lend::instance().end();
    window->grabKeyboard();
    if (!connection())
        return;
    ToolkitGrabWatch* watch = watchOf(window);
    if (!watch)
        watch = new ToolkitGrabWatch(window);
    watch->restart();
}

QWidget* KeyboardGrab::heldBy() {
    return holder();
}

void KeyboardGrab::lend(QWidget* window) {
    if (!window || !qApp)
        return;
    if (ToolkitGrabWatch* watch = watchOf(window))
        watch->stop();
    if (holder() == window)
        holder() = nullptr;
    // The toolkit ends the server's grab with its own; the lent one is taken at once.
    window->releaseKeyboard();
    if (!connection())
        return;
    Lend::instance().begin(window);
}

QWidget* KeyboardGrab::lentBy() {
    return Lend::lender();
}

void KeyboardGrab::letGo(QWidget* window) {
    if (!window)
        return;
    if (ToolkitGrabWatch* watch = watchOf(window))
        watch->stop();
    if (holder() == window)
        holder() = nullptr;
    const bool lent = Lend::lender() == window;
    if (lent)
        Lend::instance().end();
    window->releaseKeyboard();
    // Granted by the server after the toolkit gave up on it, the grab is not the toolkit's to end. One
    // lent by another window stays.
    if (!holder() && !Lend::lender())
        ungrab();
}

KeyboardGrab::KeyboardGrab() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &KeyboardGrab::look);
}

KeyboardGrab::~KeyboardGrab() {
    release();
}

void KeyboardGrab::take(QWidget* window) {
    if (window_ != window)
        release();
    window_ = window;
    if (!window || !connection())
        return;
    refusedByOther_ = false;
    look();
}

void KeyboardGrab::release() {
    timer_.stop();
    window_ = nullptr;
    on_ = 0;
    // The grab is the program's, not a window's: let go only while no window holds or lent it.
    if (std::exchange(held_, false) && !holder() && !Lend::lender())
        ungrab();
}

void KeyboardGrab::look() {
    // The window gone, the grab held for it on another window of ours goes too.
    if (!window_) {
        if (std::exchange(held_, false) && !holder() && !Lend::lender())
            ungrab();
        on_ = 0;
        return;
    }
    const QWidget* other = holder() ? holder().data() : Lend::lender();
    if ((other && other->window() != window_->window()) || QApplication::activePopupWidget()) {
        // Another window of the program has the keyboard (and the server's grab) for a while, or a menu
        // has the toolkit's own.
        held_ = false;
        timer_.start(watchMilliseconds);
        return;
    }
    // A dialog of the program is typed in through the grab taken on it while it has the focus.
    const xcb_window_t target = grabTarget(window_, on_);
    const Outcome outcome = grab(target);
    report(outcome, refusedByOther_, window_);
    held_ = outcome == Outcome::held;
    on_ = held_ ? target : 0;
    timer_.start(held_ ? watchMilliseconds : retryMilliseconds);
}

} // namespace zavo::platform
