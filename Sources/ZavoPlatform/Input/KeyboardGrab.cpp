#include "Input/KeyboardGrab.h"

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

// Asking again for a grab the program holds on the same window changes nothing and reports no focus
// change, so a held grab is looked after by asking again.
Outcome grab(const QWidget* window) {
    xcb_connection_t* c = connection();
    const QWindow* handle = window->windowHandle();
    if (!c || !handle || !window->isVisible())
        return Outcome::notYet;
    xcb_grab_keyboard_reply_t* reply =
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, static_cast<xcb_window_t>(handle->winId()),
                                                  XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const int status = reply ? reply->status : -1;
    std::free(reply);
    // Not viewable yet (the window manager maps it a moment later) or frozen: asked again shortly.
    return status == XCB_GRAB_STATUS_SUCCESS           ? Outcome::held
           : status == XCB_GRAB_STATUS_ALREADY_GRABBED ? Outcome::refusedByOther
                                                       : Outcome::notYet;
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
    xcb_connection_t* c = connection();
    const QWindow* handle = window->window()->windowHandle();
    if (!c || !handle)
        return false;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool has = reply && reply->focus == static_cast<xcb_window_t>(handle->winId());
    std::free(reply);
    return has;
}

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
        // A window given `hold` since has taken the grab over to itself.
        if (std::exchange(held_, false) && !holder())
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

void KeyboardGrab::letGo(QWidget* window) {
    if (!window)
        return;
    if (ToolkitGrabWatch* watch = watchOf(window))
        watch->stop();
    if (holder() == window)
        holder() = nullptr;
    window->releaseKeyboard();
    // Granted by the server after the toolkit gave up on it, the grab is not the toolkit's to end.
    if (!holder())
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
    // The grab is the program's, not a window's: let go only while no window holds the toolkit's.
    if (std::exchange(held_, false) && !holder())
        ungrab();
}

void KeyboardGrab::look() {
    if (!window_) {
        held_ = false;
        return;
    }
    const QWidget* other = holder();
    if ((other && other->window() != window_->window()) || lentToPopupOrDialog(window_)) {
        // Another window of the program has the keyboard (and the server's grab) for a while; a dialog
        // is typed in only once the grab is let go.
        if (std::exchange(held_, false) && !other && !QApplication::activePopupWidget())
            ungrab();
        timer_.start(watchMilliseconds);
        return;
    }
    const Outcome outcome = grab(window_->window());
    report(outcome, refusedByOther_, window_);
    held_ = outcome == Outcome::held;
    timer_.start(held_ ? watchMilliseconds : retryMilliseconds);
}

} // namespace zavo::platform
