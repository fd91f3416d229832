#include "Settings/HotKeyManager.h"

#include "Input/LocalKeyMonitor.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"

#include <QAction>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>
#include <set>
#include <vector>

namespace zavo {

namespace {

Q_LOGGING_CATEGORY(hotKeyLog, "zavo.hotkeys")

// The configuration stored under the preference key; the factory shortcuts when there is none or it
// does not decode as a whole. A broken value is left in the store as it is.
HotKeyTable storedConfiguration(const UserDefaults& defaults) {
    const auto value = defaults.object(QString::fromLatin1(HotKeyManager::preferenceKey));
    const auto data = value ? value->data() : std::nullopt;
    if (!data)
        return hotkeys::defaultBindings();
    if (auto table = hotkeys::decodeConfiguration(*data))
        return std::move(*table);
    qCWarning(hotKeyLog) << "stored shortcuts do not decode; using the factory shortcuts";
    return hotkeys::defaultBindings();
}

// A menu title without its mnemonic marks ("&File" is "File", "&&" stays one "&").
QString plainTitle(QString title) {
    title.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    title.remove(QLatin1Char('&'));
    title.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return title;
}

std::optional<QString> firstMenuConflict(const QWidget& menu, const QString& keyName,
                                         std::uint32_t modifiers) {
    for (const QAction* item : menu.actions()) {
        if (const auto* submenu = item->menu<QMenu*>()) {
            if (auto hit = firstMenuConflict(*submenu, keyName, modifiers))
                return hit;
        }
        const QKeySequence shortcut = item->shortcut();
        if (shortcut.isEmpty())
            continue;
        const QKeyCombination combination = shortcut[0];
        const QString itemKey =
            QKeySequence(combination.key()).toString(QKeySequence::PortableText).toLower();
        if (!itemKey.isEmpty() && itemKey == keyName &&
            LocalKeyMonitor::storedModifiers(combination.keyboardModifiers()) == modifiers)
            return plainTitle(item->text());
    }
    return std::nullopt;
}

} // namespace

HotKeyManager::HotKeyManager(UserDefaults& defaults, QObject* parent)
    : HotKeyManager(defaults, HotKeyService::createForApplication(), parent) {}

HotKeyManager::HotKeyManager(UserDefaults& defaults, std::unique_ptr<HotKeyService> service, QObject* parent)
    : QObject(parent), defaults_(defaults), service_(std::move(service)) {
    // Presses may arrive from inside the service's event handling; the action runs afterwards on the
    // main thread, and not at all once this manager is gone.
    handlerStatus_ = service_->installHandler([this](std::uint32_t id) {
        QMetaObject::invokeMethod(
            this, [this, id] { received(id); }, Qt::QueuedConnection);
    });
    load();
    registerConfigured();
    localKeyMonitor_ = std::make_unique<LocalKeyMonitor>([this](const LocalKeyMonitor::KeyDown& down) {
        return handleLocalKey(down.keyCode, down.modifiers, down.isRepeat);
    });
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(preferenceKey) && !persisting_)
            reloadConfiguration();
    });
}

HotKeyManager::~HotKeyManager() {
    localKeyMonitor_.reset();
    for (const auto& [action, registration] : registrations_)
        service_->unregisterHotKey(registration.reference);
    service_->removeHandler();
}

void HotKeyManager::load() {
    configuredBindings_ = storedConfiguration(defaults_);
}

void HotKeyManager::registerConfigured() {
    for (const auto action : allCases<GlobalAction>()) {
        const auto configured = configuredBindings_.find(action);
        if (configured == configuredBindings_.end())
            continue;
        try {
            validate(configured->second, action);
            registrations_[action] = registerBinding(configured->second);
            bindings_[action] = configured->second;
        } catch (const HotKeyError& error) {
            startupFailures.insert_or_assign(action, error);
        }
    }
}

// Another writer changed the stored configuration: load it as at start-up, keeping the registrations
// of shortcuts that stay, so that an unchanged shortcut is never briefly inactive.
void HotKeyManager::reloadConfiguration() {
    const HotKeyTable loaded = storedConfiguration(defaults_);
    if (loaded == configuredBindings_)
        return;
    configuredBindings_ = loaded;
    std::vector<Registration> previous;
    for (const auto& [action, registration] : registrations_)
        previous.push_back(registration);
    std::map<GlobalAction, Registration> next;
    std::map<GlobalAction, HotKeyError> failures;
    for (const auto action : allCases<GlobalAction>()) {
        const auto configured = loaded.find(action);
        if (configured == loaded.end())
            continue;
        try {
            validate(configured->second, action);
            const auto kept = std::find_if(previous.begin(), previous.end(), [&](const Registration& r) {
                return r.binding == configured->second;
            });
            if (kept != previous.end()) {
                next[action] = *kept;
                previous.erase(kept);
            } else {
                next[action] = registerBinding(configured->second);
            }
        } catch (const HotKeyError& error) {
            failures.insert_or_assign(action, error);
        }
    }
    for (const auto& registration : previous)
        unregister(registration);
    registrations_ = std::move(next);
    bindings_.clear();
    for (const auto& [action, registration] : registrations_)
        bindings_[action] = registration.binding;
    startupFailures = std::move(failures);
}

HotKeyManager::Registration HotKeyManager::registerBinding(const KeyBinding& binding) {
    if (handlerStatus_ != 0)
        throw HotKeyError::handler(handlerStatus_);
    const std::uint32_t id = nextID_++;
    const auto result = service_->registerHotKey(binding, id);
    if (result.status != 0 || !result.reference)
        throw HotKeyError::registration(result.status);
    return {id, binding, *result.reference};
}

void HotKeyManager::unregister(const Registration& registration) {
    service_->unregisterHotKey(registration.reference);
}

void HotKeyManager::set(const std::optional<KeyBinding>& binding, GlobalAction action) {
    const auto active = bindings_.find(action);
    const auto configured = configuredBindings_.find(action);
    const bool failed = startupFailures.count(action) > 0;
    if (!binding) {
        if (active == bindings_.end() && configured == configuredBindings_.end() && !failed)
            return;
        if (const auto registration = registrations_.find(action); registration != registrations_.end()) {
            unregister(registration->second);
            registrations_.erase(registration);
        }
        bindings_.erase(action);
        configuredBindings_.erase(action);
    } else {
        if (active != bindings_.end() && active->second == *binding &&
            configured != configuredBindings_.end() && configured->second == *binding && !failed)
            return;
        validate(*binding, action);
        const Registration registration = registerBinding(*binding);
        const auto previous = registrations_.find(action);
        const std::optional<Registration> old =
            previous == registrations_.end() ? std::nullopt : std::optional<Registration>(previous->second);
        registrations_[action] = registration;
        bindings_[action] = *binding;
        if (old)
            unregister(*old);
        configuredBindings_[action] = *binding;
    }
    startupFailures.erase(action);
    persist();
}

void HotKeyManager::restoreDefaults(const HotKeyTable& table) {
    for (const auto& [action, binding] : table)
        validateSafety(binding);
    for (auto first = table.begin(); first != table.end(); ++first) {
        for (auto second = std::next(first); second != table.end(); ++second) {
            if (first->second == second->second)
                throw HotKeyError::duplicate();
        }
    }
    std::vector<Registration> previous;
    for (const auto& [action, registration] : registrations_)
        previous.push_back(registration);
    std::map<GlobalAction, Registration> next;
    std::vector<Registration> made;
    for (const auto action : allCases<GlobalAction>()) {
        const auto wanted = table.find(action);
        if (wanted == table.end())
            continue;
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](const Registration& r) { return r.binding == wanted->second; });
        if (kept != previous.end()) {
            next[action] = *kept;
            previous.erase(kept);
            continue;
        }
        try {
            next[action] = registerBinding(wanted->second);
            made.push_back(next[action]);
        } catch (const HotKeyError&) {
            for (const auto& registration : made)
                unregister(registration);
            throw;
        }
    }
    for (const auto& registration : previous)
        unregister(registration);
    registrations_ = std::move(next);
    bindings_ = table;
    configuredBindings_ = table;
    startupFailures.clear();
    persist();
}

void HotKeyManager::validate(const KeyBinding& binding, GlobalAction excluding) const {
    validateSafety(binding);
    for (const auto& [action, configured] : configuredBindings_) {
        if (action != excluding && configured == binding)
            throw HotKeyError::duplicate();
    }
}

void HotKeyManager::validateCandidate(const KeyBinding& binding, GlobalAction action,
                                      const QWidget* mainMenu) const {
    validate(binding, action);
    if (!mainMenu)
        return;
    const QString keyName = KeyBinding::keyName(binding.keyCode, keyTranslator()).toLower();
    if (auto title = firstMenuConflict(*mainMenu, keyName, binding.modifiers))
        throw HotKeyError::menuConflict(*title);
}

KeyTranslator HotKeyManager::keyTranslator() const {
    return [service = service_.get()](std::uint32_t keyCode) {
        return service->keyText(keyCode);
    };
}

QString HotKeyManager::display(const KeyBinding& binding) const {
    return binding.display(keyTranslator(), &sharedLocalizer());
}

void HotKeyManager::persist() {
    persisting_ = true;
    if (!defaults_.set(QString::fromLatin1(preferenceKey),
                       DefaultsValue(hotkeys::encodeConfiguration(configuredBindings_))))
        qCWarning(hotKeyLog) << "the shortcuts could not be stored";
    persisting_ = false;
}

void HotKeyManager::received(std::uint32_t id) {
    for (const auto& [action, registration] : registrations_) {
        if (registration.id != id)
            continue;
        if (recording) {
            if (onRecordedBinding)
                onRecordedBinding(registration.binding);
        } else if (onAction) {
            onAction(action);
        }
        return;
    }
}

bool HotKeyManager::handleLocalKey(std::optional<std::uint32_t> keyCode, std::uint32_t modifiers,
                                   bool isRepeat) {
    if (recording || !keyCode || !onAction)
        return false;
    for (const auto& [action, binding] : bindings_) {
        if (binding.keyCode != *keyCode || binding.modifiers != modifiers)
            continue;
        if (!isRepeat)
            onAction(action);
        return true;
    }
    return false;
}

} // namespace zavo
