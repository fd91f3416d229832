#pragma once

#include "Input/HotKeyService.h"

#include <QByteArray>
#include <memory>

namespace zavo {

// Global shortcuts on an X server: a passive key grab on the root window per shortcut. Command is
// Super and Option is Alt, so that a global Super+R never takes an application's Ctrl+R. Caps Lock
// and Num Lock change the modifier state the server matches, so every shortcut is grabbed in each lock
// combination, all or nothing. A grab the server refuses because another client holds it fails the
// registration with the X error code (10, BadAccess).
class X11HotKeyService : public HotKeyService {
public:
    // Over the application's own X connection; presses come through a native event filter. None
    // when the application does not run on X.
    static std::unique_ptr<X11HotKeyService> forApplication();
    // Over a connection of its own to `display` (":1"), read as the event loop sees data arrive. None
    // when the display cannot be opened.
    static std::unique_ptr<X11HotKeyService> connect(const QByteArray& display);

    ~X11HotKeyService() override;

    std::int32_t installHandler(PressHandler onPress) override;
    void removeHandler() override;
    Registration registerHotKey(const KeyBinding& binding, std::uint32_t id) override;
    void unregisterHotKey(std::uint64_t reference) override;
    std::optional<QString> keyText(std::uint32_t keyCode) const override;

    class Impl;

private:
    explicit X11HotKeyService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zavo
