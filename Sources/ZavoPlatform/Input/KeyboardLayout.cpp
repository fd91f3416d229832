/*
 * Finds the character a key prints by looking its stored position up in an xkbcommon keymap. The
 * keymap comes either from the X server or from the session's settings, and both factories return
 * null on any failed step. On success they pass their context and keymap references to the
 * constructor, which chooses the layout that later text lookups read.
 */
#include "Input/KeyboardLayout.h"

#include "Input/KeyPositions.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace zavo {

namespace {

// Reads level 0, the symbol without Shift, and takes the first when a key yields several. None for
// a position without an evdev code or a key without a symbol in this layout.
std::optional<xkb_keysym_t> firstSymbol(xkb_keymap* keymap, std::uint32_t keyCode,
                                        xkb_layout_index_t layout) {
    const auto evdev = keypositions::evdevCode(keyCode);
    if (!evdev)
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, *evdev + keypositions::x11KeycodeOffset,
                                                       layout, 0, &symbols);
    if (count < 1 || !symbols)
        return std::nullopt;
    return symbols[0];
}

} // namespace

KeyboardLayout::KeyboardLayout(xkb_context* context, xkb_keymap* keymap)
    : context_(context), keymap_(keymap) {
    // With a Russian layout first and a US one second, layout 0 gives a Cyrillic symbol outside a
    // to z and layout 1 gives `a`, so index 1 is kept. An AZERTY layout passes too, with `q` here.
    // Index 0 stays when no layout matches.
    constexpr std::uint32_t letterA = 0;
    const auto layouts = xkb_keymap_num_layouts(keymap_);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        const auto symbol = firstSymbol(keymap_, letterA, layout);
        if (symbol && *symbol >= XKB_KEY_a && *symbol <= XKB_KEY_z) {
            layoutIndex_ = layout;
            break;
        }
    }
}

KeyboardLayout::~KeyboardLayout() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromServer(xcb_connection_t* connection) {
    if (!connection)
        return nullptr;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr))
        return nullptr;
    const auto device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    auto* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    auto* keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        // No object owns the context yet, so it is released by hand here.
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromEnvironment() {
    auto* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    auto* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

std::optional<QString> KeyboardLayout::text(std::uint32_t keyCode) const {
    const auto symbol = firstSymbol(keymap_, keyCode, layoutIndex_);
    if (!symbol)
        return std::nullopt;
    char buffer[16] = {};
    const int length = xkb_keysym_to_utf8(*symbol, buffer, sizeof buffer);
    // The length counts the terminating zero: `a` gives 2, no character gives 0, and a buffer too
    // small gives -1.
    if (length <= 1)
        return std::nullopt;
    const QString text = QString::fromUtf8(buffer);
    // Return, Tab, Escape and Delete have a character but nothing to print.
    for (const QChar character : text) {
        if (!character.isPrint())
            return std::nullopt;
    }
    return text;
}

} // namespace zavo
