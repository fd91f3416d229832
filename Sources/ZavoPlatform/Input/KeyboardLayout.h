#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;

namespace zavo {

// The text the keyboard layout prints on each key position, read through xkbcommon. When the keymap
// holds several layouts, the first one that types Latin letters is used, so shortcut names stay
// readable under a Cyrillic or Greek first layout.
class KeyboardLayout {
public:
    // The keymap the X server uses now; none when the server has no keyboard extension.
    static std::unique_ptr<KeyboardLayout> fromServer(xcb_connection_t* connection);
    // The keymap the session's XKB_DEFAULT_* settings (or the system's defaults) describe; none without
    // keyboard data on the machine.
    static std::unique_ptr<KeyboardLayout> fromEnvironment();

    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The unshifted text of the key at the stored position, none for a key without printable text.
    std::optional<QString> text(std::uint32_t keyCode) const;

private:
    KeyboardLayout(xkb_context* context, xkb_keymap* keymap);

    xkb_context* context_;
    xkb_keymap* keymap_;
    std::uint32_t layoutIndex_ = 0;
};

} // namespace zavo
