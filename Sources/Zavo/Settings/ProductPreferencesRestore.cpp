/*
 * Puts chosen preference groups back to factory state and undoes its own work when a step fails.
 * The login item, shortcuts and tool styles go first, because they can throw; finishInitialization
 * then writes the factory values and posts the notices. With Privacy chosen, the clipboard
 * capacity is requested between these two phases, and the rest waits in a callback for the answer.
 * Previous state is read before the first change, since rollback depends on it. A separate entry
 * point sets the style of future annotations through the same style store and notices.
 */
#include "Settings/ProductPreferencesRestore.h"

#include "Application/NotificationCenter.h"
#include "Editing/StylePreferencesStore.h"
#include "Localization/Localizer.h"
#include "Settings/HotKeyManager.h"

#include <QLoggingCategory>
#include <QPointer>
#include <map>

namespace zavo {

namespace {

Q_LOGGING_CATEGORY(restoreLog, "zavo.preferences")

using Group = ProductPreferences::Group;
using Groups = ProductPreferences::Groups;

bool chosen(const Groups& groups, Group group) {
    return groups.count(group) > 0;
}

// What the user reads of a failure of one step.
QString describe(const std::exception_ptr& failure, const Localizer& localizer) {
    // Rethrowing is how the stored exception's type is recovered. PreferencesInitializationError
    // derives from ZavoError, so its handler must stay above that one, or its own localized text
    // would be lost.
    try {
        std::rethrow_exception(failure);
    } catch (const HotKeyError& error) {
        return error.localizedDescription(localizer);
    } catch (const PreferencesInitializationError& error) {
        return error.localizedDescription(localizer);
    } catch (const ZavoError& error) {
        return localizer.string(QString::fromStdString(error.message()));
    } catch (const std::exception& error) {
        // The text of a foreign exception is shown as it is, without a lookup in the localizer.
        return QString::fromUtf8(error.what());
    } catch (...) {
        return localizer.string(QStringLiteral("Unable to complete"));
    }
}

// An item still waiting for approval counts as registered, so a rollback turns it on again instead
// of dropping the user's request. Without a status function the answer is false.
bool registered(const PreferenceRestoreServices& services) {
    if (!services.loginItemStatus)
        return false;
    const platform::LoginItemStatus status = services.loginItemStatus();
    return status == platform::LoginItemStatus::enabled ||
           status == platform::LoginItemStatus::requiresApproval;
}

void setLoginItem(const PreferenceRestoreServices& services, bool enabled) {
    if (services.setLoginItemEnabled)
        services.setLoginItemEnabled(enabled);
}

void post(NotificationCenter& center, const char* name) {
    center.post(QString::fromLatin1(name));
}

// Reads the stored number, takes an absent one as 0, and stores what nextToolDefaultsGeneration
// returns for it. A failed write is only logged, so callers carry on and still post their notices.
void advanceToolDefaultsGeneration(DefaultsStore& defaults) {
    const auto stored = defaults.object(ProductPreferences::toolDefaultsGenerationKey);
    const std::int64_t current = stored ? stored->toInteger() : 0;
    if (!defaults.set(
            ProductPreferences::toolDefaultsGenerationKey,
            DefaultsValue(static_cast<long long>(ProductPreferences::nextToolDefaultsGeneration(current)))))
        qCWarning(restoreLog) << "the tool defaults generation could not be stored";
}

} // namespace

// The base class is constructed before the members, so both strings are read for the message
// before they are moved from.
PreferencesInitializationError::PreferencesInitializationError(QString original, QString rollback)
    : ZavoError(std::string(headline) + "\n" + original.toStdString() + "\n" + rollback.toStdString()),
      original_(std::move(original)), rollback_(std::move(rollback)) {}

QString PreferencesInitializationError::localizedDescription(const Localizer& localizer) const {
    return localizer.string(QString::fromLatin1(headline)) + QLatin1Char('\n') + original_ +
           QLatin1Char('\n') + rollback_;
}

namespace ProductPreferencesRestore {

void initialize(const Groups& groups, const PreferenceRestoreServices& services, bool commitDefaults) {
    if (groups.empty())
        return;
    StylePreferencesStore styles(services.defaults, StylePreferencesStore::Kind::toolStyles);
    // An unreadable store is refused before anything has changed.
    if (chosen(groups, Group::appearance))
        styles.load();
    // Both values must be read before the first change below; afterwards they would describe the
    // factory state.
    const HotKeyTable previousBindings = services.hotkeys.configuredBindings();
    const bool wasRegistered = registered(services);
    // This stands outside any try block: if it throws, the exception goes straight to the caller,
    // with shortcuts and styles still untouched.
    if (chosen(groups, Group::general))
        setLoginItem(services, true);

    // The first failure is held here instead of being thrown at once, so that the rollback can run
    // before the caller hears of it.
    std::exception_ptr failure;
    std::optional<QString> rollbackFailure;
    bool shortcutsRestored = false;
    if (chosen(groups, Group::shortcuts)) {
        try {
            services.hotkeys.restoreDefaults(HotKeyManager::defaultBindings());
            shortcutsRestored = true;
        } catch (...) {
            // The manager changed nothing itself; only the login item goes back.
            failure = std::current_exception();
        }
    }
    if (!failure && chosen(groups, Group::appearance)) {
        try {
            styles.save(ProductPreferences::factoryToolStyles());
        } catch (...) {
            failure = std::current_exception();
            // Bindings are put back only if this call replaced them. If Shortcuts was not chosen,
            // the user's bindings were never touched.
            if (shortcutsRestored) {
                try {
                    services.hotkeys.restoreDefaults(previousBindings);
                } catch (...) {
                    rollbackFailure = describe(std::current_exception(), services.localizer);
                }
            }
        }
    }
    if (!failure) {
        if (commitDefaults)
            finishInitialization(groups, services);
        return;
    }
    // Reached only after a failure. For example, if the item was off before, the call above turned
    // it on and this one turns it off again.
    if (chosen(groups, Group::general)) {
        try {
            setLoginItem(services, wasRegistered);
        } catch (...) {
            rollbackFailure = describe(std::current_exception(), services.localizer);
        }
    }
    // After a complete rollback the caller gets the original exception with its type intact; the
    // combined error is kept for a rollback that failed too.
    if (!rollbackFailure)
        std::rethrow_exception(failure);
    throw PreferencesInitializationError(describe(failure, services.localizer), *rollbackFailure);
}

void initialize(const Groups& groups, const PreferenceRestoreServices& services,
                std::optional<ClipboardCapacity> clipboard, Completion completion) {
    const QStringList keys = ProductPreferences::affectedKeys(groups);
    std::map<QString, std::optional<DefaultsValue>> snapshot;
    // An absent key is recorded as an empty optional, so a rollback can remove it rather than
    // write some value in its place.
    for (const QString& key : keys)
        snapshot.insert_or_assign(key, services.defaults.object(key));
    const HotKeyTable previousBindings = services.hotkeys.configuredBindings();
    const bool wasRegistered = registered(services);
    const LocaleChoice previousLanguage = services.localizer.choice();

    try {
        // Passing false holds back the factory values until the clipboard has answered. If this
        // throws, the overload has already run its own rollback, so the snapshot is not needed.
        initialize(groups, services, false);
    } catch (...) {
        completion(std::current_exception());
        return;
    }
    if (!chosen(groups, Group::privacy)) {
        finishInitialization(groups, services);
        completion(nullptr);
        return;
    }

    const std::function<std::optional<QString>()> lastError = clipboard ? clipboard->lastError : nullptr;
    // The callback may run after this function has returned, so it captures copies. Copying the
    // services copies references, however: the defaults, notification center, localizer and hot
    // key manager must outlive the answer.
    auto answered = [groups, services, lastError, snapshot, previousBindings, wasRegistered, previousLanguage,
                     completion](bool succeeded) {
        if (succeeded) {
            finishInitialization(groups, services);
            completion(nullptr);
            return;
        }
        // A rollback step that throws is noted and the remaining ones still run, so one failure
        // does not keep the other settings from going back.
        std::optional<QString> rollbackFailure;
        if (chosen(groups, Group::shortcuts)) {
            try {
                services.hotkeys.restoreDefaults(previousBindings);
            } catch (...) {
                rollbackFailure = describe(std::current_exception(), services.localizer);
            }
        }
        if (chosen(groups, Group::general)) {
            try {
                setLoginItem(services, wasRegistered);
            } catch (...) {
                rollbackFailure = describe(std::current_exception(), services.localizer);
            }
        }
        for (const auto& [key, value] : snapshot) {
            if (value)
                services.defaults.set(key, *value);
            else
                services.defaults.removeObject(key);
        }
        if (chosen(groups, Group::general))
            services.localizer.setChoice(previousLanguage);
        // The factory styles were already saved before the clipboard was asked, so listeners are
        // told to read again now that the snapshot is back.
        if (chosen(groups, Group::appearance))
            post(services.center, productToolDefaultsDidReset);
        post(services.center, productPreferencesDidChange);
        const std::optional<QString> reason = lastError ? lastError() : std::nullopt;
        const QString original = reason && !reason->isEmpty()
                                     ? *reason
                                     : services.localizer.string(QStringLiteral("Unable to complete"));
        // Even a complete rollback ends in PreferencesInitializationError here, with this text as
        // its second part, unlike the synchronous overload, which rethrows the original.
        const QString rollback = rollbackFailure.value_or(
            services.localizer.string(QStringLiteral("The selected preferences were kept.")));
        completion(std::make_exception_ptr(PreferencesInitializationError(original, rollback)));
    };
    if (!clipboard || !clipboard->configure) {
        // Takes the same path as a refusal, so the rollback and the completion both run before
        // this function returns.
        answered(false);
        return;
    }
    clipboard->configure(factoryClipboardEntries, factoryClipboardMiB, std::move(answered));
}

void finishInitialization(const Groups& groups, const PreferenceRestoreServices& services) {
    // A value that cannot be stored is logged and does not stop the rest. Values are written
    // before the notices go out, so a listener that reads at once finds the new ones.
    if (!ProductPreferences::applyFactoryValues(groups, services.defaults))
        qCWarning(restoreLog) << "some factory values could not be stored";
    if (chosen(groups, Group::appearance)) {
        advanceToolDefaultsGeneration(services.defaults);
        post(services.center, productToolDefaultsDidReset);
    }
    if (chosen(groups, Group::general))
        services.localizer.setChoice(LocaleChoice::system);
    post(services.center, productPreferencesDidChange);
}

void setFutureAnnotationStyle(const std::optional<InkStyle>& style, DefaultsStore& defaults,
                              NotificationCenter& center) {
    // Saving comes first because it may throw; the generation then stays as it was and no notice
    // is posted.
    StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles)
        .save(ProductPreferences::futureToolStyles(style));
    advanceToolDefaultsGeneration(defaults);
    post(center, productToolDefaultsDidReset);
    post(center, productPreferencesDidChange);
}

} // namespace ProductPreferencesRestore

} // namespace zavo
