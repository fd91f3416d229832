/*
 * Keeps one process-wide set of service pointers, filled with the standard objects on first use
 * unless install() came earlier, and offers lookups that cope with a missing service.
 */
#include "Kit/KitServices.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/FastCommandTooltip.h"
#include "Localization/Localizer.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"

#include <QtGlobal>

namespace zavo {

namespace {
// An empty optional means that nothing has been installed or asked for yet.
std::optional<KitServices>& slot() {
    static std::optional<KitServices> services;
    return services;
}
} // namespace

KitServices& KitServices::current() {
    auto& services = slot();
    if (!services) {
        services = KitServices{&UserDefaults::standard(),
                               &NotificationCenter::defaultCenter(),
                               &sharedLocalizer(),
                               &FastCommandTooltip::shared(),
                               {}};
    }
    return *services;
}

// Assigns into the same slot, so references taken earlier from current() stay valid and see the
// new services.
void KitServices::install(const KitServices& services) {
    slot() = services;
}

bool KitServices::boolForKey(const QString& key) const {
    if (!defaults)
        return false;
    const auto value = defaults->object(key);
    // A missing key reads as false, the same as having no store.
    return value && value->toBool();
}

std::optional<QString> KitServices::stringForKey(const QString& key) const {
    if (!defaults)
        return std::nullopt;
    const auto value = defaults->object(key);
    return value ? value->string() : std::nullopt;
}

void KitServices::runCommand(const std::function<void()>& callback) const {
    if (!callback)
        return;
    try {
        callback();
    } catch (const std::exception& error) {
        // Without a handler the failure is only logged, and the caller carries on normally.
        if (reportError)
            reportError(error);
        else
            qWarning("A command failed: %s", error.what());
    }
}

QString KitServices::tr(const QString& key) const {
    // Without a localizer the key itself serves as the text.
    return localizer ? localizer->string(key) : key;
}

} // namespace zavo
