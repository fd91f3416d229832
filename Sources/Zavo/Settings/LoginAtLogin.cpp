/*
 * Compares two separate things: the user's stored wish to start at login, and the autostart entry
 * the desktop reports. An entry that is enabled or waits for approval counts as present, and that
 * one test decides whether an entry is written or removed and which sentence is shown.
 */
#include "Settings/LoginAtLogin.h"

#include "Foundation/DefaultsStore.h"
#include "Localization/Localizer.h"

namespace zavo::LoginAtLogin {

using platform::LoginItemStatus;

bool desired(const DefaultsStore& defaults) {
    const auto stored = defaults.object(QString::fromLatin1(desiredKey));
    const auto wish = stored ? stored->boolean() : std::nullopt;
    return wish.value_or(true);
}

void setEnabled(bool enabled, const platform::AutostartLoginItem& item) {
    const LoginItemStatus status = item.status();
    const bool present = inPlace(status);
    // Acting only on a difference makes a repeated call harmless. An entry switched off in the
    // desktop's settings counts as present, so enabling does not register it again.
    if (enabled && !present)
        item.registerItem();
    else if (!enabled && present)
        item.unregisterItem();
}

bool inPlace(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

bool needsAttention(LoginItemStatus status, bool desired, bool installed) {
    return installed && desired && status != LoginItemStatus::enabled;
}

QString description(LoginItemStatus status, const Localizer& localizer, bool installed) {
    // Tested before the status, since a missing entry is expected here; an uninstalled copy whose
    // entry exists still gets the ordinary sentence.
    if (!installed && !inPlace(status))
        return localizer.string(QStringLiteral(
            "This copy runs from its build folder and is not installed, so it does not start at login."));
    switch (status) {
    case LoginItemStatus::notRegistered:
        return localizer.string(QStringLiteral("This app will not open automatically at login."));
    case LoginItemStatus::enabled:
        return localizer.string(QStringLiteral("Enabled for the next login."));
    case LoginItemStatus::requiresApproval:
        return localizer.string(
            QStringLiteral("The autostart entry is switched off in the desktop's startup settings."));
    case LoginItemStatus::notFound:
        return localizer.string(
            QStringLiteral("The desktop cannot start this app from its autostart entry."));
    }
    // Reached only by a value outside the four cases above.
    return localizer.string(QStringLiteral("Autostart status is unavailable."));
}

} // namespace zavo::LoginAtLogin
