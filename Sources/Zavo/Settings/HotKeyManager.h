#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace zavo {

class UserDefaults;

// The five actions that global shortcuts start.
enum class GlobalAction { toggleMode, hide, region, fullScreen, endSession };

// Global shortcuts of the whole session. This form registers nothing yet; it keeps the members the
// application object relies on so that the registering manager replaces it without touching callers.
class HotKeyManager : public QObject {
    Q_OBJECT
public:
    explicit HotKeyManager(UserDefaults& defaults, QObject* parent = nullptr);

    // Called on the main thread for every press of a global shortcut.
    std::function<void(GlobalAction)> onAction;
    // The actions whose shortcut could not be registered, with the reason; empty when all registered.
    std::map<GlobalAction, QString> startupFailures;

private:
    UserDefaults& defaults_;
};

} // namespace zavo
