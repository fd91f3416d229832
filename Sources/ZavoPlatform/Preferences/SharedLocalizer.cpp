/*
 * Connects the localizer to the stored preferences and the change notices through four callbacks,
 * and builds the shared instance from them.
 */
#include "Preferences/SharedLocalizer.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Preferences/UserDefaults.h"

namespace zavo {

// The callbacks keep references, so `defaults` and `center` must outlive the localizer.
LocalizerServices localizerServices(DefaultsStore& defaults, NotificationCenter& center) {
    const QString key = QString::fromLatin1(Localizer::storedLanguageKey);
    return {
        [&defaults, key]() -> std::optional<QString> {
            const auto value = defaults.object(key);
            // A stored value that is not a string counts as no choice.
            return value ? value->string() : std::nullopt;
        },
        [&defaults, key](const QString& rawValue) { defaults.set(key, rawValue); },
        [&center](const Localizer& sender) {
            center.post(QString::fromLatin1(Localizer::interfaceLanguageDidChange), &sender);
        },
        [] { return Localizer::systemPreferredLanguages(); },
    };
}

Localizer& sharedLocalizer() {
    static Localizer localizer(
        localizerServices(UserDefaults::standard(), NotificationCenter::defaultCenter()));
    return localizer;
}

} // namespace zavo
