/*
 * Tells whether a compositing manager runs by following the owner of an X selection. The X11 watch
 * asks once for the present owner and afterwards relies on XFixes notices, which reach it through
 * Qt's native event filter on the event loop. It caches the answer, so active() costs no round
 * trip and changed() fires just when the answer flips. Without an X11 connection a fixed watch
 * that answers true takes its place.
 */
#include "Desktop/CompositorWatch.h"

#include "X11/X11Atoms.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace zavo::platform {
namespace {

// The compositing manager of screen n owns the selection "_NET_WM_CM_Sn"; XFixes reports each change of
// owner, including the owner's exit, so no polling is needed.
class X11CompositorWatch : public CompositorWatch, public QAbstractNativeEventFilter {
public:
    X11CompositorWatch(xcb_connection_t* connection, int screenNumber) : connection_(connection) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        root_ = screen->root;
        selection_ = compositorSelection(connection, screenNumber);
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (xfixes && xfixes->present && selection_ != XCB_ATOM_NONE) {
            firstEvent_ = xfixes->first_event;
            // XFixes expects a client to agree on a version before its other requests. The reply's
            // content is not needed, but it has to be freed.
            std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0),
                                                     nullptr));
            // A window of our own receives the notices; the root would do, but another client may
            // already select on it.
            window_ = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, root_, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_xfixes_select_selection_input(connection, window_, selection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            xcb_flush(connection);
            // The filter hangs on the dispatcher, so the application object must exist before the
            // watch is made.
            QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
            watching_ = true;
        }
        // Asked after the notices are selected, so a change of owner in between is not lost: it
        // still arrives as a notice, and the filter drops it if the answer is already the same.
        // Without XFixes this first answer stays for the watch's lifetime.
        active_ = ownerPresent();
    }

    ~X11CompositorWatch() override {
        if (!watching_)
            return;
        // The dispatcher may already be gone when the watch is destroyed during shutdown.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

    bool active() const override { return active_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client and is masked off before comparing.
        // XFixes event numbers start at a base the server assigns, hence the offset.
        if ((event->response_type & 0x7f) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
            return false;
        const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notice->selection != selection_ || notice->window != window_)
            return false;
        // The window-destroy and client-close notices mean the owner is gone, whatever owner they
        // carry. A handover straight from one manager to another keeps the value true and emits
        // nothing.
        const bool now = notice->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                         notice->owner != XCB_WINDOW_NONE;
        if (now != active_) {
            active_ = now;
            emit changed(now);
        }
        // The event is not consumed, so Qt and other filters still see it.
        return false;
    }

private:
    bool ownerPresent() const { return selectionOwned(connection_, selection_); }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    std::uint8_t firstEvent_ = 0;
    bool watching_ = false;
    bool active_ = false;
};

} // namespace

std::unique_ptr<CompositorWatch> CompositorWatch::makeDefault() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::make_unique<FixedCompositorWatch>(true);
    // Qt talks to the default screen of the display it opened.
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // A dot counts as the screen separator just when it follows the colon. ":0.1" gives screen 1,
    // ":0" gives 0, and "my.host:0" gives 0 because its dot belongs to the host name.
    const int screen = dot > colon ? display.mid(dot + 1).toInt() : 0;
    return std::make_unique<X11CompositorWatch>(x11->connection(), screen);
}

} // namespace zavo::platform
