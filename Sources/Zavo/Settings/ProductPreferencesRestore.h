#pragma once

#include "Desktop/AutostartLoginItem.h"
#include "Document/InkStyle.h"
#include "Foundation/ZavoError.h"
#include "Kit/KitServices.h"
#include "Settings/ProductPreferences.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace zavo {

class DefaultsStore;
class HotKeyManager;
class Localizer;
class NotificationCenter;

// A restore that changed something and could not put all of it back, or that was put back because a
// later step failed. `original` says what failed, `rollback` how putting things back ended; both are
// already in the interface language.
class PreferencesInitializationError : public ZavoError {
public:
    static constexpr const char* headline = "Initialization did not complete. Check autostart and shortcuts.";

    PreferencesInitializationError(QString original, QString rollback);
    const QString& original() const { return original_; }
    const QString& rollback() const { return rollback_; }
    // The translated headline, the original failure and the rollback's outcome, one per line.
    QString localizedDescription(const Localizer& localizer) const;

private:
    QString original_;
    QString rollback_;
};

// The stores a restore of preference categories spans besides the user defaults: the global shortcuts,
// the login item, the interface language, the style store (inside the defaults) and the notices. Each
// step can be undone, so a failure later on puts the earlier ones back in reverse order.
struct PreferenceRestoreServices {
    DefaultsStore& defaults;
    NotificationCenter& center;
    Localizer& localizer;
    HotKeyManager& hotkeys;
    // The login item's state, and turning it on or off (throws with the system's reason).
    std::function<platform::LoginItemStatus()> loginItemStatus;
    std::function<void(bool)> setLoginItemEnabled;
};

// Restores the factory state of chosen preference categories as one operation, and writes the style of
// future annotations. The settings window is the only caller.
namespace ProductPreferencesRestore {

// Posted by the settings pages too; the kit follows it.
inline constexpr const char* productPreferencesDidChange = KitKeys::productPreferencesDidChange;
inline constexpr const char* productToolDefaultsDidReset = "zavo.product-tool-defaults-reset";
inline constexpr int factoryClipboardEntries = 500;
inline constexpr int factoryClipboardMiB = 200;

using Completion = std::function<void(std::exception_ptr failure)>;

// What the restore asks of the clipboard history: to take the factory capacity (answering whether it did),
// and the reason of a refusal. The clipboard history makes it (ClipboardHistoryService::capacity()).
struct ClipboardCapacity {
    std::function<void(int entries, int miB, std::function<void(bool)> completion)> configure;
    std::function<std::optional<QString>()> lastError;
};

// The whole restore. The completion runs exactly once on the main thread: before the call returns when
// Privacy is not chosen or a step fails early, else once the clipboard service has taken (or refused)
// the factory capacity. A refusal puts back everything the restore changed and ends in
// PreferencesInitializationError. No clipboard history counts as a refusal.
void initialize(const ProductPreferences::Groups& groups, const PreferenceRestoreServices& services,
                std::optional<ClipboardCapacity> clipboard, Completion completion);
// The part outside the user defaults (style store, login item, shortcuts), rolled back on its own
// failure; with `commitDefaults` also finishInitialization. Throws the first failure unchanged when
// everything was put back, else PreferencesInitializationError.
void initialize(const ProductPreferences::Groups& groups, const PreferenceRestoreServices& services,
                bool commitDefaults);
// Writes the factory values, moves the tool-defaults generation on (Appearance), sets the interface
// language back to the system's (General) and announces the change.
void finishInitialization(const ProductPreferences::Groups& groups,
                          const PreferenceRestoreServices& services);
// `style` for every tool of future annotations, or the factory style of each without one. A failure of
// the style store is thrown and nothing else happens.
void setFutureAnnotationStyle(const std::optional<InkStyle>& style, DefaultsStore& defaults,
                              NotificationCenter& center);

} // namespace ProductPreferencesRestore

} // namespace zavo
