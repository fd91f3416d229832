#pragma once

#include "Desktop/AutostartLoginItem.h"
#include "Document/InkStyle.h"
#include "Kit/TransientToastContent.h"
#include "Settings/GeneralCaptureSettings.h"
#include "Settings/ProductPreferencesRestore.h"

#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace zavo {

class DefaultsStore;
class HotKeyManager;
class Localizer;
class NotificationCenter;
class OutputPreferences;

// What the settings page asks of the rest of the program. The application object fills it in; tests
// hand in their own. An empty function is a command that does nothing, or a question answered "no".
struct SettingsServices {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    Localizer* localizer = nullptr;
    HotKeyManager* hotkeys = nullptr;

    // Without a kind the toast table gives it.
    std::function<void(const QString& message, std::optional<TransientToastContent::Kind> kind)> toast;
    std::function<void(std::exception_ptr failure)> error;

    std::function<void()> showAuthorizationGuide;
    // Re-localises the menus and windows (which also resizes the command controls).
    std::function<void()> refreshLanguage;
    // Rebuilds every open document's interface, refreshes the desktop toolbar, announces the change.
    std::function<void()> refreshToolbarPreferences;
    // Refreshes the desktop session's toolbar and brings it back on screen, when a session runs.
    std::function<void()> refreshDesktopToolbar;
    // Where the recorder looks for menu commands using the same keys.
    std::function<const QWidget*()> mainMenu;

    // The login item: its state, turning it on or off (throws with the system's reason), checking its
    // authorization without registering anything, and the folder that holds it.
    std::function<platform::LoginItemStatus()> loginItemStatus;
    std::function<void(bool enabled)> setLoginItemEnabled;
    std::function<void()> checkLoginItemAuthorization;
    std::function<void()> openLoginItemsSettings;

    // The clipboard history: its preferences changed; its active capacity; asking it for a new one
    // (refused at once while it is busy); the reason of its last failure; its window.
    std::function<void()> clipboardPreferencesChanged;
    std::function<std::pair<int, int>()> clipboardCapacity;
    std::function<void(int entries, int miB, std::function<void(bool)> completion)>
        configureClipboardCapacity;
    std::function<std::optional<QString>()> clipboardLastError;
    std::function<void()> showClipboardHistory;
    // Deletes every saved screenshot history entry (true) or every recovery draft (false).
    std::function<void(bool history)> clearPrivateData;

    // The user's style presets (a failure to read them is thrown), their manager for a window, and the
    // image inspector of the current canvas.
    std::function<std::map<QString, InkStyle>()> loadStylePresets;
    std::function<void(QWidget* window)> manageStylePresets;
    // The editor of the user's notice, above `window`.
    std::function<void(QWidget* window)> showAdvertisementSettings;
    // The reading reminder's settings window, above `window`.
    std::function<void(QWidget* window)> showReadingReminderSettings;
    std::function<bool()> hasInspectorCanvas;
    std::function<void()> inspectCanvas;

    // The stores a restore spans, and the clipboard's part in it (none without a clipboard history).
    std::function<PreferenceRestoreServices()> restoreServices;
    std::function<std::optional<ProductPreferencesRestore::ClipboardCapacity>()> restoreClipboard;

    // The output preferences the output editor shows (destination and naming are written there).
    std::function<OutputPreferences*()> outputPreferences;
    // The shared capture settings: what they are now, and applying a change to every open task.
    std::function<GeneralCaptureParameters()> generalCaptureParameters;
    std::function<bool(const GeneralCaptureParameters& parameters, bool selection, bool frame, bool output)>
        applyGeneralCaptureParameters;
};

} // namespace zavo
