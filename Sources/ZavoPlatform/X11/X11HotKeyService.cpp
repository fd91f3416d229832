#include "X11/X11HotKeyService.h"

#include "Capture/CaptureLatencyLog.h"
#include "Input/KeyPositions.h"
#include "Input/KeyboardLayout.h"
#include "X11/KeyRepeatFilter.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>
#include <array>
#include <cstdlib>
#include <map>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The C header names a member "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace zavo {

namespace {

constexpr std::int32_t badValue = 2;
constexpr std::int32_t badAccess = 10;

constexpr xcb_keysym_t superLeft = 0xffeb;
constexpr xcb_keysym_t superRight = 0xffec;
constexpr xcb_keysym_t altLeft = 0xffe9;
constexpr xcb_keysym_t altRight = 0xffea;
constexpr xcb_keysym_t numLock = 0xff7f;

constexpr std::uint16_t coreModifierBits = 0xff;

// The keyboard extension's own event numbers, in the byte after the event type.
constexpr std::uint8_t xkbMapNotify = 1;

} // namespace

class X11HotKeyService::Impl : public QAbstractNativeEventFilter {
public:
    Impl(xcb_connection_t* connection, int screenNumber, bool ownsConnection)
        : connection_(connection), ownsConnection_(ownsConnection) {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
        // Qt's connection listens to the keyboard extension, which then replaces the core mapping
        // notice by its own events; their type number is the extension's first event.
        if (auto* extension = xcb_query_extension_reply(
                connection_, xcb_query_extension(connection_, 9, "XKEYBOARD"), nullptr)) {
            if (extension->present)
                xkbEvent_ = extension->first_event;
            std::free(extension);
        }
        readModifierMasks();
        layout_ = KeyboardLayout::fromServer(connection_);
        if (ownsConnection_) {
            // Reading the layout switched the keyboard extension on for this connection, and the server
            // then tells of a new keyboard map only to those who ask for the extension's own events.
            if (layout_ && xkbEvent_ != 0) {
                const std::uint16_t events = XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
                const std::uint16_t parts = 0xff;
                xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts,
                                      nullptr);
                xcb_flush(connection_);
            }
            notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                          QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
        }
    }

    ~Impl() override {
        removeHandler();
        for (const auto& [reference, grab] : grabs_)
            ungrab(grab.keycode, grab.mask, grab.variants);
        xcb_flush(connection_);
        notifier_.reset();
        if (ownsConnection_)
            xcb_disconnect(connection_);
    }

    std::int32_t installHandler(PressHandler onPress) {
        onPress_ = std::move(onPress);
        if (!ownsConnection_ && !filterInstalled_) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filterInstalled_ = true;
        }
        return 0;
    }

    void removeHandler() {
        onPress_ = nullptr;
        if (filterInstalled_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        filterInstalled_ = false;
    }

    Registration registerHotKey(const KeyBinding& binding, std::uint32_t id) {
        const auto evdev = keypositions::evdevCode(binding.keyCode);
        if (!evdev || (binding.modifiers & ~KeyBinding::allModifiers))
            return {badValue, std::nullopt};
        const auto* setup = xcb_get_setup(connection_);
        const auto code = *evdev + keypositions::x11KeycodeOffset;
        if (code < setup->min_keycode || code > setup->max_keycode)
            return {badValue, std::nullopt};
        const auto keycode = static_cast<xcb_keycode_t>(code);
        const auto mask = serverMask(binding.modifiers);
        // The server lets a client grab the same combination twice, the second grab silently replacing
        // the first; one registration per combination keeps an ungrab from removing another's grab.
        for (const auto& [reference, grab] : grabs_) {
            if (grab.keycode == keycode && grab.mask == mask)
                return {badAccess, std::nullopt};
        }

        const auto variants = lockVariants();
        std::vector<xcb_void_cookie_t> cookies;
        // Without owner events every key event of the grab comes to the root window, also when one of
        // the program's windows has the focus; the release then always reaches the repeat filter.
        for (const auto variant : variants)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, mask | variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::int32_t status = 0;
        std::vector<std::uint16_t> taken;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i])) {
                if (status == 0)
                    status = error->error_code;
                std::free(error);
            } else {
                taken.push_back(variants[i]);
            }
        }
        if (status != 0) {
            ungrab(keycode, mask, taken);
            std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            return {status, std::nullopt};
        }
        const auto reference = nextReference_++;
        grabs_[reference] = Grab{keycode, mask, id, variants, binding.modifiers};
        return {0, reference};
    }

    void unregisterHotKey(std::uint64_t reference) {
        const auto found = grabs_.find(reference);
        if (found == grabs_.end())
            return;
        ungrab(found->second.keycode, found->second.mask, found->second.variants);
        grabs_.erase(found);
        // Wait until the server has released the keys, so that whoever takes them next finds them free.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    std::optional<QString> keyText(std::uint32_t keyCode) const {
        return layout_ ? layout_->text(keyCode) : std::nullopt;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        return handle(static_cast<const xcb_generic_event_t*>(message));
    }

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t mask = 0;
        std::uint32_t id = 0;
        std::vector<std::uint16_t> variants;
        std::uint32_t modifiers = 0; // as stored, before mapping to the server's bits
    };

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            std::free(event);
        }
    }

    bool handle(const xcb_generic_event_t* event) {
        const auto type = event->response_type & 0x7f;
        // A new-keyboard notice also comes whenever input switches between devices (every synthetic
        // key press does that), so only a changed map counts.
        if (type == XCB_MAPPING_NOTIFY ||
            (xkbEvent_ != 0 && type == xkbEvent_ && event->pad0 == xkbMapNotify)) {
            mappingChanged();
            return false; // Qt follows the change as well
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (type == XCB_KEY_RELEASE) {
            if (!ownsKeycode(key->detail))
                return false;
            // A window of ours that grabbed the keyboard while the key was down (the overlay the
            // shortcut opened) gets the release: it still ends the press, and the window still gets it.
            repeats_.released(key->detail, key->time);
            return key->event == root_;
        }
        if (key->event != root_)
            return false;
        const std::uint16_t state = key->state & coreModifierBits & ~(XCB_MOD_MASK_LOCK | numLockMask_);
        const Grab* pressed = nullptr;
        for (const auto& [reference, grab] : grabs_) {
            if (grab.keycode == key->detail && grab.mask == state)
                pressed = &grab;
        }
        if (!pressed)
            return false;
        // The user may have changed the timing since (xset r rate); one round trip per shortcut press.
        readRepeatTiming();
        if (repeats_.pressed(key->detail, key->time) && onPress_) {
            captureLatency::start("shortcut pressed");
            onPress_(pressed->id);
        }
        return true;
    }

    // The server's auto-repeat timing, by which a press is told from a repeat when a release was missed.
    void readRepeatTiming() {
        auto* controls = xcb_xkb_get_controls_reply(
            connection_, xcb_xkb_get_controls(connection_, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        if (!controls)
            return;
        if (controls->repeatDelay > 0 && controls->repeatInterval > 0)
            repeats_.setRepeatTiming(controls->repeatDelay, controls->repeatInterval);
        std::free(controls);
    }

    // Another layout or modifier map may put Super, Alt or Num Lock on other modifier bits: the grabs
    // made for the old bits would no longer match the keys the user presses, so they are made again.
    void mappingChanged() {
        const auto before = std::array{superMask_, altMask_, numLockMask_};
        readModifierMasks();
        layout_ = KeyboardLayout::fromServer(connection_);
        if (before == std::array{superMask_, altMask_, numLockMask_})
            return;
        const auto variants = lockVariants();
        for (auto& [reference, grab] : grabs_) {
            ungrab(grab.keycode, grab.mask, grab.variants);
            grab.mask = serverMask(grab.modifiers);
            grab.variants.clear();
            std::vector<xcb_void_cookie_t> cookies;
            for (const auto variant : variants)
                cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, grab.mask | variant,
                                                       grab.keycode, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
            for (std::size_t i = 0; i < cookies.size(); ++i) {
                if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i])) {
                    qWarning() << "global shortcut" << grab.id << "lost after a keyboard mapping change:"
                               << "X error" << error->error_code;
                    std::free(error);
                } else {
                    grab.variants.push_back(variants[i]);
                }
            }
        }
        xcb_flush(connection_);
    }

    bool ownsKeycode(xcb_keycode_t keycode) const {
        for (const auto& [reference, grab] : grabs_) {
            if (grab.keycode == keycode)
                return true;
        }
        return false;
    }

    void ungrab(xcb_keycode_t keycode, std::uint16_t mask, const std::vector<std::uint16_t>& variants) {
        for (const auto variant : variants)
            xcb_ungrab_key(connection_, keycode, root_, mask | variant);
    }

    std::vector<std::uint16_t> lockVariants() const {
        std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        if (numLockMask_ != 0 && numLockMask_ != XCB_MOD_MASK_LOCK) {
            variants.push_back(numLockMask_);
            variants.push_back(numLockMask_ | XCB_MOD_MASK_LOCK);
        }
        return variants;
    }

    std::uint16_t serverMask(std::uint32_t modifiers) const {
        std::uint16_t mask = 0;
        if (modifiers & KeyBinding::command)
            mask |= superMask_;
        if (modifiers & KeyBinding::option)
            mask |= altMask_;
        if (modifiers & KeyBinding::control)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & KeyBinding::shift)
            mask |= XCB_MOD_MASK_SHIFT;
        return mask;
    }

    // Which of Mod1 to Mod5 carry Super, Alt and Num Lock depends on the server's modifier map; the
    // usual Mod4, Mod1 and Mod2 stand in when the map does not say.
    void readModifierMasks() {
        superMask_ = XCB_MOD_MASK_4;
        altMask_ = XCB_MOD_MASK_1;
        numLockMask_ = XCB_MOD_MASK_2;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        auto* reply =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        if (!symbols || !reply) {
            std::free(reply);
            if (symbols)
                xcb_key_symbols_free(symbols);
            return;
        }
        const auto maskOf = [&](std::initializer_list<xcb_keysym_t> wanted) -> std::uint16_t {
            const xcb_keycode_t* modifierKeys = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    const xcb_keycode_t keycode = modifierKeys[modifier * perModifier + i];
                    if (keycode == 0)
                        continue;
                    for (int column = 0; column < 4; ++column) {
                        const auto symbol = xcb_key_symbols_get_keysym(symbols, keycode, column);
                        for (const auto target : wanted) {
                            if (symbol == target)
                                return static_cast<std::uint16_t>(1u << modifier);
                        }
                    }
                }
            }
            return 0;
        };
        if (const auto mask = maskOf({superLeft, superRight}))
            superMask_ = mask;
        if (const auto mask = maskOf({altLeft, altRight}))
            altMask_ = mask;
        numLockMask_ = maskOf({numLock});
        std::free(reply);
        xcb_key_symbols_free(symbols);
    }

    xcb_connection_t* connection_;
    const bool ownsConnection_;
    xcb_window_t root_ = 0;
    std::uint16_t superMask_ = 0;
    std::uint16_t altMask_ = 0;
    std::uint16_t numLockMask_ = 0;
    std::uint8_t xkbEvent_ = 0;
    std::unique_ptr<KeyboardLayout> layout_;
    std::unique_ptr<QSocketNotifier> notifier_;
    PressHandler onPress_;
    bool filterInstalled_ = false;
    std::map<std::uint64_t, Grab> grabs_;
    std::uint64_t nextReference_ = 1;
    KeyRepeatFilter repeats_;
};

X11HotKeyService::X11HotKeyService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11HotKeyService::~X11HotKeyService() = default;

std::unique_ptr<X11HotKeyService> X11HotKeyService::forApplication() {
    auto* application = qGuiApp;
    if (!application)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11HotKeyService>(
        new X11HotKeyService(std::make_unique<Impl>(x11->connection(), 0, /*ownsConnection=*/false)));
}

std::unique_ptr<X11HotKeyService> X11HotKeyService::connect(const QByteArray& display) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11HotKeyService>(
        new X11HotKeyService(std::make_unique<Impl>(connection, screen, /*ownsConnection=*/true)));
}

std::int32_t X11HotKeyService::installHandler(PressHandler onPress) {
    return impl_->installHandler(std::move(onPress));
}
void X11HotKeyService::removeHandler() {
    impl_->removeHandler();
}
HotKeyService::Registration X11HotKeyService::registerHotKey(const KeyBinding& binding, std::uint32_t id) {
    return impl_->registerHotKey(binding, id);
}
void X11HotKeyService::unregisterHotKey(std::uint64_t reference) {
    impl_->unregisterHotKey(reference);
}
std::optional<QString> X11HotKeyService::keyText(std::uint32_t keyCode) const {
    return impl_->keyText(keyCode);
}

} // namespace zavo
