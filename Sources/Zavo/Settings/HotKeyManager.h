#pragma once

#include "Input/HotKeyService.h"
#include "Settings/GlobalAction.h"
#include "Settings/HotKeyBindings.h"
#include "Settings/HotKeyError.h"
#include "Settings/KeyBinding.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class LocalKeyMonitor;
class UserDefaults;

// The program's five global shortcuts: registers them with the system's hot-key service, keeps the
// configured and the active shortcut of every action, stores the configuration under
// "Zavo.globalHotKeys.v1" and turns a press into a GlobalAction for its owner. A change of that key
// by anyone else is taken up at once. Lives on the main thread for the whole process.
class HotKeyManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* preferenceKey = "Zavo.globalHotKeys.v1";

    struct Registration {
        std::uint32_t id = 0;
        KeyBinding binding;
        std::uint64_t reference = 0;
    };

    // Over the hot-key service of this process (X11 key grabs on an X server).
    explicit HotKeyManager(UserDefaults& defaults, QObject* parent = nullptr);
    HotKeyManager(UserDefaults& defaults, std::unique_ptr<HotKeyService> service, QObject* parent = nullptr);
    ~HotKeyManager() override;

    // Called on the main thread once per press of an active shortcut.
    std::function<void(GlobalAction)> onAction;
    // While `recording`, presses of registered shortcuts go here instead of to onAction.
    std::function<void(const KeyBinding&)> onRecordedBinding;
    bool recording = false;

    // The active (registered) shortcuts.
    const HotKeyTable& bindings() const { return bindings_; }
    // The user's configuration; differs from `bindings` only for the actions in startupFailures.
    const HotKeyTable& configuredBindings() const { return configuredBindings_; }
    // Configured shortcuts that could not be made active when the configuration was loaded; emptied
    // per action by `set` and entirely by `restoreDefaults`. Written only by the manager.
    std::map<GlobalAction, HotKeyError> startupFailures;

    // None clears the shortcut. Throws a validation or registration error and then leaves everything
    // as it was, the previous shortcut still active.
    void set(const std::optional<KeyBinding>& binding, GlobalAction action);
    // Makes `table` the configuration, all or nothing.
    void restoreDefaults(const HotKeyTable& table);

    // The safety rule, then no other action may be configured with the same shortcut.
    void validate(const KeyBinding& binding, GlobalAction excluding) const;
    // validate, then no command of `mainMenu` (a menu bar or menu, walked depth first) may have the
    // same key and modifiers.
    void validateCandidate(const KeyBinding& binding, GlobalAction action, const QWidget* mainMenu) const;
    static void validateSafety(const KeyBinding& binding) { hotkeys::validateSafety(binding); }
    static const HotKeyTable& defaultBindings() { return hotkeys::defaultBindings(); }

    // The key names of the current keyboard layout, for KeyBinding::display.
    KeyTranslator keyTranslator() const;
    QString display(const KeyBinding& binding) const;

private:
    void load();
    void registerConfigured();
    void reloadConfiguration();
    Registration registerBinding(const KeyBinding& binding);
    void unregister(const Registration& registration);
    void persist();
    void received(std::uint32_t id);
    bool handleLocalKey(std::optional<std::uint32_t> keyCode, std::uint32_t modifiers, bool isRepeat);

    UserDefaults& defaults_;
    std::unique_ptr<HotKeyService> service_;
    std::unique_ptr<LocalKeyMonitor> localKeyMonitor_;
    HotKeyTable bindings_;
    HotKeyTable configuredBindings_;
    std::map<GlobalAction, Registration> registrations_;
    std::uint32_t nextID_ = 1;
    std::int32_t handlerStatus_ = 0;
    bool persisting_ = false;
};

} // namespace zavo
