/*
 * Finds out over Qt's own X connection which window has the keyboard, and hands the keyboard back
 * to another program's window. The X11 class asks the server with blocking round trips and also
 * watches the root's property changes through a native event filter, which turns them into the
 * foreignWindowActivated signal. Reading and handing back both go one of two ways: through the
 * window manager while its active-window property names a window, else through the server's input
 * focus. Without an X11 connection, a second class answers from Qt's state alone and its
 * activation does nothing.
 */
#include "Input/DesktopFocus.h"

#include "X11/X11Atoms.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace zavo::platform {
namespace {

// The handle is tested before winId(), because winId() would create a native window for a QWindow
// that has none yet.
bool ownsWindow(std::uint32_t id) {
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == id)
            return true;
    return false;
}

// The connection belongs to Qt and is neither opened nor closed here. Each reply from xcb is
// allocated for the caller, so the methods below free it on the way out; free() accepts the null
// of a failed request.
class X11DesktopFocus : public DesktopFocus, public QAbstractNativeEventFilter {
public:
    explicit X11DesktopFocus(xcb_connection_t* c) : c_(c) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        activeAtom_ = internAtom(c, "_NET_ACTIVE_WINDOW");
        stackingAtom_ = internAtom(c, "_NET_CLIENT_LIST_STACKING");
        typeAtom_ = internAtom(c, "_NET_WM_WINDOW_TYPE");
        normalTypeAtom_ = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
        dialogTypeAtom_ = internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
        // Property changes of the root tell when the window manager activates another window. The
        // mask is added to what this client already selects there.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
        // A client has one event mask per window and setting it replaces the old one. Without a
        // reply the old mask is unknown, so nothing is changed rather than dropping what Qt
        // selected.
        if (attributes) {
            const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
            std::free(attributes);
        }
        xcb_flush(c);
        // The dispatcher has to exist by now, so this object is made after the application object.
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~X11DesktopFocus() override {
        // At shutdown the dispatcher may be gone before this object.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
    }

    bool leftButtonHeld() const override {
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        // A failed query counts as not held.
        const bool held = pointer && (pointer->mask & XCB_BUTTON_MASK_1);
        std::free(pointer);
        return held;
    }

    std::optional<std::uint32_t> foreignActiveWindow() const override {
        // Both sources can give a value that is no program's window: 0 for none, and for the input
        // focus also 1 (pointer root) or the root itself. These are filtered out together with our
        // own windows.
        const std::uint32_t window = managerActive() ? activeProperty() : inputFocus();
        if (window == XCB_WINDOW_NONE || window == root_ || window == XCB_INPUT_FOCUS_POINTER_ROOT ||
            ownsWindow(window))
            return std::nullopt;
        return window;
    }

    bool thisProgramActive() const override { return QGuiApplication::focusWindow() != nullptr; }

    void activate(std::uint32_t window) override {
        // The window may have gone since it was active (a terminal opened and closed meanwhile): the
        // keyboard goes to the other program's window standing highest instead, not to nowhere.
        if (!viewable(window))
            window = topmostForeignWindow();
        // Nothing suitable was found, so the keyboard stays where it is.
        if (window == XCB_WINDOW_NONE)
            return;
        if (managerActive()) {
            // Source 2 (a pager) asks the window manager to honour the request as the user's.
            xcb_client_message_event_t message{};
            // The message goes to the root with the substructure masks, since that is where a
            // window manager listens; the window meant is named inside the message.
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = activeAtom_;
            message.data.data32[0] = 2;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c_, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else {
            // The server refuses the focus to a window that is not viewable, which the check above
            // rules out as far as it can. Should the window go later, the focus reverts to its
            // closest viewable ancestor.
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        }
        // xcb only queues the request; without the flush it could wait until something else is
        // sent.
        xcb_flush(c_);
    }

    // Returns false on every path, so Qt still handles the events looked at here.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, and is masked off so that 0x9c and 0x1c
        // both count as a property change.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notice->window != root_ || notice->atom != activeAtom_)
            return false;
        // The event names only the property, not its new value, so the value is read now; after
        // quick changes the same latest window may be reported twice.
        const std::uint32_t window = activeProperty();
        if (window != XCB_WINDOW_NONE && !ownsWindow(window))
            emit foreignWindowActivated(window);
        return false;
    }

private:
    bool viewable(std::uint32_t window) const {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        // A destroyed window gives no reply and counts as not shown. Viewable also requires every
        // ancestor to be mapped.
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }
    // A window the user types in: an ordinary window or a dialog, not a panel, a dock or a notice.
    bool takesTheKeyboard(std::uint32_t window) const {
        if (typeAtom_ == XCB_ATOM_NONE)
            return true;
        // Only the first type in the window's list decides, and a window without a type counts as
        // ordinary.
        const xcb_atom_t type = firstValue(window, typeAtom_, XCB_ATOM_ATOM);
        return type == XCB_ATOM_NONE || type == normalTypeAtom_ || type == dialogTypeAtom_;
    }
    std::uint32_t topmostForeignWindow() const {
        if (stackingAtom_ == XCB_ATOM_NONE)
            return XCB_WINDOW_NONE;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, stackingAtom_, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        std::uint32_t found = XCB_WINDOW_NONE;
        if (reply && reply->format == 32) {
            const auto* windows = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The list runs from the lowest window to the highest, so the walk starts at the end.
            // Three windows are 12 bytes and start at index 2; an empty list starts at -1 and
            // skips the loop.
            for (int index = xcb_get_property_value_length(reply) / 4 - 1; index >= 0; --index)
                if (!ownsWindow(windows[index]) && viewable(windows[index]) &&
                    takesTheKeyboard(windows[index])) {
                    found = windows[index];
                    break;
                }
        }
        std::free(reply);
        return found;
    }
    // A window manager with no window active reads the same as no window manager, and callers then
    // use the input focus.
    bool managerActive() const { return activeProperty() != XCB_WINDOW_NONE; }
    std::uint32_t activeProperty() const {
        return activeAtom_ == XCB_ATOM_NONE ? std::uint32_t(XCB_WINDOW_NONE)
                                            : firstValue(root_, activeAtom_, XCB_ATOM_WINDOW);
    }
    // The first 32-bit value of a property of `window`; 0 when it has none.
    std::uint32_t firstValue(std::uint32_t window, xcb_atom_t property, xcb_atom_t type) const {
        // The length is counted in 32-bit units, so 1 asks for four bytes.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, 1), nullptr);
        std::uint32_t value = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }
    std::uint32_t inputFocus() const {
        // The result may also be the pointer root's 1, which the caller has to filter out.
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const std::uint32_t window = focus ? std::uint32_t(focus->focus) : std::uint32_t(XCB_WINDOW_NONE);
        std::free(focus);
        return window;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    // An atom left at none switches off what depends on it: no active window, no stacking search,
    // or no check of window types.
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t stackingAtom_ = XCB_ATOM_NONE;
    xcb_atom_t typeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t normalTypeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t dialogTypeAtom_ = XCB_ATOM_NONE;
};

// Without X11 only Qt's own view of the pointer and the windows is there.
class QtDesktopFocus : public DesktopFocus {
public:
    // Counts only what Qt has already delivered.
    bool leftButtonHeld() const override { return QGuiApplication::mouseButtons() & Qt::LeftButton; }
    std::optional<std::uint32_t> foreignActiveWindow() const override { return std::nullopt; }
    bool thisProgramActive() const override { return QGuiApplication::focusWindow() != nullptr; }
    void activate(std::uint32_t) override {}
};

} // namespace

// Call it once the application object exists; before that there is no connection to find and the
// Qt version is returned.
std::unique_ptr<DesktopFocus> DesktopFocus::makeDefault() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::make_unique<X11DesktopFocus>(x11->connection());
    return std::make_unique<QtDesktopFocus>();
}

} // namespace zavo::platform
