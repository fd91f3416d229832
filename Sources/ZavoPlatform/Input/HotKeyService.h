#pragma once

#include "Settings/KeyBinding.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

// The system-wide hot-key service the shortcut manager stands on: one press handler, registrations of
// key combinations that no other program may hold at the same time, and the keyboard layout's key
// texts. Bindings arrive in their stored form; each back-end maps them to its own keys.
class HotKeyService {
public:
    using PressHandler = std::function<void(std::uint32_t id)>;

    // status 0 and a reference on success; otherwise the back-end's status and no reference.
    struct Registration {
        std::int32_t status = 0;
        std::optional<std::uint64_t> reference;
    };

    virtual ~HotKeyService() = default;

    // 0 when installed. `onPress` runs on the main thread with the id of the registration pressed, once
    // per press (held keys that repeat do not call it again).
    virtual std::int32_t installHandler(PressHandler onPress) = 0;
    virtual void removeHandler() = 0;
    // Refused when another program, or this service under another id, holds the combination.
    virtual Registration registerHotKey(const KeyBinding& binding, std::uint32_t id) = 0;
    virtual void unregisterHotKey(std::uint64_t reference) = 0;
    // What the current keyboard layout prints on the key, for showing shortcuts.
    virtual std::optional<QString> keyText(std::uint32_t keyCode) const = 0;

    // The service for this process: X11 key grabs when the program runs on an X server; elsewhere
    // (offscreen, no X server) a service that accepts every registration and never reports a press,
    // so that only the program's own key events start actions.
    static std::unique_ptr<HotKeyService> createForApplication();
};

} // namespace zavo
