#pragma once

#include "Localization/LocaleChoice.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace zavo {

class Localizer;

// What the localizer needs from the platform. Every member may be left empty: nothing is stored,
// nothing is posted, and the preferred languages come from the system locale.
struct LocalizerServices {
    // The text stored under "uiLanguage", if any.
    std::function<std::optional<QString>()> readStoredLanguage;
    // Stores the raw value of a new choice under "uiLanguage".
    std::function<void(const QString&)> storeLanguage;
    // Posts interfaceLanguageDidChange with the localizer as sender; observers run inside the call.
    std::function<void(const Localizer&)> postLanguageChanged;
    // The user's ordered list of preferred language identifiers ("fr-FR", "zh-Hant-TW", ...).
    std::function<QStringList()> preferredLanguages;
};

// Turns English interface texts into the chosen interface language.
//
// Lookups are safe from any thread: the tables are built once and the choice is atomic. Changing the
// choice and onChange belong to the main thread.
class Localizer {
public:
    static constexpr const char* interfaceLanguageDidChange = "zavo.interface-language-changed";
    static constexpr const char* storedLanguageKey = "uiLanguage";

    // Reads the stored choice; a missing or unknown value means `system` and is left as it is.
    explicit Localizer(LocalizerServices services = {});

    LocaleChoice choice() const { return choice_.load(std::memory_order_acquire); }
    // A different value is stored, announced, and then reported to onChange, in that order; the
    // current value changes nothing.
    void setChoice(LocaleChoice choice);

    const std::function<void()>& onChange() const { return onChange_; }
    void setOnChange(std::function<void()> callback) { onChange_ = std::move(callback); }

    // "zh-Hans", "en" or "th", worked out afresh on every read.
    QString languageCode() const;
    static QString languageCode(LocaleChoice choice, const QStringList& preferredLanguages);

    // The text to show for an English key (or an error identifier) in the current language; a text
    // without translation is returned as it is.
    QString string(const QString& key) const;

    // The system's preferred languages as the platform reports them.
    static QStringList systemPreferredLanguages();

private:
    enum class Language { english, chinese, thai };
    static Language languageOf(LocaleChoice choice, const QStringList& preferredLanguages);
    static QString codeOf(Language language);
    Language currentLanguage() const;

    LocalizerServices services_;
    std::atomic<LocaleChoice> choice_{LocaleChoice::system};
    std::function<void()> onChange_;
};

} // namespace zavo
