/*
 * Picks the interface language and looks up texts in it. The choice is read from storage once, at
 * construction, and changed through setChoice; each lookup combines it with the preferred
 * languages to get the current language. string first turns an error identifier into its English
 * sentence, then uses that sentence as the key into the shared translation table.
 */
#include "Localization/Localizer.h"

#include "Localization/TranslationTable.h"

#include <QHash>
#include <QLocale>

namespace zavo {

namespace {

// Error identifiers that some errors hand over instead of an English sentence.
const QHash<QString, QString>& aliases() {
    // The values are complete English sentences because they serve twice: as the text shown in
    // English and as the key for the other languages. A sentence edited here without the same edit
    // in the table loses its translation.
    static const QHash<QString, QString> table{
        {QStringLiteral("capture_permission"),
         QStringLiteral("The screen could not be read for a screenshot. You can still edit local images.")},
        {QStringLiteral("capture_busy"), QStringLiteral("A screenshot is already in progress. Please wait.")},
        {QStringLiteral("capture_target_changed"),
         QStringLiteral("The capture target changed or is no longer available. Select it again.")},
        {QStringLiteral("capture_timeout"), QStringLiteral("Screen capture timed out. Please try again.")},
        {QStringLiteral("capture_failed"), QStringLiteral("The screenshot could not be captured.")},
        {QStringLiteral("hotkey_strong_modifiers"),
         QStringLiteral("Press a combination with Super or Ctrl. Alt with an arrow or function key "
                        "also works. Escape cancels; confirm to save.")},
        {QStringLiteral("hotkey_duplicate"),
         QStringLiteral("This shortcut is already assigned to another action.")},
        {QStringLiteral("hotkey_registration_failed"),
         QStringLiteral("The shortcut could not be registered.")},
    };
    return table;
}

} // namespace

Localizer::Localizer(LocalizerServices services) : services_(std::move(services)) {
    std::optional<QString> stored;
    if (services_.readStoredLanguage)
        stored = services_.readStoredLanguage();
    // Two defaults lead to the same choice. No stored text becomes "system", which parses; a text
    // such as "Thai", with a capital, does not parse and falls back in the next line.
    const auto parsed = localeChoiceFromRawValue(stored.value_or(QStringLiteral("system")));
    choice_.store(parsed.value_or(LocaleChoice::system), std::memory_order_release);
}

void Localizer::setChoice(LocaleChoice choice) {
    if (choice == this->choice())
        return;
    // The new choice is set before any callback runs, so an observer that calls string() or
    // languageCode() already gets the new language.
    choice_.store(choice, std::memory_order_release);
    if (services_.storeLanguage)
        services_.storeLanguage(rawValue(choice));
    // Pages re-apply their texts on the notice before the callback rebuilds the menus.
    if (services_.postLanguageChanged)
        services_.postLanguageChanged(*this);
    if (onChange_)
        onChange_();
}

// An explicit choice ignores the list. For system, the order of the list decides, not the order of
// the tests: "fr-FR", "th-TH", "en-US" skips French and gives Thai.
Localizer::Language Localizer::languageOf(LocaleChoice choice, const QStringList& preferredLanguages) {
    switch (choice) {
    case LocaleChoice::chinese:
        return Language::chinese;
    case LocaleChoice::english:
        return Language::english;
    case LocaleChoice::thai:
        return Language::thai;
    case LocaleChoice::system:
        break;
    }
    // Case-sensitive prefixes, so every Chinese variant, traditional ones included, shows Chinese.
    for (const QString& identifier : preferredLanguages) {
        if (identifier.startsWith(QLatin1String("zh")))
            return Language::chinese;
        if (identifier.startsWith(QLatin1String("th")))
            return Language::thai;
        if (identifier.startsWith(QLatin1String("en")))
            return Language::english;
    }
    // Reached when the list is empty or names none of the three languages.
    return Language::english;
}

Localizer::Language Localizer::currentLanguage() const {
    const LocaleChoice current = choice();
    // The preferred languages are fetched only for the system choice, and again on each call. A
    // change in them therefore shows at the next lookup, but posts no notice, since only setChoice
    // does that.
    if (current != LocaleChoice::system)
        return languageOf(current, {});
    return languageOf(current, services_.preferredLanguages ? services_.preferredLanguages()
                                                            : systemPreferredLanguages());
}

QString Localizer::codeOf(Language language) {
    switch (language) {
    case Language::chinese:
        return QStringLiteral("zh-Hans");
    case Language::thai:
        return QStringLiteral("th");
    case Language::english:
        break;
    }
    return QStringLiteral("en");
}

QString Localizer::languageCode(LocaleChoice choice, const QStringList& preferredLanguages) {
    return codeOf(languageOf(choice, preferredLanguages));
}

QString Localizer::languageCode() const {
    return codeOf(currentLanguage());
}

QString Localizer::string(const QString& key) const {
    const auto& aliasTable = aliases();
    const auto alias = aliasTable.constFind(key);
    // The reference points at the caller's key or into the static alias table, so no text is
    // copied before the return.
    const QString& english = alias == aliasTable.constEnd() ? key : alias.value();

    const Language language = currentLanguage();
    // English returns before the table is touched, so lookups in English neither build it nor
    // depend on its contents.
    if (language == Language::english)
        return english;
    const TranslationEntry* entry = TranslationTable::shared().find(english);
    if (!entry)
        return english;
    return language == Language::thai ? entry->thai : entry->chinese;
}

QStringList Localizer::systemPreferredLanguages() {
    return QLocale::system().uiLanguages();
}

} // namespace zavo
