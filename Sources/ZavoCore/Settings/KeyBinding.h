#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace zavo {

class Localizer;

// Turns a key code into the text the current keyboard layout prints on that key (no modifiers); none
// when the layout is unknown or the key prints nothing. Provided by the platform layer.
using KeyTranslator = std::function<std::optional<QString>(std::uint32_t keyCode)>;

// One global shortcut. The key code is a layout-independent key position and the modifiers are the
// stored modifier bits below; both keep their stored values on every platform, and only the platform
// layer knows which physical modifier each bit stands for.
struct KeyBinding {
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;
    static constexpr std::uint32_t allModifiers = command | shift | option | control;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const KeyBinding&) const = default;

    // The modifiers as the keys the global shortcuts use, "Super+", "Ctrl+", "Alt+" and "Shift+" in that
    // order, then the key's name: "Super+Alt+S".
    QString display(const KeyTranslator& translate, const Localizer* localizer = nullptr) const;

    // Only the modifiers' names, in the same order and joined the same way: "Super+Alt"; empty for none.
    static QString modifierNames(std::uint32_t modifiers);

    // A fixed name for the keys that print nothing useful, else the layout's text upper-cased, else
    // "#" and the decimal code. The localizer, when given, translates "Space".
    static QString keyName(std::uint32_t keyCode, const KeyTranslator& translate,
                           const Localizer* localizer = nullptr);
};

} // namespace zavo
