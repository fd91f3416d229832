/*
 * Builds the errors for refused shortcuts and words them. The named factories fill in kind, status
 * and title, and describe turns these into text, once in English for the exception message and
 * again through a localizer when localizedDescription is called. Both paths share one switch, so a
 * new kind needs its wording there only.
 */
#include "Settings/HotKeyError.h"

#include "Localization/Localizer.h"

namespace zavo {

// The base class is initialised first, so describe has read the title before it is moved into
// title_. It is static because no member exists yet at that point.
HotKeyError::HotKeyError(Kind kind, std::int32_t status, QString title)
    : ZavoError(describe(kind, status, title, nullptr).toStdString()), kind_(kind), status_(status),
      title_(std::move(title)) {}

HotKeyError HotKeyError::registration(std::int32_t status) {
    return {Kind::registration, status, {}};
}
HotKeyError HotKeyError::handler(std::int32_t status) {
    return {Kind::handler, status, {}};
}
HotKeyError HotKeyError::menuConflict(QString title) {
    return {Kind::menuConflict, 0, std::move(title)};
}
HotKeyError HotKeyError::unsafeBinding() {
    return {Kind::unsafeBinding, 0, {}};
}
HotKeyError HotKeyError::duplicate() {
    return {Kind::duplicate, 0, {}};
}

QString HotKeyError::localizedDescription(const Localizer& localizer) const {
    return describe(kind_, status_, title_, &localizer);
}

// Without a localizer the error identifiers are replaced by their English sentences, so the message
// every error carries is readable on its own.
QString HotKeyError::describe(Kind kind, std::int32_t status, const QString& title,
                              const Localizer* localizer) {
    // With a localizer the English text is ignored and the key alone decides the result.
    const auto text = [localizer](const QString& key, const QString& english) {
        return localizer ? localizer->string(key) : english;
    };
    switch (kind) {
    case Kind::registration:
    // Both kinds share one sentence and differ in kind() alone. Status 5 reads "The shortcut could
    // not be registered. (5)".
    case Kind::handler:
        return text(QStringLiteral("hotkey_registration_failed"),
                    QStringLiteral("The shortcut could not be registered.")) +
               QStringLiteral(" (") + QString::number(status) + QStringLiteral(")");
    case Kind::menuConflict: {
        // The English sentence is itself the localization key, so rewording it also changes the
        // lookup.
        const QString lead = QStringLiteral("This shortcut is used by an app menu command:");
        return text(lead, lead) + QLatin1Char(' ') + title;
    }
    case Kind::unsafeBinding:
        return text(QStringLiteral("hotkey_strong_modifiers"),
                    QStringLiteral("Press a combination with Super or Ctrl. Alt with an arrow or "
                                   "function key also works. Escape cancels; confirm to save."));
    case Kind::duplicate:
        return text(QStringLiteral("hotkey_duplicate"),
                    QStringLiteral("This shortcut is already assigned to another action."));
    }
    return {};
}

} // namespace zavo
