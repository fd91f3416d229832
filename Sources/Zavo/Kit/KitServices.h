#pragma once

#include "Foundation/ZavoError.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace zavo {

class DefaultsStore;
class FastCommandTooltip;
class Localizer;
class NotificationCenter;

// A control refused what it was given (bounds that are not numbers...).
class KitError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// What the shared controls read while they live: the preferences ("largeControls", "interfaceAccentHex",
// "toolbarShowLabels"...), the notices they follow, the localizer and the one fast tooltip. The program
// uses its standard objects; tests install their own before building controls.
struct KitServices {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    const Localizer* localizer = nullptr;
    FastCommandTooltip* tooltip = nullptr;
    // Where a failure thrown by a button's or menu item's callback goes (the application's error
    // presenter); without one it is logged. No exception leaves a Qt event handler.
    std::function<void(const std::exception&)> reportError;

    // The installed services, or the program's standard ones on first use.
    static KitServices& current();
    // Replaces the services; controls built afterwards use the new ones.
    static void install(const KitServices& services);

    bool boolForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    QString tr(const QString& key) const;
    // Runs a command's callback at the event boundary, handing any failure to `reportError`.
    void runCommand(const std::function<void()>& callback) const;
};

// Preference keys and notices the kit follows.
namespace KitKeys {
inline constexpr const char* largeControls = "largeControls";
inline constexpr const char* highContrast = "highContrast";
inline constexpr const char* interfaceAccentHex = "interfaceAccentHex";
inline constexpr const char* toolbarShowLabels = "toolbarShowLabels";
inline constexpr const char* textEditingToolbarVisible = "textEditingToolbarVisible";
inline constexpr const char* defaultsDidChange = "zavo.userDefaultsDidChange";
inline constexpr const char* annotationToolbarPreferencesDidChange =
    "zavo.annotationToolbarPreferencesDidChange";
inline constexpr const char* productPreferencesDidChange = "zavo.product-preferences-changed";
inline constexpr const char* textEditingToolbarDidChange = "zavo.textEditingToolbarDidChange";
inline constexpr const char* interfaceLanguageDidChange = "zavo.interface-language-changed";
} // namespace KitKeys

} // namespace zavo
