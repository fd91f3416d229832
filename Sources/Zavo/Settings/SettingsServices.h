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

// What the settings page asks of the rest of the program: the shared stores, then the queries and
// commands of each page, grouped so that a page is handed only its own. The application object fills it
// in; tests hand in their own. An empty function is a command that does nothing, or a question answered
// "no". What the page merely announces (a preference changed, a window was asked for) goes out as
// signals of `SettingsController` instead.
struct SettingsServices {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    Localizer* localizer = nullptr;
    HotKeyManager* hotkeys = nullptr;

    // Without a kind the toast table gives it.
    std::function<void(const QString& message, std::optional<TransientToastContent::Kind> kind)> toast;
    std::function<void(std::exception_ptr failure)> error;
    // Checks the login item's authorization without registering anything (the General page after its
    // switch, and the restore whatever its outcome).
    std::function<void()> checkLoginItemAuthorization;

    // The login item: its state, and turning it on or off (throws with the system's reason).
    struct General {
        std::function<platform::LoginItemStatus()> loginItemStatus;
        std::function<void(bool enabled)> setLoginItemEnabled;
        // Whether this copy is installed; empty counts it as installed.
        std::function<bool()> installedProgram;
    } general;

    struct Shortcuts {
        // Where the recorder looks for menu commands using the same keys.
        std::function<const QWidget*()> mainMenu;
    } shortcuts;

    struct Appearance {
        // The user's style presets (a failure to read them is thrown).
        std::function<std::map<QString, InkStyle>()> loadStylePresets;
        // Whether a canvas is there for the image inspector.
        std::function<bool()> hasInspectorCanvas;
    } appearance;

    struct Output {
        // The output preferences the output editor shows (destination and naming are written there).
        std::function<OutputPreferences*()> outputPreferences;
        // The shared capture settings: what they are now, and applying a change to every open task.
        std::function<GeneralCaptureParameters()> generalCaptureParameters;
        std::function<bool(const GeneralCaptureParameters& parameters, bool selection, bool frame,
                           bool output)>
            applyGeneralCaptureParameters;
    } output;

    // The clipboard history: its active capacity; asking it for a new one (refused at once while it is
    // busy); the reason of its last failure. Then deleting every saved screenshot history entry (true)
    // or every recovery draft (false).
    struct Privacy {
        std::function<std::pair<int, int>()> clipboardCapacity;
        std::function<void(int entries, int miB, std::function<void(bool)> completion)>
            configureClipboardCapacity;
        std::function<std::optional<QString>()> clipboardLastError;
        std::function<void(bool history)> clearPrivateData;
    } privacy;

    // The stores a restore spans, and the clipboard's part in it (none without a clipboard history).
    struct Restore {
        std::function<PreferenceRestoreServices()> restoreServices;
        std::function<std::optional<ProductPreferencesRestore::ClipboardCapacity>()> restoreClipboard;
    } restore;
};

} // namespace zavo
